#include "import/captions.h"
#include "import/readers.h"

#include "corpus/ingestion.h"

#include <cstring>

namespace pelmora {

namespace {

// What the second pass needs to know of a cue besides its unit.
struct CueStart {
    bool voiced = false;     // the payload opens with a voice span, even an empty one
    bool name_first = false; // its first line starts with "NAME: "
    bool lines = false;      // its text has more than one line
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
    QStringView inside = line.mid(2, close - 2);
    if (after == QLatin1Char('.')) {
        qsizetype blank = 0;
        while (blank < inside.size() && inside[blank] != QLatin1Char(' ') && inside[blank] != QLatin1Char('\t'))
            ++blank;
        inside = inside.mid(blank);
    }
    return decode_caption_entities(inside);
}

// Whether one of the text's lines (split at LF) is `line`.
bool has_line(QStringView text, QStringView line) {
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = text.size();
        if (text.mid(from, end - from) == line)
            return true;
        from = end + 1;
    }
    return false;
}

bool starts_with_keyword(QStringView line) {
    if (line.isEmpty() || !(line[0] == QLatin1Char('N') || line[0] == QLatin1Char('S') || line[0] == QLatin1Char('R')))
        return false;
    return line.startsWith(QLatin1String("NOTE")) || line.startsWith(QLatin1String("STYLE")) ||
           line.startsWith(QLatin1String("REGION"));
}

} // namespace

bool read_webvtt(const QByteArray& bytes, SourceUnits* out, ImportError* error) {
    QString text = decode_source_utf8(bytes);
    text.data(); // the cues are written back over the text below: its own buffer, not a shared one
    LineCursor cursor(text);
    QStringView first;
    if (!cursor.next(&first) || !first.startsWith(QLatin1String("WEBVTT"))) {
        *error = {QStringLiteral("it does not start with WEBVTT"), 1};
        return false;
    }
    // The header, then blocks of lines between blank lines.
    std::vector<QStringView> lines;
    const auto next_block = [&cursor, &lines] {
        lines.clear();
        QStringView line;
        while (cursor.next(&line)) {
            if (!is_blank(line))
                lines.push_back(line);
            else if (!lines.empty())
                return true;
        }
        return !lines.empty();
    };
    for (QStringView line; cursor.next(&line) && !is_blank(line);) {
    }

    // First pass: each cue as a unit whose text is its non-empty lines, each made plain text.
    std::vector<Unit>& units = out->units;
    std::vector<CueStart> starts;
    NextChar ampersands(text, QLatin1Char('&'));
    while (next_block()) {
        const qsizetype end = static_cast<qsizetype>(lines.size());
        // A payload line holding "-->" ends its cue and starts the next block.
        qsizetype b = 0;
        while (b < end) {
            if (starts_with_keyword(lines[static_cast<std::size_t>(b)]))
                break;
            Unit unit;
            qsizetype timing = -1;
            for (qsizetype t = b; t < std::min(b + 2, end) && timing < 0; ++t)
                if (parse_cue_timing(lines[static_cast<std::size_t>(t)], false, &unit.start, &unit.end))
                    timing = t;
            if (timing < 0)
                break;
            qsizetype payload_end = timing + 1;
            while (payload_end < end && find_arrow(lines[static_cast<std::size_t>(payload_end)]) < 0)
                ++payload_end;
            // The payload is written back over itself as plain text, lines joined by LF: it never
            // grows, and the unit's text points there instead of being a copy.
            CueStart cue;
            bool brackets = false;
            QChar* const text_start = payload_end > timing + 1 ? const_cast<QChar*>(lines[timing + 1].data()) : nullptr;
            QChar* write = text_start;
            for (qsizetype p = timing + 1; p < payload_end; ++p) {
                const QStringView raw = lines[static_cast<std::size_t>(p)];
                if (p == timing + 1)
                    unit.speaker = voice_span(raw);
                QChar* const line_start = write == text_start ? write : write + 1;
                // Most lines hold no entity: they are made plain text in one pass.
                const bool entities =
                    ampersands.from(raw.data() - text.constData()) < raw.data() + raw.size() - text.constData();
                const QStringView line(line_start, entities ? caption_line(raw, false, line_start)
                                                            : clean_into(raw, line_start, SkipMarkup, &brackets));
                brackets =
                    brackets || (entities && (line.contains(QLatin1Char('[')) || line.contains(QLatin1Char(']'))));
                if (p == timing + 1) {
                    cue.voiced = unit.speaker.has_value();
                    cue.name_first = name_prefix_end(line) >= 0;
                }
                if (line.isEmpty())
                    continue;
                if (write != text_start) {
                    *write = QLatin1Char('\n');
                    cue.lines = true;
                }
                write = line_start + line.size();
            }
            if (write != text_start)
                unit.text = QString::fromRawData(text_start, static_cast<int>(write - text_start));
            // A break between lines is still to become a blank, a bracket to turn round.
            unit.clean = !cue.lines && !brackets;
            units.push_back(std::move(unit));
            starts.push_back(cue);
            b = payload_end;
        }
    }

    // Second pass: "NAME: " speakers where enough cues have them, and rolling captions, which
    // repeat the previous cue's last line before the new one.
    std::vector<char> name_first;
    name_first.reserve(starts.size());
    for (const CueStart& c : starts)
        name_first.push_back(c.name_first);
    const bool names = speaker_names_in_use(name_first);
    std::optional<QString> last_line;    // of the previous cue that kept text
    std::optional<QString> last_speaker; // of that cue
    SpeakerNames speaker_names;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < units.size(); ++k) {
        Unit& unit = units[k];
        if (names && !starts[k].voiced && starts[k].name_first) {
            // The first line is the text's first line, since it is not empty.
            const qsizetype cut = name_prefix_end(unit.text);
            unit.speaker = unit.text.left(static_cast<int>(cut) - 2);
            unit.text = QString::fromRawData(unit.text.constData() + cut, unit.text.size() - static_cast<int>(cut));
        }
        const std::optional<QString>& clean_name = speaker_names.clean(unit.speaker);
        if (unit.text.isEmpty())
            continue;
        QString last = starts[k].lines ? unit.text.mid(unit.text.lastIndexOf(QLatin1Char('\n')) + 1) : unit.text;
        if (last_line && clean_name == last_speaker &&
            (starts[k].lines ? has_line(unit.text, *last_line) : unit.text == *last_line)) {
            QString rest;
            for (const QStringRef& line : unit.text.splitRef(QLatin1Char('\n'))) {
                if (line == *last_line)
                    continue;
                if (!rest.isEmpty())
                    rest += QLatin1Char('\n');
                rest += line;
            }
            unit.text = std::move(rest);
            if (unit.text.isEmpty())
                continue;
        }
        last_line = std::move(last);
        last_speaker = clean_name;
        if (kept != k)
            units[kept] = std::move(unit);
        ++kept;
    }
    units.erase(units.begin() + static_cast<std::ptrdiff_t>(kept), units.end());
    out->storage = std::move(text);
    return true;
}

} // namespace pelmora
