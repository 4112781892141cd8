// pelmora-speakers-bench: the Speakers page on a generated corpus, through the real window: from a
// click to the table shown for the profile, a term by speaker for 'the' and the check (the first
// also builds the token layer), and the longest wait of a 10 ms timer on the user-interface thread
// meanwhile. Usage: pelmora-speakers-bench DIR   (DIR holds the corpus's .txt files)

#include "analyses/analyses_tab.h"
#include "analyses/window_host.h"
#include "app/main_window.h"
#include "corpus/ingestion.h"
#include "speakers/speakers_page.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

using namespace pelmora;

namespace {

struct Run {
    const char* name;
    int tab;
    const char* button;
    const char* table;
    const char* status;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelmora-speakers-bench DIR\n");
        return 2;
    }
    QStringList paths;
    for (const QFileInfo& fi :
         QDir(QString::fromLocal8Bit(argv[1])).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        paths.append(fi.filePath());
    const LoadOutcome loaded = load_files(LineTable::empty(), {}, paths);

    Main window;
    window.resize(1390, 838);
    window.show();
    window.combined_files_lines = loaded.table;
    window.analysis_host->corpus_replaced();
    window.tabWidget_Concordance->setCurrentWidget(window.analyses_tab);
    auto* page = window.analyses_tab->findChild<SpeakersPage*>();
    page->findChild<QLineEdit*>(QStringLiteral("line_term"))->setText(QStringLiteral("the"));

    QElapsedTimer since;
    qint64 worst = 0, last = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = since.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    since.start();
    tick.start();

    const Run runs[] = {
        {"profile (with the token layer)", 0, "btn_profile_run", "table_profile", "label_profile_status"},
        {"term by speaker 'the'", 1, "btn_term_run", "table_term", "label_term_status"},
        {"check", 2, "btn_check_run", "table_check_codes", "label_check_status"},
    };
    for (const Run& run : runs) {
        page->findChild<QTabWidget*>(QStringLiteral("tabs_speakers"))->setCurrentIndex(run.tab);
        QApplication::processEvents();
        auto* status = page->findChild<QLabel*>(QLatin1String(run.status));
        auto* table = page->findChild<QAbstractItemView*>(QLatin1String(run.table));
        QElapsedTimer shown;
        shown.start();
        last = since.nsecsElapsed();
        worst = 0;
        page->findChild<QPushButton*>(QLatin1String(run.button))->click();
        while (status->text().startsWith(QStringLiteral("Running")))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double seconds = shown.nsecsElapsed() / 1e9;
        // The table paints its rows; the timer keeps measuring meanwhile.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        std::printf("%-34s %7.3f s  %d rows; longest wait of a 10 ms timer %.1f ms\n   %s\n", run.name, seconds,
                    table->model()->rowCount(), worst / 1e6, qPrintable(status->text()));
        std::fflush(stdout);
    }
    tick.stop();
    window.hide();
    return 0;
}
