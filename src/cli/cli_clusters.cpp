// pelmora-cli clusters: the recurring runs of words within speakers' turns.

#include "analysis/clusters.h"
#include "cli_analysis.h"
#include "cli_commands.h"

#include <QElapsedTimer>

#include <climits>
#include <cstdio>

using namespace pelmora;

namespace {

// "A" or "A-B"; the range is the core's to judge, so that the window and the command say the same.
void read_lengths(const CliArgs& a, ClusterOptions* options) {
    // --n has no default: a missing --n ends the command before any option is checked.
    if (!a.has(QStringLiteral("n")))
        cli_fail(QStringLiteral("clusters needs --n, a length or a range of lengths such as 2-4"));
    const QStringList parts = a.value(QStringLiteral("n")).split(QLatin1Char('-'));
    bool first_ok = false;
    // A single number has no second part to read, so last_ok starts true only then: "3" makes
    // shortest and longest both 3.
    bool last_ok = parts.size() == 1;
    if (parts.size() == 1 || parts.size() == 2)
        options->shortest = options->longest = parts[0].trimmed().toInt(&first_ok);
    if (parts.size() == 2)
        options->longest = parts[1].trimmed().toInt(&last_ok);
    // Only the parsing is judged here, so a reversed range such as 4-2 passes on to
    // check_cluster_options.
    if (!first_ok || !last_ok)
        cli_fail(QStringLiteral("--n takes a length or a range of lengths, such as 3 or 2-4"));
}

} // namespace

int run_clusters(const CliArgs& a, const LineTable::Ptr& table) {
    ClusterOptions options;
    read_lengths(a, &options);
    options.word = a.value(QStringLiteral("term"));
    options.min_frequency = a.number(QStringLiteral("min"), options.min_frequency, 1, INT_MAX);
    // The options are checked before cli_analysis, so a bad option ends the command before any
    // work on the corpus.
    if (const auto error = check_cluster_options(options))
        cli_fail(*error);
    const CliAnalysis analysis = cli_analysis(a, table);

    QElapsedTimer timer;
    timer.start();
    // The timer covers find_clusters alone. An error is carried in the result and reported only
    // after timing, and the table is written only when there is none.
    auto clusters = std::make_shared<const Clusters>(find_clusters(*analysis.layer, analysis.scope, options));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (clusters->error)
        cli_fail(*clusters->error);
    cli_write_tables(a, {clusters_table(analysis.layer, clusters)});
    std::fprintf(stderr, "tokens=%lld rows=%d seconds=%.3f\n", static_cast<long long>(clusters->tokens_in_scope),
                 clusters->size(), seconds);
    return 0;
}
