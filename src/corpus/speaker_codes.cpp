#include "corpus/speaker_codes.h"

namespace pelmora {

namespace {

bool printable_ascii(QChar c) {
    return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
}

// "\[(.*?)\]": from the leftmost open bracket to the first close bracket after it.
template <typename Emit>
void scan_file_codes(QStringView s, Emit emit) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = s.indexOf(QLatin1Char('['), i);
        if (open < 0)
            return;
        const qsizetype close = s.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            return; // no later open bracket can close either
        emit(open + 1, close);
        i = close + 1;
    }
}

// "\[([\x21-\x7E]+)\]" with greedy backtracking: the capture ends at the last close bracket
// of the maximal printable run that follows the open bracket.
template <typename Emit>
void scan_pasted_codes(QStringView s, Emit emit) {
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
        scan_file_codes(line, emit);
    else
        scan_pasted_codes(line, emit);
    return codes;
}

bool last_file_code(QStringView head, QStringView tail, QString* code) {
    // Scan head alone first; remember a bracket left open at its end, which tail may close.
    qsizetype last_from = -1, last_to = -1;
    qsizetype i = 0;
    qsizetype pending = -1;
    const qsizetype hn = head.size();
    while (i < hn) {
        const qsizetype open = head.indexOf(QLatin1Char('['), i);
        if (open < 0)
            break;
        const qsizetype close = head.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            pending = open;
            break;
        }
        last_from = open + 1;
        last_to = close;
        i = close + 1;
    }
    qsizetype j = 0; // position in tail
    bool in_tail = false;
    qsizetype tail_from = -1, tail_to = -1;
    if (pending >= 0) {
        const qsizetype close = tail.indexOf(QLatin1Char(']'));
        if (close < 0) {
            if (last_from < 0)
                return false;
            *code = head.mid(last_from, last_to - last_from).toString();
            return true;
        }
        // The code spans the joint.
        *code = head.mid(pending + 1).toString() + tail.left(close).toString();
        j = close + 1;
        in_tail = true;
        last_from = -2;
    }
    scan_file_codes(tail.mid(j), [&](qsizetype from, qsizetype to) {
        tail_from = j + from;
        tail_to = j + to;
    });
    if (tail_from >= 0) {
        *code = tail.mid(tail_from, tail_to - tail_from).toString();
        return true;
    }
    if (in_tail)
        return true;
    if (last_from < 0)
        return false;
    *code = head.mid(last_from, last_to - last_from).toString();
    return true;
}

} // namespace pelmora
