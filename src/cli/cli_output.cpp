#include "cli_output.h"

#include "cli_args.h"

#include <QFileInfo>

#include <cstdio>

CliOutput::CliOutput(const QString& path) : path_(path == QLatin1String("-") ? QString() : path) {
    bool opened;
    if (path_.isEmpty()) {
        opened = direct_.open(stdout, QIODevice::WriteOnly);
    } else if (const QFileInfo info(path_); info.exists() && !info.isFile() && !info.isDir()) {
        direct_.setFileName(path_);
        opened = direct_.open(QIODevice::WriteOnly);
    } else {
        atomic_ = true;
        file_.setFileName(path_);
        opened = file_.open(QIODevice::WriteOnly);
    }
    if (!opened)
        cli_fail(QStringLiteral("Could not write %1: %2")
                     .arg(path_.isEmpty() ? QStringLiteral("to standard output") : path_, device()->errorString()));
}

QIODevice* CliOutput::device() {
    return atomic_ ? static_cast<QIODevice*>(&file_) : &direct_;
}

void CliOutput::commit() {
    if (atomic_) {
        // QSaveFile misses a failure of the last buffered write when it closes, so flush first.
        if (!file_.flush() || file_.error() != QFileDevice::NoError) {
            const QString reason = file_.errorString();
            file_.cancelWriting();
            file_.commit();
            cli_fail(QStringLiteral("Could not write %1: %2").arg(path_, reason));
        }
        if (!file_.commit())
            cli_fail(QStringLiteral("Could not write %1: %2").arg(path_, file_.errorString()));
        return;
    }
    // A closed pipe or a full device behind the output is a failure too.
    const bool ok = direct_.flush() && (!path_.isEmpty() || (std::fflush(stdout) == 0 && !std::ferror(stdout)));
    if (!ok || direct_.error() != QFileDevice::NoError)
        cli_fail(QStringLiteral("Could not write %1: %2")
                     .arg(path_.isEmpty() ? QStringLiteral("to standard output") : path_, direct_.errorString()));
}
