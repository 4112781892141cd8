#pragma once

#include "export/output_file.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelmora {

/**
 * Writes records in the program's CSV dialect: UTF-8 without BOM, comma separated, CR LF after
 * every record, a field quoted only when it holds a comma, a double quote, CR or LF.
 */
class CsvWriter {
public:
    explicit CsvWriter(QIODevice* out) : out_(out) {}
    ~CsvWriter() { flush(); }

    void write_record(const QStringList& fields);
    /** Writes a record of `count` fields, asking `field` for each. */
    void write_record(int count, const std::function<QString(int)>& field);
    /** Pushes buffered bytes to the device; false once any write failed. */
    bool flush();

private:
    void append_field(const QString& field);

    QIODevice* out_;
    QByteArray buffer_;
    bool ok_ = true;
};

/** What an export reads from a table view, taken on the thread that owns the model. */
struct TableSnapshot {
    bool has_model = false;
    QStringList captions;
    int rows = 0;
    std::function<QString(int row, int column)> cell; // display text
    std::vector<char> checked;                        // per row, for the checked-rows export
};

/** Which part of a snapshot an export writes. */
struct ExportChoice {
    bool all_columns = false; // else every column but the last
    bool only_checked = false;
};

/**
 * Writes the snapshot as CSV to `path`, atomically: on any failure (no model, a path that
 * cannot be written, a full disk) an existing file there is left as it was and *error, when
 * given, says why. Returns true on success.
 */
bool export_csv(const TableSnapshot& snapshot, const QString& path, ExportChoice choice, QString* error = nullptr);

/** Writes the header and rows of the snapshot to an open device. */
bool write_snapshot(const TableSnapshot& snapshot, QIODevice* out, ExportChoice choice);

} // namespace pelmora
