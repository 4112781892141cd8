/*
 * Renders a ProjectRecord as indented JSON by appending bytes directly, without a JSON library.
 * project_to_json writes the fields in a fixed sequence, and the key lambda names each one with
 * the next entry of project_keys(). The order of the key() calls must therefore match that list
 * one for one. Small helpers write string lists, nullable selections, booleans and the line table.
 * The line table appears either as two counts or, when full, as the JSON Lines rows of
 * write_json_lines turned into array elements.
 */
#include "project/project_json.h"

#include "corpus/line_table_json.h"

#include <QBuffer>

namespace pelmora {

namespace {

// Each element is escaped by append_json_string; an empty list gives [].
void append_list(QByteArray& out, const QStringList& list) {
    out += '[';
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ", ";
        append_json_string(out, list[i]);
    }
    out += ']';
}

// An unset selection is written as null, a single text as a JSON string and a list as an array, so
// the three cases stay distinct.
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

void append_table(QByteArray& out, const LineTable& table, bool full) {
    // The summary form for 3 documents and 120 rows is {"documents": 3, "rows": 120}.
    if (!full) {
        out += "{\"documents\": " + QByteArray::number(table.document_count()) +
               ", \"rows\": " + QByteArray::number(table.row_count()) + '}';
        return;
    }
    // The rows exactly as `pelmora-cli lines` prints them; each ends in a newline, and newlines
    // inside texts are escaped, so splitting at '\n' gives the rows.
    QByteArray lines;
    QBuffer buffer(&lines);
    buffer.open(QIODevice::WriteOnly);
    write_json_lines(table, &buffer);
    buffer.close();
    // A table with no rows gives [] instead of brackets around a blank line.
    if (lines.isEmpty()) {
        out += "[]";
        return;
    }
    out += "[\n    ";
    // For the lines "a\nb\n", dropping the last newline gives "a\nb", and the replace gives "a,\n
    // b". Commas thus fall only between rows and none trails.
    lines.chop(1);
    lines.replace('\n', ",\n    ");
    out += lines;
    out += "\n  ]";
}

} // namespace

// project_keys() must hold at least as many names as there are key() calls here, since each call
// reads keys[entry] and then advances it.
QByteArray project_to_json(const ProjectRecord& r, bool full) {
    QByteArray out = "{\n";
    const QStringList& keys = project_keys();
    int entry = 0;
    auto key = [&] {
        if (entry > 0)
            out += ",\n";
        out += "  ";
        append_json_string(out, keys[entry++]);
        out += ": ";
    };
    key();
    // A record with no line table is written as the empty table, which is also what open_project
    // falls back to.
    append_table(out, r.combined_files_lines ? *r.combined_files_lines : *LineTable::empty(), full);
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
    // Each of the six flags, in this order, takes the next key of its own.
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
    // A missing export table is written as null, which stays distinct from an empty one written as
    // [].
    if (!r.table_results_to_export_model) {
        out += "null";
    } else {
        out += '[';
        const auto& rows = *r.table_results_to_export_model;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            out += i > 0 ? ",\n    " : "\n    ";
            append_list(out, rows[i]);
        }
        out += rows.empty() ? "]" : "\n  ]";
    }
    out += "\n}\n";
    return out;
}

} // namespace pelmora
