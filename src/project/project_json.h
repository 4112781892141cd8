#pragma once

#include "project/project_record.h"

#include <QByteArray>

namespace pelmora {

/**
 * The record as JSON, keys in stored order. The line table is summarised as counts unless
 * `full`, when its rows are given as the JSON Lines of `pelmora-cli lines` (write_json_lines).
 */
QByteArray project_to_json(const ProjectRecord& record, bool full);

} // namespace pelmora
