// Takes the screenshots of the user guide: the real window on a real (virtual) X display with the
// sample transcripts loaded, every page, and a picture button at rest, under the mouse and pressed.
// Usage (under Xvfb): pelmora-screenshots SAMPLES_DIR OUT_DIR

#include "common/spinner_widget.h"
#include "pages/analyses_tab.h"
#include "pages/clusters/clusters_page.h"
#include "pages/collocates/collocates_page.h"
#include "pages/speakers/speaker_map_editor.h"
#include "pages/speakers/speakers_page.h"
#include "window/file_view_text.h"
#include "window/main_window.h"
#include "window/sort_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Answers the window's file and question dialogs without showing them, so the run needs no user:
// every file request gets whatever paths are in files, and every question gets yes.
class NoDialogs : public QtDialogs {
public:
    // Filled by main with the sample paths before Add File is triggered, and returned unchanged on
    // each open_file_names call.
    QStringList files;
    QStringList open_file_names(QWidget*, const QString&, const QString&) override { return files; }
    bool question(QWidget*, const QString&, const QString&, QMessageBox::StandardButton) override { return true; }
};

// QTest::qWait keeps the event loop running while it waits, so layouts, repaints and queued work
// can finish before the next step or grab; steps that start searches pass longer waits.
void settle(int ms = 300) {
    QTest::qWait(ms);
}

// Grabs the screen area under the window's frame instead of rendering the widget, so the title bar
// and the styling drawn on the real display appear; window id 0 means the whole screen, cropped to
// the frame rectangle.
void shoot(QWidget* window, const QString& path) {
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = window->frameGeometry();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
}

// Grabs the widget plus margin pixels on every side straight from the screen, so hover and pressed
// looks are captured; a 100 by 30 button with the default margin of 6 gives a 112 by 42 image
// starting 6 pixels above and left of it.
void shoot_widget(QWidget* widget, const QString& path, int margin = 6) {
    settle();
    const QPoint top_left = widget->mapToGlobal(QPoint(-margin, -margin));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, top_left.x(), top_left.y(), widget->width() + 2 * margin, widget->height() + 2 * margin)
        .save(path);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // QApplication is built first so Qt can take its own options out of argv; with fewer than two
    // paths the program exits with 2 and writes nothing.
    if (argc < 3)
        return 2;
    const QDir samples(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // A raw pointer is kept before ownership moves into Main, so the file list can still be filled
    // once the window exists.
    auto dialogs = std::make_unique<NoDialogs>();
    NoDialogs* d = dialogs.get();
    Main w(std::move(dialogs));
    // Placing the window at the screen origin keeps the frame rectangle that shoot grabs on the
    // visible display.
    w.move(0, 0);
    w.show();
    settle(800);

    // Sample .txt files in name order, so the row numbers used below refer to the same files on
    // every run.
    for (const QString& f : samples.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        d->files.append(samples.filePath(f));
    w.form().actionAdd_File->trigger();
    // Loading runs as a job; polling with short waits keeps events flowing until it ends, and
    // without it the rows used next may not exist yet.
    while (w.load_job->busy())
        settle(50);
    // Row 2 current plus row 1 selected gives the merge a two-file selection.
    w.form().listview_files_conc->setCurrentRow(2);
    w.form().listview_files_conc->item(1)->setSelected(true);
    w.form().actionMerge->trigger();
    w.form().lineEdit->setText(QStringLiteral("walk"));
    w.form().radio_starts_with->setChecked(true);
    w.form().btn_search_conc->click();
    settle(600);
    // Checking column 6 of result row 1 gives Add to List a row to add.
    w.form().table_results_concordance->model()->setData(w.form().table_results_concordance->model()->index(1, 6),
                                                         Qt::Checked, Qt::CheckStateRole);
    w.form().btn_add_to_list->click();
    shoot(&w, out.filePath(QStringLiteral("concordance.png")));

    w.form().tabWidget_Concordance->setCurrentIndex(1);
    w.form().radio_sort_frequency->setChecked(true);
    w.form().btn_word_list->click();
    settle(600);
    w.form().tabWidget->setCurrentIndex(2);
    shoot(&w, out.filePath(QStringLiteral("word_list.png")));

    w.form().tabWidget->setCurrentIndex(0);
    w.form().listview_files_conc->setCurrentRow(2);
    w.form().tabWidget_Concordance->setCurrentIndex(2);
    w.form().btn_File_View_Show->click();
    settle(600);
    shoot(&w, out.filePath(QStringLiteral("file_view.png")));

    w.form().tabWidget_Concordance->setCurrentIndex(3);
    shoot(&w, out.filePath(QStringLiteral("clipboard.png")));

    w.form().tabWidget_Concordance->setCurrentIndex(4);
    w.form().lineEdit_FileName->setText(QStringLiteral("notes"));
    w.form().plainTextEdit->setPlainText(
        QStringLiteral("[INT] So where did you grow up?\n[P1] By the sea, in a small town."));
    shoot(&w, out.filePath(QStringLiteral("import_text.png")));

    w.form().tabWidget->setCurrentIndex(1);
    w.form().tabWidget_Concordance->setCurrentIndex(0);
    shoot(&w, out.filePath(QStringLiteral("speaker_codes.png")));

    // One picture button in its three states.
    QPushButton* b = w.form().btn_search_spk;
    // The mouse is parked near the window's bottom-right corner, away from the button, so the rest
    // shot shows no hover.
    QCursor::setPos(w.mapToGlobal(QPoint(w.width() - 5, w.height() - 5)));
    shoot_widget(b, out.filePath(QStringLiteral("button_rest.png")));
    QCursor::setPos(b->mapToGlobal(b->rect().center()));
    shoot_widget(b, out.filePath(QStringLiteral("button_hover.png")));
    // setDown draws the pressed look without a click, so no speaker search runs.
    b->setDown(true);
    shoot_widget(b, out.filePath(QStringLiteral("button_pressed.png")));
    b->setDown(false);

    // The Keywords and Dispersion pages of the Analyses tab.
    {
        w.form().tabWidget_Concordance->setCurrentWidget(w.analyses_tab);
        QTabWidget* analyses = w.analyses_tab->pages();
        // Pages and controls are looked up by object name, so these strings must match the names
        // the pages give their children or findChild returns null.
        QWidget* keywords = analyses->findChild<QWidget*>(QStringLiteral("KeywordsPage"));
        analyses->setCurrentWidget(keywords);
        settle(600);
        auto* target = keywords->findChild<QWidget*>(QStringLiteral("scope_target"))
                           ->findChild<QListWidget*>(QStringLiteral("list_speakers"));
        // first() needs each of INT and MOD to be listed as a speaker by the loaded samples.
        for (const QString& speaker : {QStringLiteral("INT"), QStringLiteral("MOD")})
            target->findItems(speaker, Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        keywords->findChild<QSpinBox*>(QStringLiteral("spin_min_frequency"))->setValue(2);
        keywords->findChild<QPushButton*>(QStringLiteral("btn_find_keywords"))->click();
        settle(600);
        shoot(&w, out.filePath(QStringLiteral("keywords.png")));

        QWidget* dispersion = analyses->findChild<QWidget*>(QStringLiteral("DispersionPage"));
        analyses->setCurrentWidget(dispersion);
        settle(600);
        dispersion->findChild<QLineEdit*>(QStringLiteral("line_term"))->setText(QStringLiteral("the"));
        dispersion->findChild<QComboBox*>(QStringLiteral("combo_dispersion_parts"))->setCurrentIndex(1);
        dispersion->findChild<QPushButton*>(QStringLiteral("btn_show_dispersion"))->click();
        settle(600);
        shoot(&w, out.filePath(QStringLiteral("dispersion.png")));
    }

    // The busy indicator over the results table.
    w.form().tabWidget_Concordance->setCurrentWidget(w.form().tab_5);
    // Shows the concordance busy indicator over the results table with no search running, so that
    // state can be captured; hide_loader takes it away before the next steps.
    w.invoke_loader(w.concordance_loader, w.form().table_results_concordance);
    shoot(&w, out.filePath(QStringLiteral("busy.png")));
    w.hide_loader(w.concordance_loader);

    // A concordance sorted by the words right of the match, its key words coloured; then a
    // row's line in File View, found again with Ctrl+F.
    QCursor::setPos(w.mapToGlobal(QPoint(w.width() - 5, w.height() - 5)));
    // The left tab index is remembered because the search below needs tab 0, and it is restored
    // afterwards.
    const int left_tab = w.form().tabWidget->currentIndex();
    w.form().tabWidget->setCurrentIndex(0);
    w.form().lineEdit->setText(QStringLiteral("the"));
    w.form().radio_equals->setChecked(true);
    w.form().btn_search_conc->click();
    settle(600);
    // Sort keys R1 then R2, the first and second words right of the match.
    w.sort_bar->choose_keys({pelmora::KwicKey::R1, pelmora::KwicKey::R2});
    settle(600);
    QAbstractItemView* results = w.form().table_results_concordance;
    // Row 4, column 3 is made current so the shot shows a selected row and activated has an index
    // to open.
    results->setCurrentIndex(results->model()->index(4, 3));
    shoot(&w, out.filePath(QStringLiteral("concordance_sorted.png")));
    // Emitting activated directly opens that row's line in File View, as the comment above
    // describes.
    emit results->activated(results->currentIndex());
    settle(600);
    w.form().label_text_FileView->open_find();
    // Typed key by key so the find field reacts as to real input; Return then runs the search.
    QTest::keyClicks(w.form().label_text_FileView->find_field(), QStringLiteral("argue"));
    QTest::keyClick(w.form().label_text_FileView->find_field(), Qt::Key_Return);
    shoot(&w, out.filePath(QStringLiteral("file_view_line.png")));
    w.form().tabWidget->setCurrentIndex(left_tab); // the shots below expect the left panel as it was

    // The Speakers page: a profile, a term by speaker, the check and the speaker map.
    w.form().tabWidget_Concordance->setCurrentWidget(w.analyses_tab);
    // findChild by type alone returns the first SpeakersPage found under the tab.
    auto* speakers = w.analyses_tab->findChild<SpeakersPage*>();
    w.analyses_tab->pages()->setCurrentWidget(speakers);
    auto button = [speakers](const char* name) { return speakers->findChild<QPushButton*>(QLatin1String(name)); };
    auto* tabs = speakers->findChild<QTabWidget*>(QStringLiteral("tabs_speakers"));
    button("btn_profile_run")->click();
    settle(600);
    shoot(&w, out.filePath(QStringLiteral("speakers_profile.png")));
    // Index 1 is the tab whose term run is shot next.
    tabs->setCurrentIndex(1);
    speakers->findChild<QLineEdit*>(QStringLiteral("line_term"))->setText(QStringLiteral("the"));
    button("btn_term_run")->click();
    settle(600);
    shoot(&w, out.filePath(QStringLiteral("speakers_term.png")));
    // The check has more to say about a messier transcript, pasted beside the samples.
    w.form().lineEdit_FileName->setText(QStringLiteral("hearing_notes"));
    // The pasted lines give the check irregular material: a first line with only a closing
    // bracket, the same person as MS_OKAFOR and Ms Okafor, the misspelt CHIAR, and bracketed notes
    // inside turns.
    w.form().plainTextEdit->setPlainText(QStringLiteral("Hearing of 3 May]\n"
                                                        "[CHAIR] We begin with the minutes.\n"
                                                        "[MS_OKAFOR] Thank you. [laughs] The minutes are in order.\n"
                                                        "[CHAIR] Any corrections?\n"
                                                        "[Ms Okafor] One, on page two.\n"
                                                        "[CHAIR] Noted. [inaudible 00:01:12] Next item.\n"
                                                        "[MS_OKAFOR] The budget.\n"
                                                        "[CHAIR] Go on.\n"
                                                        "[CHIAR] Agreed, then.\n"
                                                        "[CHAIR] Thank you all."));
    // Importing adds the text beside the samples, so the check run afterwards sees it.
    w.form().btn_import_text->click();
    settle(600);
    tabs->setCurrentIndex(2);
    button("btn_check_run")->click();
    settle(600);
    shoot(&w, out.filePath(QStringLiteral("speakers_check.png")));
    tabs->setCurrentIndex(3);
    auto* editor = speakers->findChild<SpeakerMapEditor*>();
    // use_entries starts the map with INT as Interviewer; each add below appends one more row.
    editor->use_entries({{QStringLiteral("INT"), QStringLiteral("Interviewer")}});
    auto* map = editor->findChild<QTableWidget*>(QStringLiteral("table_map"));
    // Clicks the add button and fills the new last row with code and speaker; the third column is
    // checked only when the speaker is empty, as for laughs.
    auto add = [&](const QString& code, const QString& speaker) {
        button("btn_map_add")->click();
        const int row = map->rowCount() - 1;
        map->item(row, 0)->setText(code);
        map->item(row, 1)->setText(speaker);
        map->item(row, 2)->setCheckState(speaker.isEmpty() ? Qt::Checked : Qt::Unchecked);
    };
    add(QStringLiteral("CHIAR"), QStringLiteral("CHAIR"));
    add(QStringLiteral("CHAIR"), QStringLiteral("Chair"));
    add(QStringLiteral("laughs"), QString());
    add(QStringLiteral("JUDGE"), QStringLiteral("Judge"));
    // Selecting the first cell gives the map shot a current cell.
    map->setCurrentCell(0, 0);
    shoot(&w, out.filePath(QStringLiteral("speakers_map.png")));
    // The Collocates and Clusters pages of the Analyses tab.
    w.form().tabWidget_Concordance->setCurrentWidget(w.analyses_tab);
    auto* collocates = w.analyses_tab->findChild<CollocatesPage*>();
    w.analyses_tab->pages()->setCurrentWidget(collocates);
    settle(600);
    collocates->findChild<QLineEdit*>(QStringLiteral("line_term"))->setText(QStringLiteral("the"));
    collocates->findChild<QSpinBox*>(QStringLiteral("spin_colloc_min"))->setValue(2);
    // find is called on the page directly instead of through a button.
    collocates->find();
    settle(800);
    shoot(&w, out.filePath(QStringLiteral("collocates.png")));
    auto* clusters = w.analyses_tab->findChild<ClustersPage*>();
    w.analyses_tab->pages()->setCurrentWidget(clusters);
    settle(600);
    clusters->find();
    settle(800);
    shoot(&w, out.filePath(QStringLiteral("clusters.png")));
    // app.exec() is never entered; events were only processed inside the waits.
    return 0;
}
