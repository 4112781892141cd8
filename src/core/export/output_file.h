#pragma once

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

class QFileDevice;

namespace pelmora {

/**
 * Where Pelmora writes: a file that replaces an existing one only once every byte of it is
 * written, standard output (the path "-"), or a device or FIFO named by its path, written in
 * place because it cannot be replaced. Every byte handed to device() is checked: a write the
 * system takes only in part (a full disk takes what fits and reports no error) counts as failed
 * unless the rest follows, and after any failure every later write fails too.
 */
class OutputFile {
public:
    explicit OutputFile(const QString& path);
    /** An output not committed is cancelled: an existing file stays as it was. */
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    QIODevice* device();
    /** False once opening or any write failed, or fail() was called. */
    bool ok() const;
    /** Gives up with a reason: nothing more is written and an existing file stays as it was. */
    void fail(const QString& reason);
    /**
     * Finishes the output. True when every byte reached it; else an existing file stays as it
     * was and error() says why.
     */
    bool commit();
    /** Why the output failed: the system's reason or the one given to fail(). */
    QString error() const;

private:
    class Checked;
    std::unique_ptr<QFileDevice> target_;
    std::unique_ptr<Checked> device_;
    bool replaces_ = false; // a file written aside and renamed over the path on commit
    bool done_ = false;
};

/**
 * Writes a file whole or not at all through an OutputFile: `write` fills it, and on any failure
 * (a path that cannot be written, a full disk, `write` returning false) an existing file there is
 * left as it was and *error, when given, says why.
 */
bool write_file_atomically(const QString& path, const std::function<bool(QIODevice*)>& write, QString* error = nullptr);

} // namespace pelmora
