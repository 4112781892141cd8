#pragma once

#include "corpus/line_table.h"
#include "export/csv.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace pelmora {

/** One match: where it stands and whom it is attributed to. Texts are cut from the table on demand. */
struct Hit {
    std::int32_t document;
    std::int32_t line;
    std::int32_t start; // offsets into the trimmed line, in UTF-16 units
    std::int32_t end;
    std::int32_t speaker; // index into Concordance::speakers, or -1 for the null entry
};

/** Columns of a result row. */
enum ResultColumn { ColCode, ColLine, ColLeft, ColToken, ColRight, ColSource, ColCheck, ResultColumnCount };

/** Longest context shown on either side of a token, in code points. */
constexpr int kContextLength = 80;

/** The captions "Code" .. "Source" and the check column's "☑". */
const QStringList& result_captions();

/** The finished result of one concordance search; immutable and shared between threads. */
struct Concordance {
    LineTable::Ptr table;
    bool bare = false; // an empty scope: no columns at all
    std::vector<Hit> hits;
    std::vector<QString> speakers;

    int row_count() const { return static_cast<int>(hits.size()); }
    int column_count() const { return bare ? 0 : ResultColumnCount; }
    /** The text a cell shows; the check cell shows none. */
    QString cell_text(int row, int column) const;
};

/** The cells of a concordance as an export reads them (no row checked). */
TableSnapshot concordance_snapshot(const std::shared_ptr<const Concordance>& concordance);

/**
 * The same cells with two more columns after Source, Start and End: the times of each row's line
 * in seconds with three decimals, empty where the line has none. The check column stays last.
 */
TableSnapshot with_time_columns(const TableSnapshot& snapshot, const std::shared_ptr<const Concordance>& concordance);

/** Milliseconds as seconds with three decimals: 61005 is "61.005". */
QString seconds_text(std::int64_t ms);

/** The last `count` code points of the pieces joined (any may be empty). */
QString last_code_points(std::initializer_list<QStringView> pieces, int count);
/** The first `count` code points of the pieces joined. */
QString first_code_points(std::initializer_list<QStringView> pieces, int count);

} // namespace pelmora
