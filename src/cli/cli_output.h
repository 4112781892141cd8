#pragma once

#include "export/output_file.h"

#include <QString>

/**
 * Where a command writes: standard output (no -o, or -o -) or a file that replaces an existing
 * one only once the whole output is written (see pelmora::OutputFile). A path that cannot be
 * written ends the program with status 1 before anything is computed into it.
 */
class CliOutput {
public:
    explicit CliOutput(const QString& path);
    QIODevice* device() { return file_.device(); }
    /** Gives up with a reason; commit() then reports it. */
    void fail(const QString& reason) { file_.fail(reason); }
    /** Finishes the output; on any failed or short write prints why and exits with status 1. */
    void commit();

private:
    QString shown_;
    pelmora::OutputFile file_;
};
