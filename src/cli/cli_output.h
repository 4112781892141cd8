#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

/**
 * Where a command writes: standard output ("-" or no -o), or a file that is replaced atomically,
 * so that an existing file stays intact unless the whole output was written. A device or pipe
 * given with -o (/dev/null, a FIFO) is written in place: it cannot be replaced by a file.
 */
class CliOutput {
public:
    explicit CliOutput(const QString& path);
    QIODevice* device();
    /** Finishes the output; on any failed write prints why and exits with status 1. */
    void commit();

private:
    QString path_;
    bool atomic_ = false;
    QFile direct_;
    QSaveFile file_;
};
