#pragma once

#include "export/csv.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace pelmora {

/**
 * A computed table of figures: captions, and per cell its text and, in number columns, its value,
 * so that a view sorts numbers as numbers and the CSV holds exactly what is shown.
 */
struct ResultTable {
    QStringList captions;
    std::vector<char> numeric; // per column
    int rows = 0;
    std::function<QString(int row, int column)> text;
    /** The unrounded value of a number cell; NaN where the cell is empty. */
    std::function<double(int row, int column)> value;

    /** The table as an export reads it. */
    TableSnapshot snapshot() const;
};

/** The table with its rows in another order (order[i]: the row shown i-th), its cells read through. */
ResultTable reordered(const ResultTable& table, std::vector<int> order);

/** The sum of a number column found by its caption; 0 when there is no such column. */
std::int64_t column_total(const ResultTable& table, const QString& caption);

/** A number as C's printf("%.Nf") prints it in the C locale. */
QString fixed(double value, int decimals);

/** Writes the tables as CSV, one empty record between two tables. False when a write failed. */
bool write_tables(const std::vector<ResultTable>& tables, QIODevice* out);

/** Writes the tables as a CSV file, atomically: on any failure an existing file stays as it was. */
bool export_tables(const std::vector<ResultTable>& tables, const QString& path);

} // namespace pelmora
