// pelmora-cli speakers: how much each speaker talks, or how often each says a term.

#include "analysis/speaker_profile.h"
#include "analysis/term_by_speaker.h"
#include "analysis/term_hits.h"
#include "cli_analysis.h"
#include "cli_commands.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace pelmora;

// Builds one table, either term hits per speaker when --term is given or a speaker profile
// otherwise, writes it, then prints its row count, column totals and timing on stderr.
int run_speakers(const CliArgs& a, const LineTable::Ptr& table) {
    const bool with_term = a.has(QStringLiteral("term"));
    // --multi and --match only shape the term, so giving them without --term is refused before any
    // analysis runs.
    if (!with_term && (a.has(QStringLiteral("multi")) || a.has(QStringLiteral("match"))))
        cli_fail(QStringLiteral("--multi and --match go with --term"));
    const bool by_document = a.has(QStringLiteral("by-document"));
    // The term is read first: its help note and word-mode switch come before any work.
    const std::optional<CliTerm> term = with_term ? std::optional<CliTerm>(cli_term(a)) : std::nullopt;
    const CliAnalysis analysis = cli_analysis(a, table);

    // The timer covers only the computation; writing the tables is not counted in the printed
    // seconds.
    QElapsedTimer timer;
    timer.start();
    std::optional<ResultTable> result;
    if (term) {
        const TermHits hits = find_term_hits(*analysis.layer, term->pattern, analysis.scope);
        // An invalid term pattern stops the program here, before any table is built.
        if (hits.error)
            cli_fail(*hits.error);
        result = term_by_speaker(analysis.layer, analysis.scope, hits.hits, by_document);
    } else {
        result = speaker_profile(analysis.layer, analysis.scope, by_document);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    cli_write_tables(a, {*result});
    // Sums a column found by its caption and truncates the sum to an integer for the %lld fields.
    auto total = [&](const char* caption) {
        return static_cast<long long>(column_total(*result, QLatin1String(caption)));
    };
    if (term)
        std::fprintf(stderr, "rows=%d hits=%lld tokens=%lld seconds=%.3f\n", result->rows, total("Hits"),
                     total("Tokens"), seconds);
    else
        std::fprintf(stderr, "rows=%d tokens=%lld seconds=%.3f\n", result->rows, total("Tokens"), seconds);
    return 0;
}
