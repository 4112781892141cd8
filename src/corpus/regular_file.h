#pragma once

#include "corpus/cancel.h"

#include <QByteArray>
#include <QString>

class QFile;

namespace pelmora {

/** How reading a whole file ended. */
enum class FileRead {
    Done,
    Failed,     // the system refused; the reason is in `error`
    Folder,     // refused before opening
    NotRegular, // a FIFO, a device, a socket or a link to one; refused before opening
    TooLarge,   // larger than the limit; `size` says how large
    WrongStart, // does not start with the expected bytes; the rest is not read
    Cancelled,
};

struct FileBytes {
    FileRead status = FileRead::Failed;
    QByteArray bytes;
    QString error;
    qint64 size = 0;
};

/**
 * Reads a whole regular file by the bytes of its name (QFile::encodeName). Anything else is
 * refused before it is opened, since opening a FIFO waits for a writer and a device never ends,
 * and so is a file larger than `limit`; a file is read to its end whatever its size said, but
 * never past the limit. When `start` is given, the first bytes must be these before any more is
 * read. `cancel` is looked at between pieces of a few megabytes.
 */
FileBytes read_regular_file(const QString& path, qint64 limit, const QByteArray& start = {},
                            const CancelFlag* cancel = nullptr);

/**
 * Opens a regular file for reading piece by piece, after the checks read_regular_file makes
 * before it reads (`bytes` stays empty, `size` is the file's size). On Done `file` is open.
 */
FileBytes open_regular_file(const QString& path, qint64 limit, QFile* file);

/**
 * Whether two paths name one file (the same device and inode), however they are spelt and
 * whatever links lead there; false when either is missing.
 */
bool same_file(const QString& a, const QString& b);

} // namespace pelmora
