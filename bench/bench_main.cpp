// pelmora-bench: times the work behind the window's commands on a generated corpus.
// Usage: pelmora-bench DIR   (DIR holds the corpus's .txt files)

#include "app/main_window.h"
#include "concordance/engine.h"
#include "concordance/results_model.h"
#include "corpus/ingestion.h"
#include "export/clipboard_model.h"
#include "export/model_snapshot.h"
#include "jobs/worker.h"
#include "project/project_file.h"
#include "wordlist/file_view.h"
#include "wordlist/word_count.h"
#include "wordlist/word_list_model.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace pelmora;

namespace {

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

long rss_kb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

void report(const char* what, double s, const QString& extra = {}) {
    std::printf("%-44s %8.3f s  %s\n", what, s, extra.toUtf8().constData());
    std::fflush(stdout);
}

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

// Runs a concordance search through the real window and records the longest gap between
// timer ticks on the user-interface thread while the job works.
void window_responsiveness(const LineTable::Ptr& table) {
    Main window;
    window.show();
    window.combined_files_lines = table;
    for (int d = 0; d < table->document_count(); ++d)
        window.listview_files_conc->addItem(table->document(d).name());
    window.lineEdit->setText(QStringLiteral("the"));
    QElapsedTimer since;
    qint64 worst = 0, last = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = since.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    since.start();
    QElapsedTimer total;
    total.start();
    tick.start();
    window.btn_search_conc->click();
    last = since.nsecsElapsed(); // the click itself resets the page synchronously
    worst = 0;
    while (!window.label_n_tkn_found->text().startsWith(QStringLiteral("Token(s) found: <b>")))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    tick.stop();
    report("window: search 'the', click to result shown", seconds(total),
           QStringLiteral("longest event-loop gap while the job ran %1 ms").arg(worst / 1e6, 0, 'f', 1));
    window.hide();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelmora-bench DIR\n");
        return 2;
    }
    QStringList paths;
    for (const QFileInfo& fi :
         QDir(QString::fromLocal8Bit(argv[1])).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        paths.append(fi.filePath());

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
        JobInputs in;
        in.source_model = std::make_shared<const TableSnapshot>(snapshot_of(results));
        in.file_path = dir.filePath(QStringLiteral("all.csv"));
        Worker job(in);
        int outcome = -1;
        QObject::connect(&job, &Worker::export_all, [&](int o) { outcome = o; });
        job.export_to_csv();
        report("export: full concordance to CSV", seconds(t),
               QStringLiteral("%1 rows, %2 MB, outcome %3")
                   .arg(results->rowCount())
                   .arg(QFileInfo(in.file_path).size() / (1 << 20))
                   .arg(outcome));
    }
    {
        t.restart();
        JobInputs in;
        in.source_model = std::make_shared<const TableSnapshot>(snapshot_of(results));
        Worker job(in);
        ClipboardModel clipboard;
        QObject::connect(&job, &Worker::clipboard_data, [&](QAbstractItemModel* m) {
            auto* rows = qobject_cast<ClipboardModel*>(m);
            clipboard.append_from(*rows);
            delete rows;
        });
        job.process_checked_rows();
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
