// pelmora-cli keywords: what sets a target scope apart from a reference scope.

#include "analysis/keywords.h"
#include "cli_analysis.h"
#include "cli_commands.h"

#include <QElapsedTimer>

#include <climits>
#include <cstdio>

using namespace pelmora;

int run_keywords(const CliArgs& a, const LineTable::Ptr& table) {
    // --min defaults to 3 and is bounded by 1 and INT_MAX.
    const int min = a.number(QStringLiteral("min"), 3, 1, INT_MAX);
    // Any one of the three ref- options makes a reference. With none, reference stays empty and
    // find_keywords gets no reference scope.
    const bool has_reference = a.has(QStringLiteral("ref-docs")) || a.has(QStringLiteral("ref-speakers")) ||
                               a.has(QStringLiteral("ref-except-speakers"));
    // The ref- scope is parsed even when no ref- option is given, but it is resolved only when one
    // is.
    const AnalysisScope reference_scope = cli_analysis_scope(a, QStringLiteral("ref-"));
    const CliAnalysis analysis = cli_analysis(a, table);
    std::optional<ResolvedScope> reference;
    if (has_reference)
        reference = cli_resolve(*analysis.layer, reference_scope);

    QElapsedTimer timer;
    timer.start();
    auto keywords = std::make_shared<const Keywords>(find_keywords(*analysis.layer, analysis.scope, reference, min));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (keywords->error)
        cli_fail(*keywords->error);
    // Overlapping scopes are only noted on stderr, never an error.
    if (const auto note = keywords_overlap_note(*keywords))
        cli_note(*note);
    cli_write_tables(a, {keywords_table(analysis.layer, keywords)});
    std::fprintf(stderr, "keywords=%zu target=%lld reference=%lld seconds=%.3f\n", keywords->rows.size(),
                 static_cast<long long>(keywords->target_tokens), static_cast<long long>(keywords->reference_tokens),
                 seconds);
    return 0;
}
