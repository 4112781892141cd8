#pragma once

#include "project/project_record.h"

#include <QByteArray>
#include <QIODevice>

namespace pelmora {

/**
 * Writes the record as JSON to `out`, keys in stored order, piece by piece, so that its size is
 * not bounded by memory. The line table is summarised as counts unless `full`, when its rows are
 * given as the JSON Lines of `pelmora-cli lines` (write_json_lines). Returns false as soon as a
 * write fails.
 */
bool write_project_json(const ProjectRecord& record, bool full, QIODevice* out);

/** The same JSON in memory, for records of a modest size. */
QByteArray project_to_json(const ProjectRecord& record, bool full);

} // namespace pelmora
