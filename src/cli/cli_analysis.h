#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/result_table.h"
#include "analysis/token_layer.h"
#include "cli_args.h"

#include <vector>

/** What every analysis command starts from: the token layer and the scope it covers. */
struct CliAnalysis {
    pelmora::TokenLayer::Ptr layer;
    pelmora::ResolvedScope scope;
};

/**
 * Reads --speaker-map (warning on stderr about entries for codes that occur nowhere and for
 * documents that are not loaded) and --notes, builds the token layer and resolves --docs,
 * --speakers and --except-speakers. Any error ends the program with status 1 before anything is
 * computed.
 */
CliAnalysis cli_analysis(const CliArgs& args, const pelmora::LineTable::Ptr& table);

/** The scope of the options --<prefix>docs, --<prefix>speakers and --<prefix>except-speakers. */
pelmora::AnalysisScope cli_analysis_scope(const CliArgs& args, const QString& prefix = {});
/** Resolves a scope; an unknown name ends the program with status 1. */
pelmora::ResolvedScope cli_resolve(const pelmora::TokenLayer& layer, const pelmora::AnalysisScope& scope);

/** Writes the tables as CSV to -o or standard output (an empty record between two tables). */
void cli_write_tables(const CliArgs& args, const std::vector<pelmora::ResultTable>& tables);
