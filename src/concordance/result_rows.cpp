/*
 * Turns a concordance's hits into cell text: speaker code, 1-based line, left and right context,
 * token and source name. Context is cut to kContextLength code points, never splitting a surrogate
 * pair. It may reach into the neighbouring pre or next line, joined by a space.
 * concordance_snapshot wraps cell_text in a TableSnapshot so rows can be read without a model.
 */
#include "concordance/result_rows.h"

namespace pelmora {

// Captions in column order; the last is a ballot-box character for the check column. column_count
// may be smaller, so the snapshot takes only the leading captions.
const QStringList& result_captions() {
    static const QStringList captions{QStringLiteral("Code"),          QStringLiteral("Line"),
                                      QStringLiteral("Left Context"),  QStringLiteral("Token"),
                                      QStringLiteral("Right Context"), QStringLiteral("Source"),
                                      QString(QChar(0x2611))};
    return captions;
}

namespace {

// Steps back over `count` code points from the end of s; returns the start index and how many
// code points were taken.
std::pair<qsizetype, int> back_code_points(QStringView s, int count) {
    qsizetype i = s.size();
    int taken = 0;
    while (i > 0 && taken < count) {
        --i;
        // A low surrogate preceded by a high one is a single code point, so both units are stepped
        // over and counted once.
        if (s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())
            --i;
        ++taken;
    }
    return {i, taken};
}

// Steps forward over count code points from the start and returns the end index and how many were
// taken, counting each surrogate pair once.
std::pair<qsizetype, int> forward_code_points(QStringView s, int count) {
    qsizetype i = 0;
    int taken = 0;
    while (i < s.size() && taken < count) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        ++i;
        ++taken;
    }
    return {i, taken};
}

bool non_empty(const std::optional<QStringRef>& line) {
    return line && !line->isEmpty();
}

} // namespace

// Takes the last count code points of a followed by b, using a only when b is too short. With
// count 5, a "xyz " and b "ab", b gives 2, a gives its last 3, and the result is "yz ab".
QString last_code_points(QStringView a, QStringView b, int count) {
    const auto [bi, btaken] = back_code_points(b, count);
    if (btaken == count || a.isEmpty())
        return b.mid(bi).toString();
    const auto [ai, ataken] = back_code_points(a, count - btaken);
    (void)ataken;
    return a.mid(ai).toString() + b.toString();
}

// Mirrors last_code_points: takes the first count code points of a followed by b, using b only
// when a is too short.
QString first_code_points(QStringView a, QStringView b, int count) {
    const auto [ai, ataken] = forward_code_points(a, count);
    if (ataken == count || b.isEmpty())
        return a.left(ai).toString();
    const auto [bi, btaken] = forward_code_points(b, count - ataken);
    (void)btaken;
    return a.toString() + b.left(bi).toString();
}

TableSnapshot concordance_snapshot(const std::shared_ptr<const Concordance>& concordance) {
    TableSnapshot s;
    s.has_model = true;
    s.captions = result_captions().mid(0, concordance->column_count());
    s.rows = concordance->row_count();
    s.cell = [concordance](int row, int column) { return concordance->cell_text(row, column); };
    return s;
}

QString Concordance::cell_text(int row, int column) const {
    const Hit& h = hits[static_cast<std::size_t>(row)];
    const Document& doc = table->document(h.document);
    switch (column) {
    case ColCode:
        // An unattributed hit (speaker -1) shows "None".
        return h.speaker < 0 ? QStringLiteral("None") : speakers[static_cast<std::size_t>(h.speaker)];
    case ColLine:
        return QString::number(h.line + 1);
    case ColLeft: {
        const QStringRef line = doc.line(h.line);
        const QStringView before(line.constData(), h.start);
        const auto pre = doc.pre_line(h.line);
        if (!non_empty(pre))
            return last_code_points({}, before, kContextLength);
        // Twice kContextLength UTF-16 units hold at least kContextLength code points, since a code
        // point takes at most two units, so the pre line cannot reach the cut and is skipped.
        if (before.size() >= kContextLength * 2) // the pre line cannot reach the cut
            return last_code_points({}, before, kContextLength);
        // The pre line is joined with a space, as the engine does when it looks for speaker codes.
        return last_code_points(pre->toString() + QLatin1Char(' '), before, kContextLength);
    }
    case ColToken:
        return doc.line(h.line).mid(h.start, h.end - h.start).toString();
    case ColRight: {
        const QStringRef line = doc.line(h.line);
        // The right context runs from the match's end to the end of its line.
        const QStringView after(line.constData() + h.end, line.size() - h.end);
        const auto next = doc.next_line(h.line);
        if (!non_empty(next) || after.size() >= kContextLength * 2)
            return first_code_points(after, {}, kContextLength);
        return first_code_points(after, QLatin1Char(' ') + next->toString(), kContextLength);
    }
    case ColSource:
        return doc.name();
    default:
        return {};
    }
}

} // namespace pelmora
