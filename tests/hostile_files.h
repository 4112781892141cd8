#pragma once

// Files that a user can pick by mistake and that must never be read: made on demand in a folder.

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace test_helpers {

/** Bytes of a file that is larger than any transcript that is read, without taking disk space. */
constexpr qint64 kOverLimitBytes = (qint64(11) << 30) / 10; // 1.1 GiB

/**
 * Makes, in `dir`, one of: "folder", "fifo", "zero" (a link to /dev/zero), "urandom" (a link to
 * /dev/urandom), "sparse" (a file of kOverLimitBytes with nothing written) or "missing" (nothing
 * at all). Returns its path.
 */
inline QString make_hostile_file(const QString& dir, const QString& kind) {
    const QString path = QDir(dir).filePath(kind + QStringLiteral(".txt"));
    const QByteArray native = QFile::encodeName(path);
    bool made = true;
    if (kind == QLatin1String("folder"))
        made = QDir(dir).mkdir(kind + QStringLiteral(".txt"));
    else if (kind == QLatin1String("fifo"))
        made = ::mkfifo(native.constData(), 0600) == 0;
    else if (kind == QLatin1String("zero"))
        made = ::symlink("/dev/zero", native.constData()) == 0;
    else if (kind == QLatin1String("urandom"))
        made = ::symlink("/dev/urandom", native.constData()) == 0;
    else if (kind == QLatin1String("sparse")) {
        QFile file(path);
        made = file.open(QIODevice::WriteOnly) && file.resize(kOverLimitBytes);
    }
    if (!made)
        qFatal("cannot make the hostile file %s", native.constData());
    return path;
}

} // namespace test_helpers
