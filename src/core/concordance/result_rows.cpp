/*
 * Produces the text of result cells on demand from `Hit` offsets into the shared line table.
 * Context on each side is cut to `kContextLength` code points and extended into the neighbouring
 * line, joined with a space, when that line is non-empty. It also wraps a concordance as a
 * `TableSnapshot` for export, optionally with Start and End time columns inserted after Source.
 */
#include "concordance/result_rows.h"

namespace pelmora {

// The order follows `ResultColumn`, so a caption's index is its column; the last caption belongs
// to `ColCheck`.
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
        // A valid surrogate pair counts as one code point of two units; a lone surrogate counts as
        // one code point of one unit.
        if (s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())
            --i;
        ++taken;
    }
    return {i, taken};
}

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

// Example: pieces {"ab", " ", "cd"} with count 3 take 2 from "cd" and 1 from " ", then break at
// piece 1 with start 0, giving " cd".
QString last_code_points(std::initializer_list<QStringView> pieces, int count) {
    // Walk back from the last piece until `count` code points are taken, then copy once.
    const QStringView* views = pieces.begin();
    int piece = static_cast<int>(pieces.size()) - 1;
    qsizetype start = 0;
    int taken = 0;
    for (; piece >= 0; --piece) {
        const auto [i, n] = back_code_points(views[piece], count - taken);
        taken += n;
        start = i;
        if (taken == count)
            break;
    }
    // When every piece is used up the loop ends at -1; start is then 0 from piece 0, so the whole
    // joined text is copied.
    piece = std::max(piece, 0);
    QString out;
    // Twice the count covers context made entirely of surrogate pairs.
    out.reserve(count * 2);
    out += views[piece].mid(start);
    for (std::size_t p = static_cast<std::size_t>(piece) + 1; p < pieces.size(); ++p)
        out += views[p];
    return out;
}

// Walks the pieces forwards and appends each one's prefix until `count` code points are taken;
// shorter input is returned whole.
QString first_code_points(std::initializer_list<QStringView> pieces, int count) {
    QString out;
    int taken = 0;
    for (const QStringView v : pieces) {
        const auto [i, n] = forward_code_points(v, count - taken);
        out += v.left(i);
        taken += n;
        if (taken == count)
            break;
    }
    return out;
}

TableSnapshot concordance_snapshot(const std::shared_ptr<const Concordance>& concordance) {
    TableSnapshot s;
    s.has_model = true;
    // A bare concordance has a column count of 0, so it gets no captions at all.
    s.captions = result_captions().mid(0, concordance->column_count());
    s.rows = concordance->row_count();
    // The lambda holds the shared pointer, keeping the concordance and its table alive as long as
    // the snapshot is used.
    s.cell = [concordance](int row, int column) { return concordance->cell_text(row, column); };
    return s;
}

TableSnapshot with_time_columns(const TableSnapshot& snapshot, const std::shared_ptr<const Concordance>& concordance) {
    // Snapshots without a Source column, as from a bare concordance, are returned unchanged.
    if (snapshot.captions.size() <= ColSource)
        return snapshot;
    TableSnapshot s = snapshot;
    s.captions.insert(ColSource + 1, QStringLiteral("Start"));
    s.captions.insert(ColSource + 2, QStringLiteral("End"));
    // Columns up to Source pass through, and the next two are Start and End. Later ones shift back
    // by two, so the check column at 8 reads the original column 6.
    s.cell = [cell = snapshot.cell, concordance](int row, int column) {
        if (column <= ColSource)
            return cell(row, column);
        if (column > ColSource + 2)
            return cell(row, column - 2);
        const Hit& h = concordance->hits[static_cast<std::size_t>(row)];
        const Document& doc = concordance->table->document(h.document);
        const auto ms = column == ColSource + 1 ? doc.start_ms(h.line) : doc.end_ms(h.line);
        return ms ? seconds_text(*ms) : QString();
    };
    return s;
}

QString seconds_text(std::int64_t ms) {
    // The magnitude is taken in unsigned arithmetic, so the most negative value does not overflow;
    // -1500 gives "-1.500".
    const std::uint64_t magnitude = ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    return QStringLiteral("%1%2.%3")
        .arg(ms < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

QString Concordance::cell_text(int row, int column) const {
    const Hit& h = hits[static_cast<std::size_t>(row)];
    const Document& doc = table->document(h.document);
    switch (column) {
    case ColCode:
        // A speaker of -1 shows as "None".
        return h.speaker < 0 ? QStringLiteral("None") : speakers[static_cast<std::size_t>(h.speaker)];
    case ColLine:
        // Hit lines are 0-based; the cell shows them 1-based.
        return QString::number(h.line + 1);
    case ColLeft: {
        const QStringRef line = doc.line(h.line);
        // Left context is the line from its start up to the token, with the text from `pre_line`
        // placed before it when that text is non-empty.
        const QStringView before(line.constData(), h.start);
        const auto pre = doc.pre_line(h.line);
        if (!non_empty(pre))
            return last_code_points({before}, kContextLength);
        return last_code_points({QStringView(*pre), QStringView(u" "), before}, kContextLength);
    }
    case ColToken:
        return doc.line(h.line).mid(h.start, h.end - h.start).toString();
    case ColRight: {
        const QStringRef line = doc.line(h.line);
        // Right context runs from the token's end to the line's end, followed by the `next_line`
        // text when that text is non-empty.
        const QStringView after(line.constData() + h.end, line.size() - h.end);
        const auto next = doc.next_line(h.line);
        if (!non_empty(next))
            return first_code_points({after}, kContextLength);
        return first_code_points({after, QStringView(u" "), QStringView(*next)}, kContextLength);
    }
    case ColSource:
        return doc.name();
    default:
        return {};
    }
}

} // namespace pelmora
