#pragma once

#include "corpus/cancel.h"
#include "project/project_record.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

namespace pelmora {

/**
 * The longest text a project holds, in bytes of UTF-8: what a reader takes as one piece. Only a
 * line of hundreds of millions of characters comes near it.
 */
constexpr qsizetype kMaxProjectTextBytes = (qsizetype(1) << 31) - (qsizetype(1) << 20);

/** The record as the bytes of a project file. */
QByteArray encode_project(const ProjectRecord& record);

/**
 * Reads a project file's bytes. Every byte string is treated as untrusted: anything that is not
 * a complete, well-formed project gives false and a reason, never a crash or a huge allocation.
 * Missing entries take their start values.
 */
bool decode_project(const QByteArray& bytes, ProjectRecord* record, QString* error);

/**
 * Why a document of `chars` characters cannot be kept in a project, or nullopt. The limit is the
 * one every document has (kMaxDocumentChars), so whatever loads saves and opens again.
 */
std::optional<QString> document_size_refusal(const QString& name, qsizetype chars);

/**
 * Why the record cannot be saved as a project that opens again (a document or a text larger than
 * a project holds), or nullopt. Looks at sizes only, and measures only very long texts.
 */
std::optional<QString> project_save_refusal(const ProjectRecord& record);

/**
 * Writes the record as it encodes it, atomically: a record project_save_refusal() refuses is not
 * written at all, and a failed write leaves an existing file as it was. On failure *error, when
 * given, says why.
 */
bool write_project(const ProjectRecord& record, const QString& path, QString* error = nullptr);

/** How far reading a project has come: bytes read of the file's size. Readable from any thread. */
struct ProjectProgress {
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> total{0};
};

/**
 * Reads and checks a whole project file as a stream (the file is never held whole); on failure
 * *error names the reason. When `cancel` is set meanwhile returns false and leaves *error empty.
 * `progress`, when given, is updated as the file is read.
 */
bool read_project(const QString& path, ProjectRecord* record, QString* error, const CancelFlag* cancel = nullptr,
                  ProjectProgress* progress = nullptr);

} // namespace pelmora
