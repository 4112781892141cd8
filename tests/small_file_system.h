#pragma once

// A file system that really runs out of room: writes to it are taken in part, with no error,
// and the rest fails with "No space left on device", as on a full disk.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace test_helpers {

/**
 * A tmpfs of 64 KiB mounted on a temporary folder until destroyed, in a mount namespace of the
 * test process's own (its children see it too), filled so that `free_bytes` stay free. Needs
 * the right to mount (root); else why_not() says why and nothing is mounted.
 */
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 free_bytes) {
        // Private, so that nothing mounted here is seen outside this process.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_not_ = QStringLiteral("cannot make a mount namespace (not root?)");
            return;
        }
        const QByteArray where = QFile::encodeName(dir_.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0) {
            why_not_ = QStringLiteral("cannot mount a tmpfs");
            return;
        }
        mounted_ = true;
        struct statvfs fs;
        if (::statvfs(where.constData(), &fs) != 0) {
            why_not_ = QStringLiteral("cannot see the free room of the tmpfs");
            return;
        }
        const qint64 filler = qint64(fs.f_bavail) * qint64(fs.f_frsize) - free_bytes;
        QFile file(path(QStringLiteral("filler")));
        if (filler < 0 || !file.open(QIODevice::WriteOnly) || file.write(QByteArray(filler, 'x')) != filler ||
            !file.flush())
            why_not_ = QStringLiteral("cannot fill the tmpfs");
    }
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    /** Empty when the file system is ready. */
    const QString& why_not() const { return why_not_; }
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    /** The files on it besides the filler. */
    QStringList files() const {
        QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_not_;
};

} // namespace test_helpers
