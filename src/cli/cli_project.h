#pragma once

#include <QIODevice>
#include <QString>

/**
 * `pelmora-cli project FILE.pmr [--full]`: writes the project as JSON to `out` and returns 0, or
 * prints why the file cannot be read, or why the output could not be written, on stderr and
 * returns 1. The JSON is streamed, so it may be larger than memory.
 */
int run_project_command(const QString& path, bool full, QIODevice* out);
