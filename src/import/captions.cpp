/*
 * Parses WebVTT and SRT cue timing lines into millisecond start and end times, and cleans caption
 * payload lines into plain text. parse_cue_timing splits the line at the arrow and passes each
 * side to parse_time. parse_time reads hours, minutes and seconds as bounded digit fields and
 * reads the fraction through decimal_to_ms. speaker_names_in_use takes per-cue flags and decides
 * whether "NAME: " prefixes are common enough across a file to be read as speakers.
 */
#include "import/captions.h"

#include "import/units.h"

#include <algorithm>

namespace pelmora {

namespace {

// One field of a time: 1 to 9 digits, so that no sum of fields can overflow.
bool digits_field(QStringView s, std::int64_t* value) {
    if (s.isEmpty() || s.size() > 9)
        return false;
    std::int64_t v = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    *value = v;
    return true;
}

// Hours are optional. In "02:03.5" there is one colon, so c1 is -1, minutes start at the beginning
// and the result is 123500 ms. "01:02:03.570" gives 3723570. SRT falls back to a comma only when
// the time has no dot.
bool parse_time(QStringView s, bool srt, std::int64_t* ms) {
    qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    if (srt && dot < 0)
        dot = s.lastIndexOf(QLatin1Char(','));
    if (dot < 0)
        return false;
    const QStringView fraction = s.mid(dot + 1);
    if (fraction.isEmpty() || !std::all_of(fraction.begin(), fraction.end(),
                                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return false;
    const QStringView clock = s.left(dot);
    const qsizetype c2 = clock.lastIndexOf(QLatin1Char(':'));
    if (c2 < 0)
        return false;
    const qsizetype c1 = clock.left(c2).lastIndexOf(QLatin1Char(':'));
    std::int64_t h = 0, m = 0, sec = 0;
    if (c1 >= 0 && !digits_field(clock.left(c1), &h))
        return false;
    if (!digits_field(clock.mid(c1 + 1, c2 - c1 - 1), &m) || !digits_field(clock.mid(c2 + 1), &sec))
        return false;
    // The fraction alone, as a decimal of seconds: "0.570" is 570 ms, "0.5" 500 ms.
    QString decimal = QStringLiteral("0.");
    decimal += fraction;
    const std::optional<std::int64_t> part = decimal_to_ms(decimal, 1000);
    if (!part)
        return false;
    *ms = ((h * 60 + m) * 60 + sec) * 1000 + *part;
    return true;
}

} // namespace

bool parse_cue_timing(QStringView line, bool srt, std::int64_t* start, std::int64_t* end) {
    const qsizetype arrow = line.indexOf(QLatin1String("-->"));
    if (arrow < 0)
        return false;
    // Only the first token after the arrow without white space is the end time, so cue settings
    // such as "align:start" that follow it are ignored.
    const QStringView after = line.mid(arrow + 3).trimmed();
    qsizetype stop = 0;
    while (stop < after.size() && !after[stop].isSpace())
        ++stop;
    return parse_time(line.left(arrow).trimmed(), srt, start) && parse_time(after.left(stop), srt, end);
}

QString caption_line(QStringView line, bool srt) {
    // Tags are removed before entities are decoded, so an escaped "&lt;b&gt;" survives as literal
    // text.
    QString text = remove_spans(line, QLatin1Char('<'), QLatin1Char('>'));
    if (srt)
        text = remove_spans(text, QLatin1Char('{'), QLatin1Char('}'));
    return collapse_white_space(decode_caption_entities(text));
}

bool speaker_names_in_use(const std::vector<char>& name_first) {
    std::size_t named = 0;
    for (const char c : name_first)
        named += c ? 1 : 0;
    // At least half of the cues must qualify. For example, 3 of 6 passes and 2 of 5 does not; with
    // no cues the result is false.
    return !name_first.empty() && 2 * named >= name_first.size();
}

} // namespace pelmora
