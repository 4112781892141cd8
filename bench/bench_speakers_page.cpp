// pelmora-speakers-bench: the Speakers page on a generated corpus, through the real window: from a
// click to the table shown for the profile, a term by speaker for 'the' and the check (the first
// also builds the token layer), and the longest wait of a 10 ms timer on the user-interface thread
// meanwhile. Usage: pelmora-speakers-bench DIR   (DIR holds the corpus's .txt files)

#include "corpus/ingestion.h"
#include "pages/analyses_tab.h"
#include "pages/speakers/speakers_page.h"
#include "window/main_window.h"
#include "window/window_host.h"

#include "bench_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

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
    window.workspace->set_corpus(loaded.table);
    window.form().tabWidget_Concordance->setCurrentWidget(window.analyses_tab);
    auto* page = window.analyses_tab->findChild<SpeakersPage*>();
    page->findChild<QLineEdit*>(QStringLiteral("line_term"))->setText(QStringLiteral("the"));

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
        GapWatch watch;
        page->findChild<QPushButton*>(QLatin1String(run.button))->click();
        const double shown = watch.until([&] { return !status->text().startsWith(QStringLiteral("Running")); });
        std::printf("%-34s %7.3f s  %d rows; %s\n   %s\n", run.name, shown, table->model()->rowCount(),
                    qPrintable(watch.worst_text()), qPrintable(status->text()));
        std::fflush(stdout);
    }
    window.hide();
    return 0;
}
