#pragma once

#include "cli_args.h"
#include "corpus/line_table.h"

// The commands of pelmora-cli over a loaded corpus; each returns the exit status.
int run_lines(const CliArgs& args, const pelmora::LineTable::Ptr& table);
int run_concordance(const CliArgs& args, const pelmora::LineTable::Ptr& table);
int run_wordlist(const CliArgs& args, const pelmora::LineTable::Ptr& table);
int run_fileview(const CliArgs& args, const pelmora::LineTable::Ptr& table);
int run_keywords(const CliArgs& args, const pelmora::LineTable::Ptr& table);
/** Draws with fonts when --plot is given: main() must then have made a QGuiApplication. */
int run_dispersion(const CliArgs& args, const pelmora::LineTable::Ptr& table);
int run_speakers(const CliArgs& args, const pelmora::LineTable::Ptr& table);
int run_check(const CliArgs& args, const pelmora::LineTable::Ptr& table);
int run_collocates(const CliArgs& args, const pelmora::LineTable::Ptr& table);
int run_clusters(const CliArgs& args, const pelmora::LineTable::Ptr& table);
/** Loads nothing: converts each file on its own and writes its text. */
int run_import(const CliArgs& args);
