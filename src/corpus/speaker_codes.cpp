#include "corpus/speaker_codes.h"

namespace pelmora {

namespace {

bool printable_ascii(QChar c) {
    return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
}

// "\[(.*?)\]": from the leftmost open bracket to the first close bracket after it. `find`
// gives the position of a character at or after a position in the scanned text, or -1.
template <typename Find, typename Emit> void scan_file_codes(qsizetype n, Find find, Emit emit) {
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = find(QLatin1Char('['), i);
        if (open < 0)
            return;
        const qsizetype close = find(QLatin1Char(']'), open + 1);
        if (close < 0)
            return; // no later open bracket can close either
        emit(open + 1, close);
        i = close + 1;
    }
}

// "\[([\x21-\x7E]+)\]" with greedy backtracking: the capture ends at the last close bracket
// of the maximal printable run that follows the open bracket.
template <typename Emit> void scan_pasted_codes(QStringView s, Emit emit) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = s.indexOf(QLatin1Char('['), i);
        if (open < 0)
            return;
        qsizetype end = open + 1;
        qsizetype last_close = -1;
        while (end < n && printable_ascii(s[end])) {
            if (s[end] == QLatin1Char(']') && end >= open + 2)
                last_close = end;
            ++end;
        }
        if (last_close < 0) {
            i = open + 1;
            continue;
        }
        emit(open + 1, last_close);
        i = last_close + 1;
    }
}

} // namespace

QStringList find_codes(QStringView line, CodePattern pattern) {
    QStringList codes;
    auto emit = [&](qsizetype from, qsizetype to) { codes.append(line.mid(from, to - from).toString()); };
    if (pattern == CodePattern::File)
        scan_file_codes(
            line.size(), [&](QLatin1Char c, qsizetype from) { return line.indexOf(c, from); }, emit);
    else
        scan_pasted_codes(line, emit);
    return codes;
}

bool last_file_code(QStringView head, QStringView tail, QString* code) {
    // The two pieces are scanned as one text, so a bracket opened in head can close in tail.
    const qsizetype hn = head.size();
    auto find = [&](QLatin1Char c, qsizetype from) -> qsizetype {
        if (from < hn) {
            const qsizetype i = head.indexOf(c, from);
            if (i >= 0)
                return i;
            from = hn;
        }
        const qsizetype i = tail.indexOf(c, from - hn);
        return i < 0 ? -1 : i + hn;
    };
    qsizetype from = -1, to = -1;
    scan_file_codes(hn + tail.size(), find, [&](qsizetype f, qsizetype t) {
        from = f;
        to = t;
    });
    if (from < 0)
        return false;
    if (to <= hn)
        *code = head.mid(from, to - from).toString();
    else if (from >= hn)
        *code = tail.mid(from - hn, to - from).toString();
    else
        *code = head.mid(from).toString() + tail.left(to - hn).toString();
    return true;
}

} // namespace pelmora
