#pragma once

#include "corpus/line_table.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringView>

namespace pelmora {

/** Appends s to out as a JSON string (UTF-8). */
void append_json_string(QByteArray& out, QStringView s);

/** Appends row i of doc to out as one JSON object, without a line end (the form of write_json_lines). */
void append_json_row(QByteArray& out, const Document& doc, int i);

/**
 * Writes the table as JSON Lines, one object per row with the keys file_name, line_number,
 * speaker_name, pre_line, current_line and next_line (null where a value is absent), then
 * start_ms and end_ms where the line has them.
 */
void write_json_lines(const LineTable& table, QIODevice* out);

} // namespace pelmora
