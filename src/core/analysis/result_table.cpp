/*
 * Helpers around ResultTable: number printing that ignores the locale's decimal mark, CSV writing
 * of several tables, a row-reordering view and column sums. Tables hand their cells out through
 * callbacks, which these functions wrap or read.
 */
#include "analysis/result_table.h"

#include "export/csv.h"

#include <clocale>
#include <cstdio>
#include <memory>

namespace pelmora {

TableSnapshot ResultTable::snapshot() const {
    TableSnapshot s;
    s.has_model = true;
    s.captions = captions;
    s.rows = rows;
    s.cell = text;
    return s;
}

QString fixed(double value, int decimals) {
    char buffer[512];
    // snprintf returns the length it wanted; a negative result gives an empty text and anything
    // past the buffer is cut to the 511 characters written.
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    QString printed = QString::fromLatin1(buffer, n < 0 ? 0 : std::min<int>(n, sizeof buffer - 1));
    // The process may run under a locale whose decimal mark is not a full stop.
    const char* mark = std::localeconv()->decimal_point;
    if (mark && QLatin1String(mark) != QLatin1String("."))
        printed.replace(QLatin1String(mark), QLatin1String("."));
    return printed;
}

bool write_tables(const std::vector<ResultTable>& tables, QIODevice* out) {
    CsvWriter writer(out);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const ResultTable& table = tables[t];
        if (t > 0)
            writer.write_record(QStringList());
        writer.write_record(table.captions);
        // Every record has as many fields as there are captions.
        const int columns = table.captions.size();
        for (int r = 0; r < table.rows; ++r)
            writer.write_record(columns, [&](int c) { return table.text(r, c); });
    }
    return writer.flush();
}

ResultTable reordered(const ResultTable& table, std::vector<int> order) {
    ResultTable out = table;
    // The order is shared, so copies of the result share one vector; capturing the old text
    // function, not out.text, keeps the new one from calling itself.
    auto rows = std::make_shared<const std::vector<int>>(std::move(order));
    out.text = [rows, text = table.text](int row, int column) {
        return text((*rows)[static_cast<std::size_t>(row)], column);
    };
    if (table.value)
        out.value = [rows, value = table.value](int row, int column) {
            return value((*rows)[static_cast<std::size_t>(row)], column);
        };
    return out;
}

std::int64_t column_total(const ResultTable& table, const QString& caption) {
    const int column = table.captions.indexOf(caption);
    std::int64_t sum = 0;
    if (column >= 0 && table.value)
        for (int r = 0; r < table.rows; ++r)
            sum += static_cast<std::int64_t>(table.value(r, column));
    return sum;
}

bool export_tables(const std::vector<ResultTable>& tables, const QString& path) {
    return write_file_atomically(path, [&](QIODevice* out) { return write_tables(tables, out); });
}

} // namespace pelmora
