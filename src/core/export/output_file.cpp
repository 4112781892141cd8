/*
 * Sends output to standard output, to a device or FIFO written in place, or to a QSaveFile that
 * replaces the path only on commit. The constructor picks the target and always puts a Checked
 * device in front of it, with the target opened unbuffered so each write reaches the system in
 * checked pieces. The first failure, from opening, a short write, a lack of memory or fail(), is
 * kept as the error and makes every later write fail. commit() writes what is left and then
 * renames or discards the QSaveFile; the destructor cancels an output never committed.
 */
#include "export/output_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <new>

#include <unistd.h>

namespace pelmora {

namespace {
constexpr int kBufferBytes = 1 << 20;
}

/**
 * Gathers small writes and hands them on in large pieces to a target opened unbuffered, so that
 * each piece is checked here and no buffer of Qt's can fail unseen when it is flushed.
 */
class OutputFile::Checked final : public QIODevice {
public:
    explicit Checked(QFileDevice* target) : target_(target) {}

    bool drain() {
        const bool ok = write_all(buffer_.constData(), buffer_.size());
        buffer_.clear();
        return ok;
    }
    void fail(const QString& reason) {
        // Only the first reason is kept, so a later failure while cancelling or committing does
        // not hide the cause; buffered bytes are dropped because they will never be written.
        if (error_.isEmpty()) {
            error_ = reason.isEmpty() ? QStringLiteral("The output could not be written.") : reason;
            setErrorString(error_);
        }
        buffer_.clear();
    }
    bool failed() const { return !error_.isEmpty(); }
    const QString& error() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 len) override {
        if (failed())
            return -1;
        try {
            // A write that would overfill the buffer empties it first, and one of a megabyte or
            // more goes straight to the target: 900 KiB buffered plus 200 KiB written drains the
            // 900 and buffers the 200.
            if (buffer_.size() + len > kBufferBytes && !drain())
                return -1;
            if (len >= kBufferBytes)
                return write_all(data, len) ? len : -1;
            buffer_.append(data, static_cast<int>(len));
        } catch (const std::bad_alloc&) {
            fail(QStringLiteral("There is not enough memory."));
            return -1;
        }
        return len;
    }

private:
    // A write that takes part of the bytes is followed by one for the rest, which either goes on
    // or says why the system stopped (a full disk: "No space left on device").
    bool write_all(const char* data, qint64 len) {
        while (len > 0 && !failed()) {
            const qint64 written = target_->write(data, len);
            if (written < 0)
                fail(target_->errorString());
            else if (written == 0)
                fail(QStringLiteral("The output took only part of what was written."));
            data += written;
            len -= written;
        }
        return !failed();
    }

    QFileDevice* target_;
    QByteArray buffer_;
    QString error_;
};

OutputFile::OutputFile(const QString& path) {
    bool opened = false;
    if (path == QLatin1String("-")) {
        auto out = std::make_unique<QFile>();
        // DontCloseHandle leaves standard output open when the QFile is destroyed.
        opened = out->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        target_ = std::move(out);
    } else if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir()) {
        auto out = std::make_unique<QFile>(path);
        opened = out->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        target_ = std::move(out);
    } else {
        auto out = std::make_unique<QSaveFile>(path);
        // An empty path is never opened and gets its own message below.
        opened = !path.isEmpty() && out->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        target_ = std::move(out);
        replaces_ = true;
    }
    device_ = std::make_unique<Checked>(target_.get());
    device_->open(QIODevice::WriteOnly);
    if (!opened)
        fail(path.isEmpty() ? QStringLiteral("No file name was given.") : target_->errorString());
}

OutputFile::~OutputFile() {
    // Failing here makes a QSaveFile cancel, so a file already at the path keeps its old content.
    if (!done_)
        fail(QStringLiteral("The output was not finished."));
}

QIODevice* OutputFile::device() {
    return device_.get();
}

bool OutputFile::ok() const {
    return !device_->failed();
}

void OutputFile::fail(const QString& reason) {
    device_->fail(reason);
    if (replaces_ && !done_)
        static_cast<QSaveFile*>(target_.get())->cancelWriting();
}

bool OutputFile::commit() {
    if (done_)
        return ok();
    // Bytes still buffered are written now; a failure there makes ok() false and so cancels the
    // rename below.
    if (ok())
        device_->drain();
    if (replaces_) {
        auto* file = static_cast<QSaveFile*>(target_.get());
        if (!ok())
            file->cancelWriting();
        // After cancelWriting() this only removes the file written aside.
        const bool committed = file->commit();
        if (!committed && ok())
            device_->fail(file->errorString());
    }
    done_ = true;
    return ok();
}

QString OutputFile::error() const {
    return device_->error();
}

bool write_file_atomically(const QString& path, const std::function<bool(QIODevice*)>& write, QString* error) {
    OutputFile out(path);
    // write runs only when opening succeeded; a false return without any failed write gets a
    // general reason, while a reason already recorded is kept. commit() runs in every case, so a
    // QSaveFile is always finished or discarded.
    if (out.ok() && !write(out.device()) && out.ok())
        out.fail(QStringLiteral("The output could not be made."));
    const bool ok = out.commit();
    if (!ok && error)
        *error = out.error();
    return ok;
}

} // namespace pelmora
