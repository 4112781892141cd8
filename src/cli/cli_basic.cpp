// The window's own computations: the line table, the concordance, the word list, the file view.

#include "analysis/kwic_sort.h"
#include "analysis/token_layer.h"
#include "cli_commands.h"
#include "cli_output.h"
#include "concordance/engine.h"
#include "corpus/line_table_json.h"
#include "corpus/merge_label.h"
#include "export/csv.h"
#include "wordlist/file_view.h"
#include "wordlist/word_count.h"

#include <QElapsedTimer>

#include <climits>
#include <cstdio>

using namespace pelmora;

// With --count, only the row count and a newline are written; otherwise one JSON object per row.
// The output is committed after either.
int run_lines(const CliArgs& a, const LineTable::Ptr& table) {
    CliOutput output(a.value(QStringLiteral("o")));
    if (a.has(QStringLiteral("count")))
        output.device()->write(QByteArray::number(table->row_count()) + '\n');
    else
        write_json_lines(*table, output.device());
    output.commit();
    return 0;
}

// --term and --sort are checked before the search, so a bad sort key ends the program before any
// work.
int run_concordance(const CliArgs& a, const LineTable::Ptr& table) {
    if (!a.has(QStringLiteral("term")))
        cli_fail(QStringLiteral("concordance needs --term"));
    QString error;
    const auto keys = parse_kwic_keys(a.value(QStringLiteral("sort")), &error);
    if (!keys)
        cli_fail(error);
    const CliTerm term = cli_term(a);
    // The search runs over cli_scope's documents or speakers; an error from the engine exits with
    // status 1.
    const ConcordanceOutcome outcome = pelmora::run_concordance(table, term.pattern, cli_scope(a, *table));
    if (outcome.error)
        cli_fail(*outcome.error);
    TableSnapshot snapshot = concordance_snapshot(outcome.result);
    // --times adds the Start and End columns, taken from the same search result.
    if (a.has(QStringLiteral("times")))
        snapshot = with_time_columns(snapshot, outcome.result);
    QString sorting;
    // Empty parsed keys leave the rows in the result's order and add no timings to stderr.
    if (!keys->empty()) {
        // The sort reads the words around each match from the token layer; the speaker map plays no part.
        QElapsedTimer timer;
        timer.start();
        const TokenLayer::Ptr layer = TokenLayer::build(table, SpeakerMap());
        const double layer_seconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        // Held by a shared pointer so that the cell function below keeps the order alive for as
        // long as the snapshot lives.
        auto order = std::make_shared<const KwicOrder>(kwic_order(*outcome.result, *layer, *keys));
        if (order->error)
            cli_fail(*order->error);
        sorting = QStringLiteral(" layer_seconds=%1 sort_seconds=%2")
                      .arg(layer_seconds, 0, 'f', 3)
                      .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 3);
        // Output row r shows result row order->rows[r]; with rows {2,0,1}, the first CSV row is
        // the third match.
        snapshot.cell = [cell = snapshot.cell, order](int row, int column) {
            return cell(order->rows[static_cast<std::size_t>(row)], column);
        };
    }
    CliOutput output(a.value(QStringLiteral("o")));
    write_snapshot(snapshot, output.device(), {false, false});
    output.commit();
    // Written only after the output was committed; a sorted run adds the layer and sort timings.
    std::fprintf(stderr, "count=%d seconds=%.3f%s\n", outcome.result->row_count(), outcome.seconds,
                 sorting.toUtf8().constData());
    return 0;
}

int run_wordlist(const CliArgs& a, const LineTable::Ptr& table) {
    const Scope scope = cli_scope(a, *table);
    QElapsedTimer timer;
    // The timer covers only count_words, not writing the CSV.
    timer.start();
    auto list = std::make_shared<const WordList>(count_words(*table, scope, a.has(QStringLiteral("freq"))));
    const double seconds = timer.nsecsElapsed() / 1e9;
    CliOutput output(a.value(QStringLiteral("o")));
    write_snapshot(word_list_snapshot(list), output.device(), {true, false});
    output.commit();
    std::fprintf(stderr, "distinct=%d total=%lld seconds=%.3f\n", list->distinct(), static_cast<long long>(list->total),
                 seconds);
    return 0;
}

int run_fileview(const CliArgs& a, const LineTable::Ptr& table) {
    const QString doc = a.value(QStringLiteral("doc"));
    if (!a.has(QStringLiteral("doc")))
        cli_fail(QStringLiteral("fileview needs --doc"));
    const int index = table->find_document(doc);
    if (index < 0)
        cli_fail(QStringLiteral("No document named %1 is loaded.").arg(doc));
    // --context without --line exits with status 1.
    if (a.has(QStringLiteral("context")) && !a.has(QStringLiteral("line")))
        cli_fail(QStringLiteral("--context goes with --line"));
    if (a.has(QStringLiteral("line"))) {
        // The lines around one line, numbered as a concordance row's Line column numbers them.
        const Document& d = table->document(index);
        // Checked first, because the range 1..0 that --line would get here is empty.
        if (d.line_count() == 0)
            cli_fail(QStringLiteral("The document %1 has no lines.").arg(doc));
        const qint64 line = a.number(QStringLiteral("line"), 1, 1, d.line_count());
        // The qint64 values keep line + context from overflowing when context is near INT_MAX.
        const qint64 context = a.number(QStringLiteral("context"), 0, 0, INT_MAX);
        const int first = static_cast<int>(std::max<qint64>(line - context, 1));
        const int last = static_cast<int>(std::min<qint64>(line + context, d.line_count()));
        CliOutput output(a.value(QStringLiteral("o")));
        for (int n = first; n <= last; ++n)
            output.device()->write(QByteArray::number(n) + '\t' + d.line(n - 1).toUtf8() + '\n');
        output.commit();
        return 0;
    }
    CliOutput output(a.value(QStringLiteral("o")));
    FileViewFigures f = file_view_figures(*table, doc);
    // Sorted by code point so that the speakers line does not depend on the order
    // file_view_figures returns them in.
    std::sort(f.speakers.begin(), f.speakers.end(), code_point_less);
    output.device()->write("lines=" + QByteArray::number(f.lines) + "\nwords=" + QByteArray::number(f.words) +
                           "\nspeakers=" + printed_list(f.speakers).toUtf8() + '\n' + f.text.toUtf8() + '\n');
    output.commit();
    return 0;
}
