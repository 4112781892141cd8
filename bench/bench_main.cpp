// pelmora-bench: times the work behind the window's commands on a generated corpus.
// Usage: pelmora-bench DIR   (DIR holds the corpus's .txt files)
//        pelmora-bench --long-line [CHARS]      one-line transcript against the same with breaks
//        pelmora-bench --project-memory [LINES] memory of reading a project of empty lines
//        pelmora-bench --analysis-pages DIR     the Keywords and Dispersion pages in the window
//        pelmora-bench --sort-window DIR        the window sorting the concordance of 'the'
//        pelmora-bench --responsiveness DIR     the window searching 'the' after File View
//        pelmora-bench --big-transcript [LINES] one huge transcript: Add File, searches, File View

#include "common/dialogs.h"
#include "common/job_runner.h"
#include "concordance/engine.h"
#include "corpus/ingestion.h"
#include "pages/analyses_tab.h"
#include "pages/dispersion/dispersion_page.h"
#include "pages/dispersion/dispersion_plot_view.h"
#include "pages/keywords/keywords_page.h"
#include "project/project_file.h"
#include "window/clipboard_model.h"
#include "window/main_window.h"
#include "window/model_snapshot.h"
#include "window/results_model.h"
#include "window/sort_bar.h"
#include "window/window_host.h"
#include "window/word_list_model.h"
#include "wordlist/file_view.h"
#include "wordlist/word_count.h"

#include "bench_support.h"

#include <QApplication>
#include <QCborStreamWriter>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace pelmora;

namespace {

// Installs a model in a visible table and sizes its columns, as the result slots do.
double show_model(QTableView& view, QAbstractItemModel* model) {
    QElapsedTimer t;
    t.start();
    QAbstractItemModel* old = view.model();
    view.setModel(model);
    view.resizeColumnsToContents();
    delete old;
    QApplication::processEvents();
    return seconds(t);
}

// Answers the window's dialogs without a person: the file dialog with given paths.
class BenchDialogs : public Dialogs {
public:
    QStringList paths;
    void information(QWidget*, const QString&, const QString& text) override {
        std::printf("  (box: %s)\n", qPrintable(text));
    }
    void help(QWidget*, const QString&) override {}
    bool question(QWidget*, const QString&, const QString&, QMessageBox::StandardButton) override { return true; }
    void about(QWidget*, const QString&, const QString&) override {}
    QStringList open_file_names(QWidget*, const QString&, const QString&) override { return paths; }
    QString open_file_name(QWidget*, const QString&, const QString&) override { return {}; }
    QString save_file_name(QWidget*, const QString&, const QString&) override { return {}; }
};

// The window at its designed size with the corpus loaded, as after Add File.
void show_corpus(Main& window, const LineTable::Ptr& table) {
    window.resize(1390, 838);
    window.show();
    window.workspace->set_corpus(table);
    for (int d = 0; d < table->document_count(); ++d)
        window.form().listview_files_conc->addItem(table->document(d).name());
}

// One very large transcript through the real window, as a user meets it: Add File, a search of
// a word on every line, File View of the whole transcript, then a search of a word thrice on
// every line. Reports how long each took and how long the window froze at most meanwhile.
int big_transcript(qint64 lines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block;
        for (qint64 i = 0; i < lines; ++i) {
            block += "[S" + QByteArray::number(i % 9) + "] the walk today took the long way round the park\n";
            if (block.size() > (1 << 20)) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
    }
    std::printf("transcript of %lld lines, %.1f MB\n", static_cast<long long>(lines), QFileInfo(path).size() / 1e6);
    auto dialogs = std::make_unique<BenchDialogs>();
    dialogs->paths = QStringList{path};
    Main window(std::move(dialogs));
    window.resize(1390, 838);
    window.show();
    GapWatch watch;

    watch.restart();
    window.form().actionAdd_File->trigger();
    double s = watch.until([&] { return window.form().listview_files_conc->count() == 1; });
    report("big transcript: Add File", s, QStringLiteral("longest freeze %1 ms").arg(watch.worst_ms(), 0, 'f', 1));

    auto search = [&](const QString& word) {
        window.form().tabWidget_Concordance->setCurrentWidget(window.form().tab_5);
        window.form().lineEdit->setText(word);
        watch.restart();
        window.form().btn_search_conc->click();
        const double t = watch.until(
            [&] { return window.form().label_n_tkn_found->text().startsWith(QStringLiteral("Token(s) found: <b>")); });
        report(qPrintable(QStringLiteral("big transcript: search '%1'").arg(word)), t,
               QStringLiteral("%1; longest freeze %2 ms")
                   .arg(window.form().label_n_tkn_found->text())
                   .arg(watch.worst_ms(), 0, 'f', 1));
    };
    search(QStringLiteral("today"));

    window.form().tabWidget_Concordance->setCurrentWidget(window.form().tab_7);
    window.form().listview_files_conc->setCurrentRow(0);
    watch.restart();
    window.form().btn_File_View_Show->click();
    s = watch.until([&] { return window.form().label_text_FileView->line_count() > 0; });
    report("big transcript: File View", s, QStringLiteral("longest freeze %1 ms").arg(watch.worst_ms(), 0, 'f', 1));

    search(QStringLiteral("the"));
    return 0;
}

// Runs a concordance search through the real window and records the longest gap between
// timer ticks on the user-interface thread while the job works. With `file_view_first`, the
// largest document is shown in File View before (its text must not slow what follows).
void window_responsiveness(const LineTable::Ptr& table, bool file_view_first = false) {
    Main window;
    show_corpus(window, table);
    if (file_view_first) {
        int largest = 0;
        for (int d = 1; d < table->document_count(); ++d)
            if (table->document(d).text_buffer().size() > table->document(largest).text_buffer().size())
                largest = d;
        QElapsedTimer shown;
        shown.start();
        window.form().tabWidget_Concordance->setCurrentWidget(window.form().tab_7);
        window.form().listview_files_conc->setCurrentRow(largest);
        window.form().btn_File_View_Show->click();
        while (window.form().label_text_FileView->line_count() == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();
        report("window: file view of the largest document", seconds(shown),
               QStringLiteral("%1 lines").arg(window.form().label_text_FileView->line_count()));
        window.form().tabWidget_Concordance->setCurrentWidget(window.form().tab_5);
    }
    window.form().lineEdit->setText(QStringLiteral("the"));
    GapWatch watch;
    window.form().btn_search_conc->click();
    watch.forget_waits(); // the click itself resets the page synchronously
    const double shown = watch.until(
        [&] { return window.form().label_n_tkn_found->text().startsWith(QStringLiteral("Token(s) found: <b>")); });
    report("window: search 'the', click to result shown", shown,
           QStringLiteral("%1; %2").arg(window.form().label_time_taken->text(), watch.worst_text()));
    window.hide();
}

// Sorts the window's concordance of 'the' as the user does, with the sort boxes: first by R1,R2
// while the token layer is built, then back to corpus order, then by R1,R2 and L1 with the layer
// kept. Each line gives the wait from the choice to the sorted rows on screen and the longest
// wait of a 10 ms timer on the user-interface thread meanwhile (the page painting included).
void window_sort(const LineTable::Ptr& table) {
    Main window;
    show_corpus(window, table);
    window.form().lineEdit->setText(QStringLiteral("the"));
    window.form().radio_equals->setChecked(true);
    GapWatch search;
    window.form().btn_search_conc->click();
    const double found = search.until(
        [&] { return window.form().label_n_tkn_found->text().startsWith(QStringLiteral("Token(s) found: <b>")); });
    report("window: search 'the', click to result shown", found, window.form().label_n_tkn_found->text());

    // The same timer in a window that waits for nothing: how long the machine itself keeps the
    // thread waiting (other processes, a shared core), for scale.
    {
        GapWatch idle;
        run_events_for(2000);
        report("window: idle (for scale)", 2.0, idle.worst_text());
    }
    // The same while two threads of another kind burn the cores, as a sort's threads do.
    {
        std::atomic<bool> stop{false};
        std::vector<std::thread> burners;
        for (int i = 0; i < 2; ++i)
            burners.emplace_back([&stop] {
                volatile std::uint64_t x = 0;
                while (!stop)
                    x = x + 1;
            });
        GapWatch busy;
        run_events_for(2000);
        stop = true;
        for (auto& b : burners)
            b.join();
        report("window: idle, two threads busy (for scale)", 2.0, busy.worst_text());
    }

    const long rss_before = rss_kb("VmRSS:");
    struct Step {
        const char* what;
        std::vector<KwicKey> keys;
    };
    const Step steps[] = {{"window: sort by R1,R2 (token layer built)", {KwicKey::R1, KwicKey::R2}},
                          {"window: back to corpus order", {}},
                          {"window: sort by R1,R2 (layer kept)", {KwicKey::R1, KwicKey::R2}},
                          {"window: sort by L1 (layer kept)", {KwicKey::L1}}};
    for (const Step& step : steps) {
        GapWatch gaps;
        // The choice's own work on the user-interface thread counts as waiting too.
        window.sort_bar->choose_keys(step.keys);
        // The table paints its new first rows; the timer keeps measuring meanwhile.
        const double sorted = gaps.until([&] { return !window.sort_runner->busy(); }, 200);
        report(step.what, sorted, QStringLiteral("%1; %2").arg(window.sort_bar->status(), gaps.worst_text()));
    }
    const auto* model = qobject_cast<ResultsModel*>(window.form().table_results_concordance->model());
    const int rows = model ? model->rowCount() : 0;
    std::printf("resident memory since the search: %.1f MB (token layer and kept order; %d rows)\n",
                (rss_kb("VmRSS:") - rss_before) / 1024.0, rows);
    window.hide();
}

// A transcript of about `bytes` characters in turns of 5 to 40 words, most opened by a code.
QStringList turns_of(qint64 bytes) {
    static const char* const words[] = {"the", "of",  "and", "to", "a",    "in",   "that",  "is",    "it",   "you",
                                        "was", "for", "on",  "be", "walk", "said", "école", "naïve", "time", "people"};
    QStringList turns;
    quint32 seed = 1;
    auto next = [&seed](quint32 n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    qint64 size = 0;
    while (size < bytes) {
        QString turn;
        if (next(20) != 0)
            turn = QStringLiteral("[S%1] ").arg(next(12) + 1, 2, 10, QLatin1Char('0'));
        const quint32 n = 5 + next(36);
        for (quint32 w = 0; w < n; ++w) {
            if (w > 0)
                turn += QLatin1Char(' ');
            turn += QString::fromUtf8(words[next(sizeof words / sizeof *words)]);
        }
        size += turn.size() + 1;
        turns.append(turn);
    }
    return turns;
}

double best_of_three(const LineTable::Ptr& table, const QString& pattern, const Scope& scope, int* rows) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const ConcordanceOutcome out = run_concordance(table, pattern, scope);
        best = std::min(best, out.seconds);
        *rows = out.result->row_count();
    }
    return best;
}

// The concordance must cost the same per character whether a transcript has line breaks or not.
int long_line(qint64 bytes) {
    const QStringList turns = turns_of(bytes);
    const QString lines = turns.join(QLatin1Char('\n'));
    const QString one = turns.join(QLatin1Char(' '));
    auto table_of = [](const QString& text) {
        return LineTable::empty()->with_document(
            build_document(QStringLiteral("doc"), split_file_lines(text), CodePattern::File));
    };
    const LineTable::Ptr with_breaks = table_of(lines);
    const LineTable::Ptr one_line = table_of(one);
    struct Search {
        const char* name;
        QString pattern;
        Scope scope;
    };
    const std::vector<Search> searches{
        {"'the'", QStringLiteral("\\bthe\\b"), Scope::all()},
        {"'école'", QStringLiteral("\\bécole\\b"), Scope::all()},
        // The one line holds every code, so all of it is in this scope, and only its S03 rows are kept.
        {"'the', speaker S03", QStringLiteral("\\bthe\\b"), Scope::of_speakers({QStringLiteral("S03")})},
    };
    std::printf("concordance of a %.1f MB transcript: %d lines, then the same text as one line\n", one.size() / 1e6,
                with_breaks->row_count());
    for (const Search& s : searches) {
        int rows_lines = 0, rows_one = 0;
        const double t_lines = best_of_three(with_breaks, s.pattern, s.scope, &rows_lines);
        const double t_one = best_of_three(one_line, s.pattern, s.scope, &rows_one);
        std::printf("  %s lines %7.3f s (%d rows)   one line %7.3f s (%d rows)   ratio %.2f\n",
                    QStringLiteral("%1").arg(QString::fromUtf8(s.name), -20).toUtf8().constData(), t_lines, rows_lines,
                    t_one, rows_one, t_one / t_lines);
    }
    return 0;
}

// Reading a project of many empty lines: its memory must stay near the file's size plus the line
// table that it builds. The file is written piece by piece, so that writing costs no memory.
int project_memory(qint64 lines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty-lines.pmr"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QCborStreamWriter w(&file);
        w.append(QCborKnownTags::Signature);
        w.startMap(1);
        w.append(QLatin1String("combined_files_lines"));
        w.startArray(1);
        w.startArray(4);
        w.append(QLatin1String("doc"));
        w.startArray(0);
        w.endArray();
        w.startArray(static_cast<quint64>(lines));
        for (qint64 i = 0; i < lines; ++i)
            w.append(QLatin1String(""));
        w.endArray();
        w.startArray(static_cast<quint64>(lines));
        for (qint64 i = 0; i < lines; ++i)
            w.appendNull();
        w.endArray();
        w.endArray();
        w.endArray();
        w.endMap();
    }
    const double file_mb = QFileInfo(path).size() / 1048576.0;
    const long before = rss_kb("VmHWM:");
    QElapsedTimer t;
    t.start();
    ProjectRecord record;
    QString error;
    const bool ok = read_project(path, &record, &error);
    const double peak_mb = (rss_kb("VmHWM:") - before) / 1024.0;
    // Per line the table keeps its start, end, speaker offset and speaker: four 32-bit numbers.
    const double table_mb = lines * 16 / 1048576.0;
    std::printf("project of %lld empty lines, %.1f MB: read in %.2f s, %s; peak memory %.0f MB = %.2f x the file "
                "+ the %.0f MB line table\n",
                static_cast<long long>(lines), file_mb, seconds(t),
                ok ? qPrintable(QStringLiteral("%1 rows").arg(record.combined_files_lines->row_count()))
                   : qPrintable(error),
                peak_mb, (peak_mb - table_mb) / file_mb, table_mb);
    return ok ? 0 : 1;
}

/** Runs `step` (a click that starts a page's job), then waits for `done`; reports the time and the longest UI stall. */
template <typename Done> void time_page_job(const char* what, const std::function<void()>& step, Done done) {
    GapWatch watch;
    step();
    watch.forget_waits(); // the click itself is not the job
    const double shown = watch.until(done);
    report(what, shown, watch.worst_text());
}

// The Keywords and Dispersion pages as the user meets them: token layer, keywords of one speaker
// against the rest, the dispersion of "the" by document and the painting of its plot.
int analysis_pages(const LineTable::Ptr& table) {
    Main window;
    show_corpus(window, table);
    window.form().tabWidget_Concordance->setCurrentWidget(window.analyses_tab);
    QTabWidget* pages = window.analyses_tab->pages();

    auto* keywords = window.analyses_tab->findChild<KeywordsPage*>();
    auto* speakers = keywords->findChild<QWidget*>(QStringLiteral("scope_target"))
                         ->findChild<QListWidget*>(QStringLiteral("list_speakers"));
    time_page_job(
        "window: token layer for the scope lists", [&] { pages->setCurrentWidget(keywords); },
        [&] { return speakers->count() > 0; });
    speakers->item(0)->setCheckState(Qt::Checked);
    auto* keywords_status = keywords->findChild<QLabel*>(QStringLiteral("label_keywords_status"));
    time_page_job(
        "window: keywords of one speaker, click to table",
        [&] { keywords->findChild<QPushButton*>(QStringLiteral("btn_find_keywords"))->click(); },
        [&] { return keywords_status->text().contains(QStringLiteral(" keywords (")); });
    std::printf("    %s\n", qPrintable(keywords_status->text()));

    auto* dispersion = window.analyses_tab->findChild<DispersionPage*>();
    pages->setCurrentWidget(dispersion);
    QApplication::processEvents();
    dispersion->findChild<QLineEdit*>(QStringLiteral("line_term"))->setText(QStringLiteral("the"));
    auto* plot = dispersion->findChild<DispersionPlotView*>(QStringLiteral("plot_dispersion"));
    time_page_job(
        "window: dispersion of 'the', click to plot",
        [&] { dispersion->findChild<QPushButton*>(QStringLiteral("btn_show_dispersion"))->click(); },
        [&] { return plot->plot() != nullptr; });
    std::printf("    %s\n",
                qPrintable(dispersion->findChild<QLabel*>(QStringLiteral("label_dispersion_status"))->text()));

    QElapsedTimer t;
    double in_view = 0;
    for (int i = 0; i < 5; ++i) {
        t.start();
        plot->repaint();
        in_view += seconds(t);
    }
    report("window: dispersion plot repainted in view", in_view / 5,
           QStringLiteral("%1 rows, %2 ticks, visible %3x%4 px")
               .arg(plot->plot()->dispersion().parts.size())
               .arg(plot->plot()->dispersion().hits.size())
               .arg(plot->visibleRegion().boundingRect().width())
               .arg(plot->visibleRegion().boundingRect().height()));
    double drawn = 0;
    QImage picture;
    for (int i = 0; i < 5; ++i) {
        t.start();
        picture = dispersion_picture(*plot->plot(), 1.0);
        drawn += seconds(t);
    }
    report("window: dispersion plot drawn (in the job)", drawn / 5,
           QStringLiteral("%1x%2 px").arg(picture.width()).arg(picture.height()));
    window.hide();
    return 0;
}

// The transcripts of a corpus folder, in name order.
QStringList corpus_paths(const char* dir) {
    QStringList paths;
    for (const QFileInfo& fi :
         QDir(QString::fromLocal8Bit(dir)).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        paths.append(fi.filePath());
    return paths;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString mode = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--long-line"))
        return long_line(argc >= 3 ? QByteArray(argv[2]).toLongLong() : 8000000);
    if (mode == QLatin1String("--responsiveness") && argc >= 3) {
        window_responsiveness(load_files(LineTable::empty(), {}, corpus_paths(argv[2])).table, true);
        return 0;
    }
    if (mode == QLatin1String("--analysis-pages") && argc >= 3)
        return analysis_pages(load_files(LineTable::empty(), {}, corpus_paths(argv[2])).table);
    if (mode == QLatin1String("--sort-window") && argc >= 3) {
        QElapsedTimer t;
        t.start();
        const LoadOutcome loaded = load_files(LineTable::empty(), {}, corpus_paths(argv[2]));
        report("load: files through ingestion", seconds(t), QStringLiteral("%1 rows").arg(loaded.table->row_count()));
        window_sort(loaded.table);
        return 0;
    }
    if (mode == QLatin1String("--big-transcript"))
        return big_transcript(argc >= 3 ? QByteArray(argv[2]).toLongLong() : 3000000);
    if (mode == QLatin1String("--project-memory"))
        return project_memory(argc >= 3 ? QByteArray(argv[2]).toLongLong() : 50000000);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: pelmora-bench DIR | --responsiveness DIR | --analysis-pages DIR | --sort-window DIR "
                     "| --big-transcript [LINES] | --long-line [CHARS] | --project-memory [LINES]\n");
        return 2;
    }
    const QStringList paths = corpus_paths(argv[1]);

    // Loading.
    const long rss_before = rss_kb("VmRSS:");
    QElapsedTimer t;
    t.start();
    const LoadOutcome loaded = load_files(LineTable::empty(), {}, paths);
    report("load: files through ingestion", seconds(t),
           QStringLiteral("%1 rows, table resident %2 MB, peak %3 MB")
               .arg(loaded.table->row_count())
               .arg((rss_kb("VmRSS:") - rss_before) / 1024)
               .arg(rss_kb("VmHWM:") / 1024));
    const LineTable::Ptr table = loaded.table;

    QTableView view;
    view.resize(1100, 600);
    view.show();

    // Concordance searches: the job, then showing the result.
    struct Search {
        const char* name;
        QString pattern;
        Scope scope;
    };
    QStringList twenty;
    for (int d = 0; d < std::min(20, table->document_count()); ++d)
        twenty.append(table->document(d).name());
    const std::vector<Search> searches{
        {"concordance: frequent word 'the', all", QStringLiteral("\\bthe\\b"), Scope::all()},
        {"concordance: rare word 'naïve', all", QStringLiteral("\\bnaïve\\b"), Scope::all()},
        {"concordance: anywhere 'ing', all", QStringLiteral("\\b\\w*ing\\w*\\b"), Scope::all()},
        {"concordance: 'the', speaker S03", QStringLiteral("\\bthe\\b"), Scope::of_speakers({QStringLiteral("S03")})},
        {"concordance: 'the', merge of 20 documents", QStringLiteral("\\bthe\\b"), Scope::of_files(twenty)},
    };
    std::shared_ptr<const Concordance> frequent;
    for (const Search& s : searches) {
        const ConcordanceOutcome out = run_concordance(table, s.pattern, s.scope);
        auto* model = new ResultsModel(out.result);
        const double show = show_model(view, model);
        report(s.name, out.seconds,
               QStringLiteral("%1 rows; showing %2 s; %3 MB per million rows")
                   .arg(out.result->row_count())
                   .arg(show, 0, 'f', 3)
                   .arg((sizeof(Hit) + 1) * 1e6 / (1 << 20), 0, 'f', 1));
        if (!frequent)
            frequent = out.result;
    }

    // A million-row result for the clipboard and the exports.
    const ConcordanceOutcome big = run_concordance(table, QStringLiteral("\\b(the|of|and|to)\\b"), Scope::all());
    auto* results = new ResultsModel(big.result);
    show_model(view, results);
    t.restart();
    results->set_all_checked(true);
    report("check all", seconds(t), QStringLiteral("%1 rows").arg(results->rowCount()));

    QTemporaryDir dir;
    {
        t.restart();
        const QString path = dir.filePath(QStringLiteral("all.csv"));
        const bool ok = export_csv(snapshot_of(results), path, {false, false});
        report("export: full concordance to CSV", seconds(t),
               QStringLiteral("%1 rows, %2 MB, outcome %3")
                   .arg(results->rowCount())
                   .arg(QFileInfo(path).size() / (1 << 20))
                   .arg(ok ? 1 : 0));
    }
    {
        t.restart();
        ClipboardModel clipboard;
        ClipboardModel rows(checked_rows_batch(std::make_shared<const TableSnapshot>(snapshot_of(results))));
        clipboard.append_from(rows);
        report("clipboard: transfer of checked rows", seconds(t), QStringLiteral("%1 rows").arg(clipboard.rowCount()));
    }

    // Word list and file view.
    t.restart();
    auto list = std::make_shared<const WordList>(count_words(*table, Scope::all(), false));
    report("word list: all documents", seconds(t),
           QStringLiteral("%1 distinct, %2 words").arg(list->distinct()).arg(list->total));
    {
        QListWidget left;
        left.setUniformItemSizes(true);
        left.show();
        QElapsedTimer s;
        s.start();
        QStringList words;
        words.reserve(list->distinct());
        for (const auto& e : list->entries)
            words.append(e.first);
        left.addItems(words);
        const double model = show_model(view, new WordListModel(list));
        QApplication::processEvents();
        report("word list: showing (model, columns, left list)", seconds(s),
               QStringLiteral("model part %1 s").arg(model, 0, 'f', 3));
    }
    int largest = 0;
    for (int d = 0; d < table->document_count(); ++d)
        if (table->document(d).line_count() > table->document(largest).line_count())
            largest = d;
    t.restart();
    const FileViewFigures figures = file_view_figures(*table, table->document(largest).name());
    report("file view: largest document", seconds(t),
           QStringLiteral("%1 lines, %2 words").arg(figures.lines).arg(figures.words));

    // Project save and open with a 10,000-row clipboard.
    {
        ProjectRecord record;
        record.combined_files_lines = table;
        for (int d = 0; d < table->document_count(); ++d)
            record.listview_files_conc.append(table->document(d).name());
        record.listview_speaker_code = table->speaker_codes();
        std::vector<QStringList> rows;
        for (int r = 0; r < 10000; ++r) {
            QStringList row;
            for (int c = 0; c < 6; ++c)
                row.append(big.result->cell_text(r, c));
            rows.push_back(row);
        }
        record.table_results_to_export_model = rows;
        const QString path = dir.filePath(QStringLiteral("p.pmr"));
        t.restart();
        const bool saved = write_project(record, path);
        report("project: save", seconds(t),
               saved ? QStringLiteral("%1 MB").arg(QFileInfo(path).size() / 1048576.0, 0, 'f', 1)
                     : QStringLiteral("FAILED"));
        qint64 corpus_bytes = 0;
        for (const QString& p : paths)
            corpus_bytes += QFileInfo(p).size();
        ProjectRecord back;
        QString error;
        t.restart();
        const bool opened = read_project(path, &back, &error);
        report("project: open (read and check)", seconds(t),
               opened ? QStringLiteral("file is %1 x the corpus")
                            .arg(double(QFileInfo(path).size()) / corpus_bytes, 0, 'f', 3)
                      : error);
    }

    window_responsiveness(table);
    report("peak resident memory of the run", 0, QStringLiteral("%1 MB").arg(rss_kb("VmHWM:") / 1024));
    return 0;
}
