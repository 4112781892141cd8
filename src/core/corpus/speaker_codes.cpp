#include "corpus/speaker_codes.h"

#include <algorithm>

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

void LastFileCode::start(QStringView head, QStringView line) {
    head_ = head;
    line_ = line;
    read_ = 0;
    open_ = -1;
    found_ = 0;
    advance_to(0);
}

void LastFileCode::advance_to(qsizetype end) {
    // The same automaton as scan_file_codes, which may stop anywhere and go on later: outside a
    // code it looks for '[', inside one for the first ']'.
    end = std::min(end, line_.size());
    const qsizetype hn = head_.size();
    const qsizetype stop = hn + end;
    while (read_ < stop) {
        const bool in_head = read_ < hn;
        const QStringView piece = in_head ? head_ : line_.left(end);
        const qsizetype base = in_head ? 0 : hn;
        const qsizetype k = piece.indexOf(QLatin1Char(open_ < 0 ? '[' : ']'), read_ - base);
        if (k < 0) {
            read_ = base + piece.size();
            continue;
        }
        if (open_ < 0) {
            open_ = base + k;
        } else {
            from_ = open_ + 1;
            to_ = base + k;
            open_ = -1;
            ++found_;
        }
        read_ = base + k + 1;
    }
}

QString LastFileCode::code() const {
    const qsizetype hn = head_.size();
    if (to_ <= hn)
        return head_.mid(from_, to_ - from_).toString();
    if (from_ >= hn)
        return line_.mid(from_ - hn, to_ - from_).toString();
    return head_.mid(from_).toString() + line_.left(to_ - hn).toString();
}

} // namespace pelmora
