// pelmora-cli collocates: the words that keep a term company, inside each speaker's turn.

#include "analysis/collocates.h"
#include "cli_analysis.h"
#include "cli_commands.h"

#include <QElapsedTimer>

#include <climits>
#include <cstdio>

using namespace pelmora;

namespace {

// "L,R"; the range is the core's to judge, so that the window and the command say the same.
void read_span(const CliArgs& a, CollocateOptions* options) {
    // Without --span the left and right widths keep CollocateOptions' defaults.
    if (!a.has(QStringLiteral("span")))
        return;
    const QStringList parts = a.value(QStringLiteral("span")).split(QLatin1Char(','));
    bool left_ok = false;
    bool right_ok = false;
    // Exactly two parts are needed: "5" or "5,5,5" leave both flags false and fail. Spaces around
    // each number are trimmed, so " 3 , 2 " reads as 3 and 2.
    if (parts.size() == 2) {
        options->left = parts[0].trimmed().toInt(&left_ok);
        options->right = parts[1].trimmed().toInt(&right_ok);
    }
    if (!left_ok || !right_ok)
        cli_fail(QStringLiteral("--span takes two whole numbers L,R, such as 5,5"));
}

} // namespace

int run_collocates(const CliArgs& a, const LineTable::Ptr& table) {
    // --term is required and checked before the other options are read.
    if (!a.has(QStringLiteral("term")))
        cli_fail(QStringLiteral("collocates needs --term"));
    CollocateOptions options;
    read_span(a, &options);
    // --across-turns takes no value: its presence alone turns it on.
    options.across_turns = a.has(QStringLiteral("across-turns"));
    options.min_frequency = a.number(QStringLiteral("min"), options.min_frequency, 1, INT_MAX);
    // All options are judged before the term is read and before the analysis is built, so an
    // option error comes first.
    if (const auto error = check_collocate_options(options))
        cli_fail(*error);
    const CliTerm term = cli_term(a);
    const CliAnalysis analysis = cli_analysis(a, table);

    QElapsedTimer timer;
    timer.start();
    auto collocates =
        std::make_shared<const Collocates>(find_collocates(*analysis.layer, term.pattern, analysis.scope, options));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (collocates->error)
        cli_fail(*collocates->error);
    cli_write_tables(a, {collocates_table(analysis.layer, collocates)});
    // Zero hits is not an error: the table is still written, and the note is added on stderr.
    if (collocates->hits == 0)
        cli_note(QStringLiteral("0 hits: the term does not occur in the scope."));
    // rows.size() is a size_t, hence %zu, while the two counts are cast to long long for %lld.
    std::fprintf(stderr, "hits=%lld tokens=%lld rows=%zu seconds=%.3f\n", static_cast<long long>(collocates->hits),
                 static_cast<long long>(collocates->tokens_in_scope), collocates->rows.size(), seconds);
    return 0;
}
