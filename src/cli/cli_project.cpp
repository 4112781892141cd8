/*
 * Runs the project command: reads the project record, then writes it as JSON to the given device,
 * with each failure reported on stderr as status 1 and success as 0.
 */
#include "cli_project.h"

#include "project/project_file.h"
#include "project/project_json.h"

#include <QFile>

#include <cstdio>

int run_project_command(const QString& path, bool full, QIODevice* out) {
    pelmora::ProjectRecord record;
    QString error;
    if (!pelmora::read_project(path, &record, &error)) {
        std::fprintf(stderr, "Could not read the project %s: %s\n", path.toLocal8Bit().constData(),
                     error.toLocal8Bit().constData());
        return 1;
    }
    // A write failure is described by the device's own error string, not by the reader's error
    // text.
    if (!pelmora::write_project_json(record, full, out)) {
        std::fprintf(stderr, "Could not write the output: %s\n", out->errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
