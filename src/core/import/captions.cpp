#include "import/captions.h"

#include "import/units.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

namespace {

bool is_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// [h:]m:s.f: two or three fields of 1 to 9 digits (so that no sum overflows) between colons, then
// '.' (for SRT also ',') and the fraction's digits.
bool parse_time(QStringView s, bool srt, std::int64_t* ms) {
    std::int64_t fields[3];
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (true) {
        const qsizetype from = i;
        std::int64_t v = 0;
        while (i < n && i - from < 10 && is_digit(s[i]))
            v = v * 10 + (s[i++].unicode() - '0');
        if (i == from || i - from > 9)
            return false;
        fields[count++] = v;
        if (count < 3 && i < n && s[i] == QLatin1Char(':')) {
            ++i;
            continue;
        }
        break;
    }
    if (count < 2 || i == n || !(s[i] == QLatin1Char('.') || (srt && s[i] == QLatin1Char(','))))
        return false;
    const QStringView fraction = s.mid(i + 1);
    if (fraction.isEmpty() || !std::all_of(fraction.begin(), fraction.end(), is_digit))
        return false;
    // The fraction in milliseconds, rounded half away from zero by its fourth digit.
    std::int64_t part = 0;
    for (qsizetype k = 0; k < 3; ++k)
        part = part * 10 + (k < fraction.size() ? fraction[k].unicode() - '0' : 0);
    if (fraction.size() > 3 && fraction[3] >= QLatin1Char('5'))
        ++part;
    const std::int64_t h = count == 3 ? fields[0] : 0;
    *ms = ((h * 60 + fields[count - 2]) * 60 + fields[count - 1]) * 1000 + part;
    return true;
}

} // namespace

qsizetype find_arrow(QStringView line) {
    // Searching for the rare '>' first is several times faster than searching for the string.
    for (qsizetype from = 2;;) {
        const qsizetype gt = line.indexOf(QLatin1Char('>'), from);
        if (gt < 0)
            return -1;
        if (line[gt - 1] == QLatin1Char('-') && line[gt - 2] == QLatin1Char('-'))
            return gt - 2;
        from = gt + 1;
    }
}

bool parse_cue_timing(QStringView line, bool srt, std::int64_t* start, std::int64_t* end) {
    const qsizetype arrow = find_arrow(line);
    if (arrow < 0)
        return false;
    const QStringView after = line.mid(arrow + 3).trimmed();
    qsizetype stop = 0;
    while (stop < after.size() && !after[stop].isSpace())
        ++stop;
    return parse_time(line.left(arrow).trimmed(), srt, start) && parse_time(after.left(stop), srt, end);
}

qsizetype caption_line(QStringView line, bool srt, QChar* dest) {
    // Entities are decoded only once markup is gone, and are rare: a line without any (or SRT's
    // codes) takes one pass.
    if (!line.contains(QLatin1Char('&')) && !(srt && line.contains(QLatin1Char('{'))))
        return clean_into(line, dest, SkipMarkup);
    QString text = remove_spans(line, QLatin1Char('<'), QLatin1Char('>'));
    if (srt)
        text = remove_spans(text, QLatin1Char('{'), QLatin1Char('}'));
    text = collapse_white_space(decode_caption_entities(text));
    std::memmove(dest, text.constData(), sizeof(QChar) * static_cast<std::size_t>(text.size()));
    return text.size();
}

bool speaker_names_in_use(const std::vector<char>& name_first) {
    std::size_t named = 0;
    for (const char c : name_first)
        named += c ? 1 : 0;
    return !name_first.empty() && 2 * named >= name_first.size();
}

} // namespace pelmora
