#pragma once

#include <QString>

/**
 * `pelmora-cli project FILE.pmr [--full]`: prints the project as JSON on stdout and returns 0,
 * or prints why the file cannot be read on stderr and returns 1.
 */
int run_project_command(const QString& path, bool full);
