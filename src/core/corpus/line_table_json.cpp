/*
 * Serialises table rows as JSON Lines. append_json_string escapes one string. append_json_row
 * builds one row object from a line, its neighbouring lines, its speaker ids and its times.
 * write_json_lines walks every document in table order and passes the text to the device in pieces
 * of about a megabyte.
 */
#include "corpus/line_table_json.h"

#include <cstdio>

namespace pelmora {

void append_json_string(QByteArray& out, QStringView s) {
    // Bytes of multi-byte UTF-8 sequences are all >= 0x80, so escaping works byte by byte.
    const QByteArray utf8 = s.toUtf8();
    out += '"';
    for (const char ch : utf8) {
        const auto u = static_cast<unsigned char>(ch);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
}

namespace {

void append_optional(QByteArray& out, const std::optional<QStringRef>& s) {
    if (s)
        append_json_string(out, *s);
    else
        out += "null";
}

} // namespace

void append_json_row(QByteArray& out, const Document& doc, int i) {
    out += "{\"file_name\":";
    append_json_string(out, doc.name());
    // line_number is 1-based: row i is line i + 1.
    out += ",\"line_number\":" + QByteArray::number(i + 1) + ",\"speaker_name\":[";
    for (const CodeId* c = doc.speakers_begin(i); c != doc.speakers_end(i); ++c) {
        if (c != doc.speakers_begin(i))
            out += ',';
        // A null speaker appears as JSON null inside the array.
        if (*c == kNullSpeaker)
            out += "null";
        else
            append_json_string(out, doc.code(*c));
    }
    out += "],\"pre_line\":";
    append_optional(out, doc.pre_line(i));
    out += ",\"current_line\":";
    append_json_string(out, doc.line(i));
    out += ",\"next_line\":";
    append_optional(out, doc.next_line(i));
    // The time keys are left out, not written as null, when the line has no time.
    if (const auto start = doc.start_ms(i))
        out += ",\"start_ms\":" + QByteArray::number(static_cast<qint64>(*start));
    if (const auto end = doc.end_ms(i))
        out += ",\"end_ms\":" + QByteArray::number(static_cast<qint64>(*end));
    out += '}';
}

void write_json_lines(const LineTable& table, QIODevice* out) {
    QByteArray buffer;
    for (int d = 0; d < table.document_count(); ++d) {
        const Document& doc = table.document(d);
        for (int i = 0; i < doc.line_count(); ++i) {
            append_json_row(buffer, doc, i);
            buffer += '\n';
            // Flushes once the buffer passes 1 MiB, so memory stays bounded for large tables.
            if (buffer.size() > (1 << 20)) {
                out->write(buffer);
                buffer.clear();
            }
        }
    }
    // Writes whatever remains, which may be nothing.
    out->write(buffer);
}

} // namespace pelmora
