/*
 * Reads a WebVTT file into timed units with speakers, in two passes. The first pass walks blocks
 * separated by blank lines and skips the header and any NOTE, STYLE or REGION block. It turns each
 * timing line and its payload into a Cue with cleaned lines and any voice span. The second pass
 * picks each cue's speaker, either from the voice span or from a "NAME: " prefix when
 * speaker_names_in_use holds for the file. It then drops lines repeated from the previous cue and
 * appends one Unit per cue that keeps text.
 */
#include "import/captions.h"
#include "import/readers.h"

#include "corpus/ingestion.h"

namespace pelmora {

namespace {

struct Cue {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::optional<QString> voice; // set when the payload opens with a voice span, even an empty one
    std::vector<QString> lines;   // markup removed, entities decoded, white space collapsed
};

// "<v NAME>" or "<v.CLASS NAME>" at the start of the payload: the name, else nullopt.
std::optional<QString> voice_span(QStringView line) {
    if (line.size() < 3 || !line.startsWith(QLatin1String("<v")))
        return std::nullopt;
    const QChar after = line[2];
    if (after != QLatin1Char(' ') && after != QLatin1Char('\t') && after != QLatin1Char('.'))
        return std::nullopt;
    const qsizetype close = line.indexOf(QLatin1Char('>'));
    if (close < 0)
        return std::nullopt;
    // For "<v Ann>" the inside is " Ann"; for "<v.loud Ann>" the class up to the first blank is
    // cut, which also leaves " Ann". clean_speaker later trims the white space.
    QStringView inside = line.mid(2, close - 2);
    if (after == QLatin1Char('.')) {
        qsizetype blank = 0;
        while (blank < inside.size() && inside[blank] != QLatin1Char(' ') && inside[blank] != QLatin1Char('\t'))
            ++blank;
        inside = inside.mid(blank);
    }
    return decode_caption_entities(inside);
}

bool starts_with_keyword(QStringView line) {
    return line.startsWith(QLatin1String("NOTE")) || line.startsWith(QLatin1String("STYLE")) ||
           line.startsWith(QLatin1String("REGION"));
}

} // namespace

bool read_webvtt(const QByteArray& bytes, SourceUnits* out, ImportError* error) {
    const QString text = decode_source_utf8(bytes);
    const std::vector<QStringView> lines = split_file_lines(text);
    const qsizetype n = static_cast<qsizetype>(lines.size());
    if (n == 0 || !lines[0].startsWith(QLatin1String("WEBVTT"))) {
        *error = {QStringLiteral("it does not start with WEBVTT"), 1};
        return false;
    }
    // The header block runs until the first blank line, and nothing else on it is read.
    qsizetype i = 1;
    while (i < n && !is_blank(lines[static_cast<std::size_t>(i)]))
        ++i;

    std::vector<Cue> cues;
    std::vector<char> name_first; // per cue: the first payload line starts with "NAME: "
    while (i < n) {
        if (is_blank(lines[static_cast<std::size_t>(i)])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && !is_blank(lines[static_cast<std::size_t>(end)]))
            ++end;
        // A block; a payload line holding "-->" ends its cue and starts the next block.
        qsizetype b = i;
        while (b < end) {
            const QStringView first = lines[static_cast<std::size_t>(b)];
            if (starts_with_keyword(first))
                break;
            qsizetype timing = -1;
            std::int64_t start = 0, stop = 0;
            // The timing line may be the block's first line or, after a cue identifier, its
            // second. A block with neither stops here, and the rest of it is dropped.
            for (qsizetype t = b; t < std::min(b + 2, end) && timing < 0; ++t)
                if (parse_cue_timing(lines[static_cast<std::size_t>(t)], false, &start, &stop))
                    timing = t;
            if (timing < 0)
                break;
            qsizetype payload_end = timing + 1;
            while (payload_end < end && !lines[static_cast<std::size_t>(payload_end)].contains(QLatin1String("-->")))
                ++payload_end;
            Cue cue;
            cue.start = start;
            cue.end = stop;
            if (payload_end > timing + 1)
                cue.voice = voice_span(lines[static_cast<std::size_t>(timing + 1)]);
            for (qsizetype p = timing + 1; p < payload_end; ++p)
                cue.lines.push_back(caption_line(lines[static_cast<std::size_t>(p)], false));
            // The flag is taken from the cleaned first line, before any prefix is removed, and
            // feeds the file-wide vote below.
            name_first.push_back(!cue.lines.empty() && name_prefix_end(cue.lines.front()) >= 0);
            cues.push_back(std::move(cue));
            b = payload_end;
        }
        i = end;
    }

    const bool names = speaker_names_in_use(name_first);
    std::optional<QString> last_line;    // of the previous cue that kept text
    std::optional<QString> last_speaker; // of that cue
    for (Cue& cue : cues) {
        std::optional<QString> speaker;
        if (cue.voice) {
            speaker = cue.voice;
        } else if (names && !cue.lines.empty()) {
            const qsizetype cut = name_prefix_end(cue.lines.front());
            if (cut >= 0) {
                // cut points past ": ", so cut - 2 ends the name. "Ann: hello" gives the speaker
                // "Ann" and the text "hello".
                speaker = cue.lines.front().left(static_cast<int>(cut) - 2);
                cue.lines.front().remove(0, static_cast<int>(cut));
            }
        }
        const std::optional<QString> who = speaker ? clean_speaker(*speaker) : std::nullopt;
        // Rolling captions repeat the previous cue's last line before the new one.
        QString kept;
        QString last;
        for (const QString& line : cue.lines) {
            if (line.isEmpty())
                continue;
            // last tracks the cue's final non-empty line even when that line is skipped as a
            // repeat. This way, a chain of rolling cues keeps comparing against the newest line.
            last = line;
            // Repeats are dropped only when the cleaned speaker is the same. A cue left empty
            // keeps the previous last_line and last_speaker.
            if (last_line && who == last_speaker && line == *last_line)
                continue;
            if (!kept.isEmpty())
                kept += QLatin1Char('\n');
            kept += line;
        }
        if (kept.isEmpty())
            continue;
        last_line = last;
        last_speaker = who;
        Unit unit;
        unit.text = std::move(kept);
        // The uncleaned speaker is stored; units_to_lines cleans it when writing.
        unit.speaker = std::move(speaker);
        unit.start = cue.start;
        unit.end = cue.end;
        out->units.push_back(std::move(unit));
    }
    return true;
}

} // namespace pelmora
