#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace pelmora {

// What WebVTT and SRT share: timing lines, caption text and the "NAME: " speakers.

/**
 * Reads "START --> END" (anything after END is settings). A time is [h:]m:s.f with one or more
 * digits in each field; SRT also takes a comma before the fraction.
 */
bool parse_cue_timing(QStringView line, bool srt, std::int64_t* start, std::int64_t* end);

/** Where "-->" starts in the line, or -1. */
qsizetype find_arrow(QStringView line);

/**
 * A payload line as text, written to `dest`, which may be the line's own start (the text never
 * grows): markup "<...>" removed (and SRT's "{...}" codes), the caption entities decoded, white
 * space collapsed; square brackets are left for after a name is split off. Returns the length.
 */
qsizetype caption_line(QStringView line, bool srt, QChar* dest);

/** "NAME: " speakers count only where at least half of all cues start that way. */
bool speaker_names_in_use(const std::vector<char>& name_first);

} // namespace pelmora
