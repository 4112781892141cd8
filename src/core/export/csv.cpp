/*
 * Turns a table snapshot into CSV bytes on an output device. CsvWriter gathers records in a byte
 * buffer and hands it on at about a megabyte, on flush() or when destroyed; after one failed write
 * it drops every later byte and reports false. write_snapshot writes the header through one
 * writer, then formats rows two blocks at a time, one block per thread, each into its own
 * in-memory buffer, and writes both results in row order. export_csv refuses a snapshot without a
 * model and otherwise runs write_snapshot through write_file_atomically.
 */
#include "export/csv.h"

#include <QBuffer>

#include <thread>

namespace pelmora {

namespace {
constexpr int kFlushBytes = 1 << 20;
}

void CsvWriter::append_field(const QString& field) {
    // One pass decides both whether the field needs quotes and whether every character fits in one
    // byte, so the cheap copy below can be chosen.
    bool quote = false;
    bool ascii = true;
    for (const QChar c : field) {
        const ushort u = c.unicode();
        if (u == ',' || u == '"' || u == '\r' || u == '\n')
            quote = true;
        else if (u >= 0x80)
            ascii = false;
    }
    if (quote)
        buffer_ += '"';
    if (ascii) {
        // Most fields are plain ASCII: copy them byte by byte without a temporary.
        const int start = buffer_.size();
        // A quoted field gets two bytes for each character, enough even if every one is a doubled
        // quote, and the excess is cut after; for a"b six bytes are reserved and four written, and
        // with the outer quotes the field reads "a""b".
        buffer_.resize(start + field.size() * (quote ? 2 : 1));
        char* out = buffer_.data() + start;
        for (const QChar c : field) {
            if (c.unicode() == '"')
                *out++ = '"';
            *out++ = static_cast<char>(c.unicode());
        }
        buffer_.resize(static_cast<int>(out - buffer_.data()));
    } else if (quote) {
        QString escaped = field;
        escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        buffer_ += escaped.toUtf8();
    } else {
        buffer_ += field.toUtf8();
    }
    if (quote)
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
    // Once a write has failed nothing more reaches the device, but the buffer is still emptied so
    // it cannot grow.
    if (!buffer_.isEmpty() && ok_)
        ok_ = out_->write(buffer_) == buffer_.size();
    buffer_.clear();
    return ok_;
}

namespace {

// Formats rows [from, to) of the snapshot into CSV bytes.
QByteArray format_rows(const TableSnapshot& snapshot, const std::vector<int>& rows, std::size_t from, std::size_t to,
                       int columns) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CsvWriter writer(&buffer);
        for (std::size_t i = from; i < to; ++i)
            writer.write_record(columns, [&](int c) { return snapshot.cell(rows[i], c); });
    }
    return buffer.data();
}

} // namespace

bool write_snapshot(const TableSnapshot& snapshot, QIODevice* out, ExportChoice choice) {
    // Without all_columns the last column is left out; max keeps an empty caption list at zero
    // columns.
    const int columns = choice.all_columns ? snapshot.captions.size() : std::max(0, snapshot.captions.size() - 1);
    {
        CsvWriter header(out);
        header.write_record(columns, [&](int c) { return snapshot.captions[c]; });
        if (!header.flush())
            return false;
    }
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(snapshot.rows));
    for (int r = 0; r < snapshot.rows; ++r)
        if (!choice.only_checked || (r < static_cast<int>(snapshot.checked.size()) && snapshot.checked[r]))
            rows.push_back(r);
    // Cutting the cell texts costs more than writing them: format blocks on two threads, write in order.
    constexpr std::size_t kBlock = 32768;
    // Each pass takes up to two blocks: with 70000 rows the second pass has mid = to = 70000,
    // starts no helper and writes an empty second block. cell is called from the helper and this
    // thread at the same time.
    for (std::size_t from = 0; from < rows.size(); from += 2 * kBlock) {
        const std::size_t mid = std::min(from + kBlock, rows.size());
        const std::size_t to = std::min(from + 2 * kBlock, rows.size());
        QByteArray second;
        std::thread helper;
        if (mid < to)
            helper = std::thread([&] { second = format_rows(snapshot, rows, mid, to, columns); });
        const QByteArray first = format_rows(snapshot, rows, from, mid, columns);
        if (helper.joinable())
            helper.join();
        if (out->write(first) != first.size() || out->write(second) != second.size())
            return false;
    }
    return true;
}

bool export_csv(const TableSnapshot& snapshot, const QString& path, ExportChoice choice, QString* error) {
    if (!snapshot.has_model) {
        if (error)
            *error = QStringLiteral("There is no table to export.");
        return false;
    }
    return write_file_atomically(
        path, [&](QIODevice* out) { return write_snapshot(snapshot, out, choice); }, error);
}

} // namespace pelmora
