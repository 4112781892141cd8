/*
 * Turns result tables into the forms other code uses: a snapshot holding captions, row count and
 * the cell function, and CSV written to a file in one step. Numbers are printed with a full stop
 * as decimal mark under any C locale.
 */
#include "analysis/result_table.h"

#include "export/csv.h"

#include <clocale>
#include <cstdio>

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
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // n is the length snprintf wanted; the cap keeps the copy inside the buffer, and a negative n
    // gives an empty string.
    QString printed = QString::fromLatin1(buffer, n < 0 ? 0 : std::min<int>(n, sizeof buffer - 1));
    // The process may run under a locale whose decimal mark is not a full stop.
    const char* mark = std::localeconv()->decimal_point;
    // Under a locale whose mark is a comma, 3.5 with 2 decimals prints 3,50 and becomes 3.50.
    if (mark && QLatin1String(mark) != QLatin1String("."))
        printed.replace(QLatin1String(mark), QLatin1String("."));
    return printed;
}

bool write_tables(const std::vector<ResultTable>& tables, QIODevice* out) {
    CsvWriter writer(out);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const ResultTable& table = tables[t];
        // An empty record goes between consecutive tables, never before the first.
        if (t > 0)
            writer.write_record(QStringList());
        writer.write_record(table.captions);
        const int columns = table.captions.size();
        for (int r = 0; r < table.rows; ++r)
            writer.write_record(columns, [&](int c) { return table.text(r, c); });
    }
    return writer.flush();
}

bool export_tables(const std::vector<ResultTable>& tables, const QString& path) {
    return write_file_atomically(path, [&](QIODevice* out) { return write_tables(tables, out); });
}

} // namespace pelmora
