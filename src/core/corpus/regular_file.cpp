/*
 * Reads files by their encoded path through POSIX calls, refusing anything but a regular file
 * within a size limit. open_checked stats the path, opens it non-blocking and checks it again with
 * fstat. read_regular_file then reads the whole file into memory. open_regular_file instead hands
 * the descriptor to a FileStream, which serves QIODevice reads from a window filled by pread.
 * same_file compares device and inode.
 */
#include "corpus/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {

namespace {

// Owns one descriptor and closes it on destruction unless it is negative; copying is deleted so it
// is closed only once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// stat and fstat follow symbolic links, so a link counts as whatever it points to.
FileRead kind(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return FileRead::Folder;
    return S_ISREG(st.st_mode) ? FileRead::Done : FileRead::NotRegular;
}

// Reads errno, so it must run straight after the failing system call; only Failed carries a
// message.
FileBytes failed(FileRead status, qint64 size = 0) {
    FileBytes out;
    out.status = status;
    out.size = size;
    if (status == FileRead::Failed)
        out.error = qt_error_string(errno);
    return out;
}

// Refuses what is not a regular file before opening it (opening a FIFO waits for a writer), and
// looks again once it is open, in case the name now stands for something else. Non-blocking.
FileBytes open_checked(const QByteArray& native, qint64 limit, int* fd, struct stat* st) {
    *fd = -1;
    if (::stat(native.constData(), st) != 0)
        return failed(FileRead::Failed);
    if (kind(*st) != FileRead::Done)
        return failed(kind(*st));
    if (st->st_size > limit)
        return failed(FileRead::TooLarge, st->st_size);
    *fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // If fstat fails, the descriptor is already open; the caller's Descriptor closes it.
    if (*fd < 0 || ::fstat(*fd, st) != 0)
        return failed(FileRead::Failed);
    if (kind(*st) != FileRead::Done)
        return failed(kind(*st));
    if (st->st_size > limit)
        return failed(FileRead::TooLarge, st->st_size);
    FileBytes out;
    out.status = FileRead::Done;
    out.size = st->st_size;
    return out;
}

} // namespace

FileBytes read_regular_file(const QString& path, qint64 limit, const QByteArray& start, const CancelFlag* cancel) {
    struct stat st;
    int raw_fd;
    // Wrapping raw_fd at once makes every return below close it, failures after open included.
    const FileBytes opened = open_checked(QFile::encodeName(path), limit, &raw_fd, &st);
    const Descriptor fd(raw_fd);
    if (opened.status != FileRead::Done)
        return opened;

    constexpr qint64 kPiece = qint64(8) << 20;
    FileBytes out;
    QByteArray& bytes = out.bytes;
    // One byte more than the size said, to see the end without growing.
    bytes.resize(static_cast<int>(std::min<qint64>(std::max<qint64>(st.st_size, start.size()), limit) + 1));
    qint64 done = 0;
    bool start_seen = start.isEmpty();
    for (;;) {
        if (cancelled(cancel))
            return failed(FileRead::Cancelled);
        if (done == bytes.size()) {
            // A full buffer of limit + 1 bytes proves the file exceeds the limit.
            if (done > limit)
                return failed(FileRead::TooLarge, done);
            bytes.resize(static_cast<int>(std::min(done * 2, limit + 1)));
        }
        // The expected start is read first, and alone.
        const qint64 want = done < start.size() ? start.size() - done : std::min(bytes.size() - done, kPiece);
        const ssize_t got = ::read(fd.get(), bytes.data() + done, static_cast<std::size_t>(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(FileRead::Failed);
        done += got;
        // A file shorter than the start, or not beginning with it, is WrongStart.
        if (!start_seen && (done >= start.size() || got == 0)) {
            if (done < start.size() || !bytes.startsWith(start))
                return failed(FileRead::WrongStart);
            start_seen = true;
        }
        if (got == 0)
            break;
    }
    bytes.resize(static_cast<int>(done));
    out.status = FileRead::Done;
    out.size = done;
    return out;
}

// Unbuffered leaves buffering to buffer_; the stream owns fd and closes it in its destructor.
FileStream::FileStream(int fd, qint64 size) : fd_(fd), size_(size) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

FileStream::~FileStream() {
    ::close(fd_);
}

// Positions past the size are refused; at_ is the offset the next pread uses.
bool FileStream::seek(qint64 pos) {
    if (pos < 0 || pos > size_ || !QIODevice::seek(pos))
        return false;
    at_ = pos;
    return true;
}

qint64 FileStream::readData(char* data, qint64 max) {
    constexpr qint64 kPiece = qint64(4) << 20;
    qint64 done = 0;
    while (done < max && at_ < size_) {
        // Refills when at_ falls outside the window [start_, start_ + buffer size), reading up to
        // 4 MiB from at_.
        if (at_ < start_ || at_ >= start_ + buffer_.size()) {
            buffer_.resize(static_cast<int>(std::min(kPiece, size_ - at_)));
            ssize_t got;
            do
                got = ::pread(fd_, buffer_.data(), static_cast<std::size_t>(buffer_.size()), at_);
            while (got < 0 && errno == EINTR);
            buffer_.resize(static_cast<int>(std::max<ssize_t>(got, 0)));
            start_ = at_;
            if (got <= 0) {
                // The file shrank, or the system refused.
                setErrorString(got < 0 ? qt_error_string(errno) : QStringLiteral("The file ended early."));
                // Returns the bytes already copied if any; -1 only when nothing was.
                return done > 0 ? done : -1;
            }
        }
        const qint64 n = std::min(max - done, start_ + buffer_.size() - at_);
        std::memcpy(data + done, buffer_.constData() + (at_ - start_), static_cast<std::size_t>(n));
        done += n;
        at_ += n;
    }
    return done;
}

FileBytes open_regular_file(const QString& path, qint64 limit, std::unique_ptr<FileStream>* stream) {
    struct stat st;
    int fd;
    FileBytes opened = open_checked(QFile::encodeName(path), limit, &fd, &st);
    if (opened.status != FileRead::Done) {
        // On failure the Descriptor closes whatever open_checked opened; on success the stream
        // takes ownership.
        const Descriptor closed(fd);
        return opened;
    }
    *stream = std::make_unique<FileStream>(fd, opened.size);
    return opened;
}

bool same_file(const QString& a, const QString& b) {
    struct stat sa;
    struct stat sb;
    // Both paths must stat; equal device and inode mean one file reached by two names.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace pelmora
