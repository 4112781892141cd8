/*
 * Decides cheaply whether a search pattern can match a line, before the pattern engine runs on it.
 * The constructor recognises the four word shapes: `\b` at both ends with an optional `\w*` inside
 * either end. It stores the remaining word lower-cased in ASCII, or leaves `word_` empty as soon
 * as a character breaks the shape. `may_match` lets every line through when `word_` is empty or
 * the line holds any non-ASCII unit. It rejects ASCII lines when the word needs a non-ASCII
 * letter, and otherwise runs a plain ASCII case-insensitive substring search.
 */
#include "concordance/line_filter.h"

namespace pelmora {

namespace {

// Regex metacharacters, control characters, DEL and surrogates all end the recognition, so only a
// literal word survives.
bool plain(QChar c) {
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    return c.unicode() >= 0x20 && c.unicode() != 0x7F && !special.contains(c) && !c.isSurrogate();
}

// Letters like the dotless i or the long s match ASCII letters case-insensitively.
bool has_ascii_partner(QChar c) {
    for (const QChar other : {c.toLower(), c.toUpper(), c.toTitleCase(), c.toCaseFolded()})
        if (other.unicode() < 0x80)
            return true;
    return false;
}

ushort ascii_lower(ushort c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

} // namespace

LineFilter::LineFilter(const QString& pattern) {
    QStringView p(pattern);
    const QStringView boundary(u"\\b");
    const QStringView any_word(u"\\w*");
    // At least one character must sit between the two `\b`: `\bcat\b` has 7 units and `mid(2, 3)`
    // leaves `cat`.
    if (!p.startsWith(boundary) || !p.endsWith(boundary) || p.size() < 5)
        return;
    p = p.mid(2, p.size() - 4);
    // Only one `\w*` is stripped on each side, so `\b\w*cat\w*\b` leaves `cat`, while a doubled
    // `\w*` leaves a backslash that `plain` refuses.
    if (p.startsWith(any_word))
        p = p.mid(3);
    if (p.endsWith(any_word))
        p = p.left(p.size() - 3);
    // `\b\w*\b` strips down to nothing and keeps no word.
    if (p.isEmpty())
        return;
    for (const QChar c : p) {
        if (!plain(c))
            return;
        if (c.unicode() >= 0x80) {
            if (has_ascii_partner(c))
                return;
            needs_other_than_ascii_ = true;
        }
    }
    // Only A–Z are lowered; the non-ASCII letters kept here have no ASCII partner and stay as they
    // are.
    word_.reserve(static_cast<int>(p.size()));
    for (const QChar c : p)
        word_ += QChar(ascii_lower(c.unicode()));
}

bool LineFilter::may_match(QStringView line) const {
    if (word_.isEmpty())
        return true;
    const QChar* d = line.data();
    const qsizetype n = line.size();
    // Any non-ASCII unit lets the line through, because case-insensitive matching may map it onto
    // an ASCII letter of the word.
    for (qsizetype i = 0; i < n; ++i)
        if (d[i].unicode() >= 0x80)
            return true; // other letters may match the word case-insensitively (K and the Kelvin sign)
    if (needs_other_than_ascii_)
        return false;
    const QChar* w = word_.constData();
    const qsizetype m = word_.size();
    const ushort first = w[0].unicode();
    // The naive scan compares at every start `i` with `i + m <= n`, lowering each line character
    // before the comparison.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (ascii_lower(d[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < m && ascii_lower(d[i + k].unicode()) == w[k].unicode())
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

} // namespace pelmora
