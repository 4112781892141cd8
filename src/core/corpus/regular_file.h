#pragma once

#include "corpus/cancel.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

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
 * A regular file read in order through a large buffer of its own. Asking for its size or the
 * bytes left, peeking and stepping back within the buffer cost no system call, unlike QFile:
 * QCborStreamReader does all of them every few hundred bytes.
 */
class FileStream final : public QIODevice {
public:
    /** Takes over `fd`, a regular file of `size` bytes, and opens for reading from its start. */
    FileStream(int fd, qint64 size);
    ~FileStream() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    qint64 bytesAvailable() const override { return size_ - pos(); }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 max) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int fd_;
    qint64 size_;
    qint64 at_ = 0;    // where readData() goes on; pos() may lie behind it after a peek
    qint64 start_ = 0; // the file offset of buffer_[0]
    QByteArray buffer_;
};

/**
 * Opens a regular file to be read as a stream, after the checks read_regular_file makes before it
 * reads (`bytes` stays empty; `size` is the file's size). On Done `stream` is open.
 */
FileBytes open_regular_file(const QString& path, qint64 limit, std::unique_ptr<FileStream>* stream);

/**
 * Whether two paths name one file (the same device and inode), however they are spelt and
 * whatever links lead there; false when either is missing.
 */
bool same_file(const QString& a, const QString& b);

} // namespace pelmora
