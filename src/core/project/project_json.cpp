/*
 * Writes a project record as indented JSON through a Sink, which gathers text in one buffer and
 * hands it to the device each time it passes a megabyte, so even a full line table is never held
 * whole. write_project_json takes each key name from project_keys() through a running counter, so
 * its calls must follow that list's order one for one. The line table is either summarised as
 * counts or written row by row. The optional line-times entry follows the last key as a count of
 * documents. project_to_json runs the same writer into a QBuffer.
 */
#include "project/project_json.h"

#include "corpus/line_table_json.h"

#include <QBuffer>

namespace pelmora {

namespace {

void append_list(QByteArray& out, const QStringList& list) {
    out += '[';
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ", ";
        append_json_string(out, list[i]);
    }
    out += ']';
}

// A Selection is written as null when unset, as a string when it holds a text and as an array when
// it holds a list.
void append_selection(QByteArray& out, const Selection& selection) {
    if (!selection)
        out += "null";
    else if (const auto* text = std::get_if<QString>(&*selection))
        append_json_string(out, *text);
    else
        append_list(out, std::get<QStringList>(*selection));
}

void append_bool(QByteArray& out, bool value) {
    out += value ? "true" : "false";
}

// Collects the output and hands it to the device in pieces of about a megabyte.
class Sink {
public:
    explicit Sink(QIODevice* device) : device_(device) {}

    // Callers append here directly; pass_on() clears this same array rather than replacing it, so
    // references taken from buffer() stay valid.
    QByteArray& buffer() { return buffer_; }
    bool ok() const { return ok_; }
    // Called between rows, so a piece is at least 1 << 20 = 1,048,576 bytes and runs past that by
    // at most the row that crossed it.
    void pass_on_if_full() {
        if (buffer_.size() >= (1 << 20))
            pass_on();
    }
    bool finish() {
        pass_on();
        return ok_;
    }

private:
    // After the first short write ok_ stays false and nothing more reaches the device, yet the
    // buffer is still cleared so memory stays bounded.
    void pass_on() {
        if (ok_ && !buffer_.isEmpty())
            ok_ = device_->write(buffer_) == buffer_.size();
        buffer_.clear();
    }

    QIODevice* device_;
    QByteArray buffer_;
    bool ok_ = true;
};

void append_table(Sink& sink, const LineTable& table, bool full) {
    QByteArray& out = sink.buffer();
    if (!full) {
        out += "{\"documents\": " + QByteArray::number(table.document_count()) +
               ", \"rows\": " + QByteArray::number(table.row_count()) + '}';
        return;
    }
    // The rows exactly as `pelmora-cli lines` prints them, one per line of the array.
    if (table.row_count() == 0) {
        out += "[]";
        return;
    }
    bool first = true;
    // A failed write stops the walk only between documents; the rows of the current document are
    // still formatted and dropped.
    for (int d = 0; d < table.document_count() && sink.ok(); ++d) {
        const Document& doc = table.document(d);
        for (int i = 0; i < doc.line_count(); ++i) {
            out += first ? "[\n    " : ",\n    ";
            first = false;
            append_json_row(out, doc, i);
            sink.pass_on_if_full();
        }
    }
    out += "\n  ]";
}

} // namespace

bool write_project_json(const ProjectRecord& r, bool full, QIODevice* device) {
    Sink sink(device);
    QByteArray& out = sink.buffer();
    out += "{\n";
    const QStringList& keys = project_keys();
    int entry = 0;
    // Each call writes the next name from project_keys(); only the first has no comma before it.
    auto key = [&] {
        if (entry > 0)
            out += ",\n";
        out += "  ";
        append_json_string(out, keys[entry++]);
        out += ": ";
    };
    key();
    // A record without a table is written as the empty table, so this entry is never left out.
    append_table(sink, r.combined_files_lines ? *r.combined_files_lines : *LineTable::empty(), full);
    key();
    append_list(out, r.listview_speaker_code);
    key();
    append_list(out, r.listview_files_conc);
    key();
    append_list(out, r.listview_files_conc_merged);
    key();
    append_list(out, r.listview_speaker_code_merged);
    key();
    append_selection(out, r.conc_selected_files);
    key();
    append_selection(out, r.conc_selected_speakers);
    key();
    append_json_string(out, r.lineEdit);
    for (bool value : {r.radio_single_wd, r.radio_multi_wd, r.radio_equals, r.radio_starts_with, r.radio_ends_with,
                       r.radio_anywhere}) {
        key();
        append_bool(out, value);
    }
    key();
    append_json_string(out, r.label_itm_sel_conc);
    for (bool value : {r.radio_search_all, r.radio_search_merged, r.radio_search_selection, r.radio_sort_alpha,
                       r.radio_sort_frequency}) {
        key();
        append_bool(out, value);
    }
    key();
    append_json_string(out, r.label_file_name);
    key();
    append_selection(out, r.wordlist_selected_files);
    key();
    append_selection(out, r.wordlist_selected_speakers);
    key();
    append_json_string(out, r.label_FileName);
    key();
    // Absent rows give null, no rows give [], otherwise one array per row on its own line.
    if (!r.table_results_to_export_model) {
        out += "null";
    } else {
        out += '[';
        const auto& rows = *r.table_results_to_export_model;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            out += i > 0 ? ",\n    " : "\n    ";
            append_list(out, rows[i]);
            sink.pass_on_if_full();
        }
        out += rows.empty() ? "]" : "\n  ]";
    }
    key();
    out += '[';
    const auto& map = r.speaker_map.entries();
    // Each mapping is [code, speaker], with null for no speaker and a third element naming the
    // document only when the mapping belongs to one.
    for (std::size_t i = 0; i < map.size(); ++i) {
        out += i > 0 ? ", [" : "[";
        append_json_string(out, map[i].code);
        out += ", ";
        if (map[i].speaker)
            append_json_string(out, *map[i].speaker);
        else
            out += "null";
        if (!map[i].document.isEmpty()) {
            out += ", ";
            append_json_string(out, map[i].document);
        }
        out += ']';
    }
    out += ']';
    key();
    append_list(out, r.kwic_sort);
    key();
    append_bool(out, r.notes_not_speech);
    // The optional entry, summarised: the rows of --full show each line's times.
    int timed = 0;
    if (r.combined_files_lines)
        for (int d = 0; d < r.combined_files_lines->document_count(); ++d)
            timed += r.combined_files_lines->document(d).has_times() ? 1 : 0;
    if (timed > 0) {
        // Written by hand after the last key because it is not in project_keys(), so key() cannot
        // produce it.
        out += ",\n  ";
        append_json_string(out, line_times_key());
        out += ": {\"documents\": " + QByteArray::number(timed) + '}';
    }
    out += "\n}\n";
    // Hands on what is left; false if any write along the way fell short.
    return sink.finish();
}

QByteArray project_to_json(const ProjectRecord& record, bool full) {
    QByteArray json;
    QBuffer buffer(&json);
    buffer.open(QIODevice::WriteOnly);
    write_project_json(record, full, &buffer);
    return json;
}

} // namespace pelmora
