// The window's own computations: the line table, the concordance, the word list, the file view.

#include "app/cli_commands.h"
#include "app/cli_output.h"
#include "concordance/engine.h"
#include "corpus/line_table_json.h"
#include "corpus/merge_label.h"
#include "export/csv.h"
#include "wordlist/file_view.h"
#include "wordlist/word_count.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace pelmora;

// Writes either the row count alone (with count) or the whole table as JSON lines to the
// destination named by the o option.
int run_lines(const CliArgs& a, const LineTable::Ptr& table) {
    CliOutput output(a.value(QStringLiteral("o")));
    if (a.has(QStringLiteral("count")))
        output.device()->write(QByteArray::number(table->row_count()) + '\n');
    else
        write_json_lines(*table, output.device());
    output.commit();
    return 0;
}

int run_concordance(const CliArgs& a, const LineTable::Ptr& table) {
    if (!a.has(QStringLiteral("term")))
        cli_fail(QStringLiteral("concordance needs --term"));
    const CliTerm term = cli_term(a);
    // A failed run stops with its own message before any output is opened.
    const ConcordanceOutcome outcome = pelmora::run_concordance(table, term.pattern, cli_scope(a, *table));
    if (outcome.error)
        cli_fail(*outcome.error);
    CliOutput output(a.value(QStringLiteral("o")));
    write_snapshot(concordance_snapshot(outcome.result), output.device(), {false, false});
    output.commit();
    // Count and time go to stderr, so the output holds only the table.
    std::fprintf(stderr, "count=%d seconds=%.3f\n", outcome.result->row_count(), outcome.seconds);
    return 0;
}

int run_wordlist(const CliArgs& a, const LineTable::Ptr& table) {
    const Scope scope = cli_scope(a, *table);
    QElapsedTimer timer;
    timer.start();
    // Only the counting is timed; writing the snapshot lies outside the reported seconds.
    auto list = std::make_shared<const WordList>(count_words(*table, scope, a.has(QStringLiteral("freq"))));
    const double seconds = timer.nsecsElapsed() / 1e9;
    CliOutput output(a.value(QStringLiteral("o")));
    write_snapshot(word_list_snapshot(list), output.device(), {true, false});
    output.commit();
    // total is cast to long long to match %lld whatever its own integer type.
    std::fprintf(stderr, "distinct=%d total=%lld seconds=%.3f\n", list->distinct(), static_cast<long long>(list->total),
                 seconds);
    return 0;
}

int run_fileview(const CliArgs& a, const LineTable::Ptr& table) {
    const QString doc = a.value(QStringLiteral("doc"));
    if (!a.has(QStringLiteral("doc")))
        cli_fail(QStringLiteral("fileview needs --doc"));
    // A negative index means no loaded document has that name.
    if (table->find_document(doc) < 0)
        cli_fail(QStringLiteral("No document named %1 is loaded.").arg(doc));
    FileViewFigures f = file_view_figures(*table, doc);
    // Sorting by code point makes the speakers line independent of the order file_view_figures
    // collected them in.
    std::sort(f.speakers.begin(), f.speakers.end(), code_point_less);
    CliOutput output(a.value(QStringLiteral("o")));
    // The output is three key=value lines for lines, words and speakers, followed by the
    // document's text.
    output.device()->write("lines=" + QByteArray::number(f.lines) + "\nwords=" + QByteArray::number(f.words) +
                           "\nspeakers=" + printed_list(f.speakers).toUtf8() + '\n' + f.text.toUtf8() + '\n');
    output.commit();
    return 0;
}
