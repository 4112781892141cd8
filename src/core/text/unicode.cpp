#include "text/unicode.h"

#include <iterator>

namespace pelmora {

bool is_word_char(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

namespace {

struct CodeRange {
    char32_t first, last;
};

#include "text/case_tables.inc"

template <std::size_t N> bool in_ranges(const CodeRange (&ranges)[N], char32_t cp) {
    const CodeRange* after =
        std::upper_bound(ranges, ranges + N, cp, [](char32_t c, const CodeRange& r) { return c < r.first; });
    return after != ranges && cp <= after[-1].last;
}

bool is_cased(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    return in_ranges(kCased, cp);
}

bool is_case_ignorable(char32_t cp) {
    return in_ranges(kCaseIgnorable, cp);
}

char32_t code_point_before(QStringView s, qsizetype* i) {
    --*i;
    if (s[*i].isLowSurrogate() && *i > 0 && s[*i - 1].isHighSurrogate()) {
        --*i;
        return QChar::surrogateToUcs4(s[*i], s[*i + 1]);
    }
    return s[*i].unicode();
}

char32_t code_point_after(QStringView s, qsizetype* i) {
    const qsizetype at = *i;
    if (s[at].isHighSurrogate() && at + 1 < s.size() && s[at + 1].isLowSurrogate()) {
        *i += 2;
        return QChar::surrogateToUcs4(s[at], s[at + 1]);
    }
    *i += 1;
    return s[at].unicode();
}

// Final_Sigma: a cased letter, then any case-ignorable ones, before the sigma, and no such run
// into a cased letter after it. A letter can be both cased and case-ignorable (U+02B0 ʰ): it
// then counts as the cased letter that the run needs.
bool final_sigma(QStringView text, qsizetype at) {
    bool cased_before = false;
    for (qsizetype j = at; j > 0;) {
        const char32_t cp = code_point_before(text, &j);
        if (is_cased(cp)) {
            cased_before = true;
            break;
        }
        if (!is_case_ignorable(cp))
            break;
    }
    if (!cased_before)
        return false;
    for (qsizetype j = at + 1; j < text.size();) {
        const char32_t cp = code_point_after(text, &j);
        if (is_cased(cp))
            return false;
        if (!is_case_ignorable(cp))
            break;
    }
    return true;
}

bool is_ascii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString lower_ascii(QStringView text) {
    QString out(static_cast<int>(text.size()), Qt::Uninitialized);
    QChar* o = out.data();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        *o++ = QChar(static_cast<ushort>(u >= 'A' && u <= 'Z' ? u + 32 : u));
    }
    return out;
}

} // namespace

QString lower_case(QStringView text) {
    if (is_ascii(text))
        return lower_ascii(text);
    if (!text.contains(QChar(0x03A3)))
        return text.toString().toLower();
    // Capital sigma lowers to the final form at the end of a word, which toLower does not know:
    // lower the text between sigmas and choose each sigma's form.
    QString lower;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() != 0x03A3)
            continue;
        lower += text.mid(from, i - from).toString().toLower();
        from = i + 1;
        lower += QChar(final_sigma(text, i) ? 0x03C2 : 0x03C3);
    }
    lower += text.mid(from).toString().toLower();
    return lower;
}

QString lower_case(const QString& text) {
    if (is_ascii(text)) {
        for (const QChar c : text)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                return lower_ascii(text);
        return text;
    }
    return lower_case(QStringView(text));
}

bool code_point_less(const QString& a, const QString& b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        ushort x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates (code points above U+FFFF) sort after U+E000..U+FFFF.
        auto fix = [](ushort c) -> int { return c >= 0xE000 ? c - 0x800 : (c >= 0xD800 ? c + 0x2000 : c); };
        return fix(x) < fix(y);
    }
    return a.size() < b.size();
}

} // namespace pelmora
