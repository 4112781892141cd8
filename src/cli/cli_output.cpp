/*
 * Opens the command's output when constructed and finishes it in commit(); either failure ends the
 * program through cli_fail, naming the path, or "to standard output" for an empty path or "-".
 */
#include "cli_output.h"

#include "cli_args.h"

namespace {

QString output_path(const QString& path) {
    return path.isEmpty() ? QStringLiteral("-") : path;
}

} // namespace

CliOutput::CliOutput(const QString& path)
    : shown_(output_path(path) == QLatin1String("-") ? QStringLiteral("to standard output") : path),
      file_(output_path(path)) {
    if (!file_.ok())
        cli_fail(QStringLiteral("Could not write %1: %2").arg(shown_, file_.error()));
}

void CliOutput::commit() {
    if (!file_.commit())
        cli_fail(QStringLiteral("Could not write %1: %2").arg(shown_, file_.error()));
}
