/*
 * Writes tables as UTF-8 CSV. CsvWriter gathers records in a byte buffer and writes it to its
 * device once the buffer reaches a megabyte, and again at the final flush. write_snapshot writes
 * the captions and then each row. export_csv writes through a QSaveFile that is committed only
 * when every write succeeded.
 */
#include "export/csv.h"

#include <QSaveFile>

namespace pelmora {

namespace {
constexpr int kFlushBytes = 1 << 20;
}

void CsvWriter::append_field(const QString& field) {
    // Only a comma, double quote, CR or LF forces quoting; spaces and other characters stay bare.
    bool quote = false;
    for (const QChar c : field) {
        const ushort u = c.unicode();
        if (u == ',' || u == '"' || u == '\r' || u == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        buffer_ += field.toUtf8();
        return;
    }
    QString escaped = field;
    // Inner quotes are doubled, so a"b is written as "a""b".
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    buffer_ += '"';
    buffer_ += escaped.toUtf8();
    buffer_ += '"';
}

void CsvWriter::write_record(const QStringList& fields) {
    write_record(fields.size(), [&](int i) { return fields[i]; });
}

void CsvWriter::write_record(int count, const std::function<QString(int)>& field) {
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            buffer_ += ',';
        append_field(field(i));
    }
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushBytes)
        flush();
}

bool CsvWriter::flush() {
    // Once a write falls short, ok_ stays false and every later buffer is dropped without being
    // written.
    if (!buffer_.isEmpty() && ok_)
        ok_ = out_->write(buffer_) == buffer_.size();
    buffer_.clear();
    return ok_;
}

bool write_snapshot(const TableSnapshot& snapshot, QIODevice* out, ExportChoice choice) {
    // Without all_columns the last caption's column is left out, so 7 captions give 6 columns; max
    // keeps zero captions at zero.
    const int columns = choice.all_columns ? snapshot.captions.size() : std::max(0, snapshot.captions.size() - 1);
    CsvWriter writer(out);
    writer.write_record(columns, [&](int c) { return snapshot.captions[c]; });
    for (int r = 0; r < snapshot.rows; ++r) {
        // With only_checked, rows past the end of checked count as unchecked and are skipped.
        if (choice.only_checked && !(r < static_cast<int>(snapshot.checked.size()) && snapshot.checked[r]))
            continue;
        writer.write_record(columns, [&](int c) { return snapshot.cell(r, c); });
    }
    return writer.flush();
}

bool export_csv(const TableSnapshot& snapshot, const QString& path, ExportChoice choice) {
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // cancelWriting discards the temporary file, so a file already at path is left as it was.
    if (!snapshot.has_model || !write_snapshot(snapshot, &file, choice)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace pelmora
