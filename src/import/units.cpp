/*
 * Shared helpers for the import readers. They order timed units and flatten them into bracket text
 * with parallel start and end arrays. They also clean text and speaker names, convert decimals to
 * milliseconds strictly, detect "NAME: " prefixes, strip caption markup and entities, and count
 * lines for error positions. units_to_lines is where the path ends: each speaker goes through
 * clean_speaker, each text through append_cleaned, and a time pair is pushed only for units that
 * leave text. White space is always judged by QChar::isSpace.
 */
#include "import/units.h"

#include "corpus/ingestion.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace pelmora {

namespace {

// Past this a time is not a recording's (about 31,700 years), and sums of fields cannot overflow.
constexpr std::int64_t kMaxMs = 1000000000000000;

// Appends `text` with white space collapsed and trimmed, square brackets turned round when asked.
void append_cleaned(QString& out, QStringView text, bool round_brackets) {
    // blank records a pending run of white space, but only after some text (any). So leading white
    // space never emits a space, and a trailing run is dropped because nothing follows it: "  a \t
    // b  " becomes "a b".
    bool blank = false;
    bool any = false;
    for (const QChar c : text) {
        // QChar::isSpace is exactly Unicode's White_Space.
        if (c.isSpace()) {
            blank = any;
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        any = true;
        if (round_brackets && c == QLatin1Char('['))
            out += QLatin1Char('(');
        else if (round_brackets && c == QLatin1Char(']'))
            out += QLatin1Char(')');
        else
            out += c;
    }
}

} // namespace

void sort_by_time(std::vector<Unit>* units, bool by_end) {
    // Sorting positions and moving each unit once is cheaper than moving units while sorting.
    std::vector<std::size_t> order(units->size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    const std::vector<Unit>& u = *units;
    // stable_sort keeps units with equal keys in input order. When by_end is false, both end keys
    // are 0, so only start and tier decide.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::int64_t end_a = by_end ? u[a].end : 0, end_b = by_end ? u[b].end : 0;
        return std::tie(u[a].start, end_a, u[a].tier) < std::tie(u[b].start, end_b, u[b].tier);
    });
    std::vector<Unit> sorted;
    sorted.reserve(units->size());
    for (const std::size_t k : order)
        sorted.push_back(std::move((*units)[k]));
    *units = std::move(sorted);
}

QString collapse_white_space(QStringView text) {
    QString out;
    out.reserve(static_cast<int>(text.size()));
    append_cleaned(out, text, false);
    return out;
}

QString clean_text(QStringView text) {
    QString out;
    out.reserve(static_cast<int>(text.size()));
    append_cleaned(out, text, true);
    return out;
}

std::optional<QString> clean_speaker(QStringView name) {
    QString collapsed = collapse_white_space(name);
    QStringView inner(collapsed);
    // Only one enclosing pair is stripped. clean_text turns any other square brackets round, so a
    // name cannot close the "[name] " prefix early: "[[Ann]]" becomes "(Ann)".
    if (inner.size() >= 2 && inner.startsWith(QLatin1Char('[')) && inner.endsWith(QLatin1Char(']')))
        inner = inner.mid(1, inner.size() - 2);
    QString cleaned = clean_text(inner);
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

ImportedText units_to_lines(const std::vector<Unit>& units) {
    ImportedText out;
    qsizetype chars = 0;
    for (const Unit& u : units)
        chars += u.text.size() + 1;
    // Room for one line per unit plus an eighth for speaker prefixes, capped at
    // kMaxTranscriptBytes.
    out.text.reserve(static_cast<int>(std::min<qsizetype>(chars + chars / 8, kMaxTranscriptBytes)));
    out.times.starts.reserve(units.size());
    out.times.ends.reserve(units.size());
    std::optional<QString> last_speaker;
    for (const Unit& u : units) {
        const int line_start = out.text.size();
        std::optional<QString> speaker = u.speaker ? clean_speaker(*u.speaker) : std::nullopt;
        // A prefix is written only when the cleaned speaker changes. Units without a speaker leave
        // last_speaker alone, so Ann, then an unnamed unit, then Ann again prints "[Ann] " once.
        if (speaker && speaker != last_speaker) {
            out.text += QLatin1Char('[');
            out.text += *speaker;
            out.text += QLatin1String("] ");
        }
        const int text_start = out.text.size();
        append_cleaned(out.text, u.text, true);
        if (out.text.size() == text_start) {
            // Empty once cleaned: the unit neither opens nor continues a turn.
            out.text.truncate(line_start);
            continue;
        }
        if (speaker)
            last_speaker = std::move(speaker);
        out.text += QLatin1Char('\n');
        // starts and ends stay parallel to the text: there is one pair per newline written.
        out.times.starts.push_back(u.start);
        out.times.ends.push_back(u.end);
    }
    return out;
}

QString decode_source_utf8(const QByteArray& bytes) {
    // Strips a UTF-8 byte order mark before decoding; fromRawData views the remaining bytes
    // without copying them.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode_utf8(QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3));
    return decode_utf8(bytes);
}

// Accepts an optional sign, digits, an optional fraction and an optional exponent, with nothing
// else allowed. It works in decimal digits rather than through double, so rounding is exact. With
// scale 1000 the value is read as seconds and becomes milliseconds; with any other scale it is
// taken as milliseconds already.
std::optional<std::int64_t> decimal_to_ms(QStringView s, int scale) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    // The significant digits, and the power of ten of the last one.
    QByteArray digits;
    qint64 exponent = 0;
    bool any_digit = false;
    for (; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        any_digit = true;
        // Leading zeros are dropped so that digits holds only significant figures; "0.0004" keeps
        // "4" with exponent -4.
        if (!digits.isEmpty() || s[i] != QLatin1Char('0'))
            digits += static_cast<char>(s[i].unicode());
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        for (++i; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
            any_digit = true;
            if (!digits.isEmpty() || s[i] != QLatin1Char('0'))
                digits += static_cast<char>(s[i].unicode());
            --exponent;
        }
    }
    if (!any_digit)
        return std::nullopt;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool exp_negative = false;
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            exp_negative = s[i++] == QLatin1Char('-');
        qint64 e = 0;
        bool exp_digit = false;
        for (; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
            exp_digit = true;
            // Capping the exponent at a million keeps e from overflowing. Such exponents end
            // either as a value too large or as zero.
            e = std::min<qint64>(e * 10 + (s[i].unicode() - '0'), 1000000);
        }
        if (!exp_digit)
            return std::nullopt;
        exponent += exp_negative ? -e : e;
    }
    if (i != n)
        return std::nullopt;
    // When every digit is zero, as in "0.000" or "-0", the result is 0.
    if (digits.isEmpty())
        return 0;
    exponent += scale == 1000 ? 3 : 0;
    // digits * 10^exponent: the whole part, then the first digit dropped decides the rounding.
    const qint64 whole_digits = digits.size() + exponent;
    // More than 16 whole digits would exceed kMaxMs in any case, and the loop below could
    // overflow.
    if (whole_digits > 16)
        return std::nullopt;
    std::int64_t whole = 0;
    for (qint64 k = 0; k < whole_digits; ++k)
        whole = whole * 10 + (k < digits.size() ? digits[static_cast<int>(k)] - '0' : 0);
    // When whole_digits is negative, the first dropped digit is an implied zero, so "0.00001"
    // seconds gives 0.
    if (whole_digits >= 0 && whole_digits < digits.size() && digits[static_cast<int>(whole_digits)] >= '5')
        ++whole;
    if (whole > kMaxMs)
        return std::nullopt;
    return negative ? -whole : whole;
}

std::optional<std::int64_t> json_number_to_ms(double value, int scale) {
    // Non-finite values have no decimal form and are rejected. Otherwise the shortest form writes
    // 1.1 as "1.1", which gives 1100 ms. Large values come out as "1e+20", which the exponent
    // branch of decimal_to_ms reads.
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest text that reads back as the same double is the number the file wrote.
    return decimal_to_ms(QString::number(value, 'g', QLocale::FloatingPointShortest), scale);
}

bool is_speaker_name(QStringView name) {
    qsizetype code_points = 0;
    bool only_digits = true;
    for (qsizetype k = 0; k < name.size(); ++k) {
        // Any colon disqualifies the name. The count treats a surrogate pair as one code point and
        // must be 1 to 40. Names made only of digits, such as "12", are excluded.
        if (name[k] == QLatin1Char(':'))
            return false;
        if (!(name[k].isLowSurrogate() && k > 0 && name[k - 1].isHighSurrogate()))
            ++code_points;
        if (!name[k].isDigit())
            only_digits = false;
    }
    return code_points >= 1 && code_points <= 40 && !only_digits;
}

qsizetype name_prefix_end(QStringView line) {
    // 40 code points take at most 80 UTF-16 units.
    const qsizetype colon = line.left(81).indexOf(QLatin1Char(':'));
    // A colon at index 0 means an empty name, and the colon must be followed by a space. "Ann: hi"
    // returns 5, where the text starts, and callers take left(cut - 2) as the name.
    if (colon <= 0 || colon + 1 >= line.size() || line[colon + 1] != QLatin1Char(' ') ||
        !is_speaker_name(line.left(colon)))
        return -1;
    return colon + 2;
}

QString remove_spans(QStringView text, QChar open, QChar close) {
    if (!text.contains(open))
        return text.toString();
    QString out;
    out.reserve(static_cast<int>(text.size()));
    qsizetype i = 0;
    while (i < text.size()) {
        // An opener without a later closer keeps the rest verbatim, so "a <b" stays "a <b". The
        // first closer after an opener ends the span.
        const qsizetype from = text.indexOf(open, i);
        const qsizetype to = from < 0 ? -1 : text.indexOf(close, from + 1);
        if (to < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, from - i);
        i = to + 1;
    }
    return out;
}

QString decode_caption_entities(QStringView text) {
    if (!text.contains(QLatin1Char('&')))
        return text.toString();
    static const struct {
        QLatin1String name;
        QStringView value;
    } kEntities[] = {
        {QLatin1String("&amp;"), u"&"},  {QLatin1String("&lt;"), u"<"}, {QLatin1String("&gt;"), u">"},
        {QLatin1String("&nbsp;"), u" "}, {QLatin1String("&lrm;"), u""}, {QLatin1String("&rlm;"), u""},
    };
    QString out;
    out.reserve(static_cast<int>(text.size()));
    // Decoding is a single pass and its output is not rescanned, so "&amp;lt;" becomes "&lt;", not
    // "<". Unknown entities are copied as they are.
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('&')) {
            bool decoded = false;
            for (const auto& e : kEntities)
                if (text.mid(i).startsWith(e.name)) {
                    out += e.value;
                    i += e.name.size();
                    decoded = true;
                    break;
                }
            if (decoded)
                continue;
        }
        out += text[i++];
    }
    return out;
}

int line_at(QStringView text, qsizetype offset) {
    // Lines are counted from 1. A "\r\n" pair counts once because its "\r" is skipped, while a
    // lone "\r" counts as a break. Offsets past the end are clamped.
    int line = 1;
    offset = std::min(offset, text.size());
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == QLatin1Char('\n'))
            ++line;
        else if (text[i] == QLatin1Char('\r') && !(i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')))
            ++line;
    }
    return line;
}

bool is_blank(QStringView line) {
    // An empty line counts as blank.
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace pelmora
