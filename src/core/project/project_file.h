#pragma once

#include "project/project_record.h"

#include <QByteArray>
#include <QString>

namespace pelmora {

/** The record as the bytes of a project file. */
QByteArray encode_project(const ProjectRecord& record);

/**
 * Reads a project file's bytes. Every byte string is treated as untrusted: anything that is not
 * a complete, well-formed project gives false and a reason, never a crash or a huge allocation.
 * Missing entries take their start values.
 */
bool decode_project(const QByteArray& bytes, ProjectRecord* record, QString* error);

/** Writes the record atomically: a failed write leaves an existing file as it was. */
bool write_project(const ProjectRecord& record, const QString& path);

/** Reads and checks a whole project file; on failure *error names the reason. */
bool read_project(const QString& path, ProjectRecord* record, QString* error);

} // namespace pelmora
