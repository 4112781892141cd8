#include "window/main_window.h"

#include "common/job_runner.h"
#include "common/spinner_widget.h"
#include "pages/analyses_tab.h"
#include "pages/analysis_pages.h"
#include "window/clipboard_model.h"
#include "window/window_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QShortcut>
#include <QStandardItemModel>
#include <QToolTip>

// The pictures live in a static library, whose resources must be registered by hand.
static void register_resources() {
    Q_INIT_RESOURCE(resources);
}

Main::Main(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui_MainWindow>()),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {
    register_resources();
    QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
    ui->setupUi(this);
    // The form applies the central area's sheet before the widgets inside it exist, and Qt then
    // draws their scroll bars natively; applying it again lets the lists' scroll-bar rules work.
    const QString central_sheet = ui->centralwidget->styleSheet();
    ui->centralwidget->setStyleSheet(QString());
    ui->centralwidget->setStyleSheet(central_sheet);

    // Where the system has no font of the family the form names, the tool bar takes the
    // platform's own user-interface font at the same size.
    if (!QFontDatabase().families().contains(ui->toolBar->font().family())) {
        QFont ui_font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        ui_font.setPointSize(13);
        ui_font.setWeight(QFont::Normal);
        ui_font.setItalic(false);
        ui->toolBar->setFont(ui_font);
    }

    // Ctrl+F on the File View page finds text in the shown document.
    auto* find = new QShortcut(QKeySequence::Find, ui->tab_7, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, ui->label_text_FileView, &FileViewText::open_find);

    // Busy indicators are the last children of their pages, so they lie above everything else.
    concordance_loader = new SpinnerWidget(ui->tab_5);
    wordlist_loader = new SpinnerWidget(ui->tab_6);
    file_view_loader = new SpinnerWidget(ui->tab_7);
    clipboard_loader = new SpinnerWidget(ui->tab_2);
    file_upload_loader = new SpinnerWidget(ui->tab_3);
    import_tab_loader = new SpinnerWidget(ui->tab_8);
    table_results_to_export_model = new ClipboardModel(this);
    using Policy = JobRunner::Policy;
    conc_job = make_runner(Policy::LatestWins, concordance_loader);
    word_list_job = make_runner(Policy::LatestWins, wordlist_loader);
    file_view_job = make_runner(Policy::LatestWins, file_view_loader);
    load_job = make_runner(Policy::LatestWins, nullptr);
    restore_job = make_runner(Policy::LatestWins, clipboard_loader);
    transfer_job = make_runner(Policy::EveryRunReports, concordance_loader);
    export_job = make_runner(Policy::EveryRunReports, nullptr);
    save_job = make_runner(Policy::EveryRunReports, clipboard_loader);
    workspace = new Workspace(this);
    analysis_host = new WindowHost(*this, *workspace, *dialogs_);
    analyses_tab = new AnalysesTab;
    ui->tabWidget_Concordance->addTab(analyses_tab, QStringLiteral("Analyses"));
    mount_analysis_pages(analyses_tab, analysis_host);

    Handel_Buttons();
    set_up_shortcuts();
    set_up_concordance_reading();
    // Sizing columns to their contents reads the rows on screen and a bounded sample around
    // them, so that showing a result costs the same for a hundred rows or five million.
    for (QTableView* table : {ui->table_results_concordance, ui->tableWidget_word_list, ui->table_results_to_export})
        table->horizontalHeader()->setResizeContentsPrecision(100);
    hold_panel_fonts();
    fit_screen();

    pmr_file_name.reset();
    conc_selected_files.reset();
    conc_selected_speakers.reset();
    wordlist_selected_files.reset();
    wordlist_selected_speakers.reset();
}

Main::~Main() {
    stop_all_jobs();
}

void Main::Handel_Buttons() {
    connect(ui->actionAbout_Pelmora, &QAction::triggered, this, &Main::about_box);
    connect(ui->actionHide_Pelmora, &QAction::triggered, this, &QWidget::hide);
    connect(ui->actionNew_2, &QAction::triggered, this, &Main::new_window);
    connect(ui->actionOpen, &QAction::triggered, this, &Main::load_state);
    connect(ui->actionAdd_Text_File, &QAction::triggered, this, &Main::upload_files);
    connect(ui->actionSave_2, &QAction::triggered, this, &Main::save);
    connect(ui->actionSave_As, &QAction::triggered, this, &Main::save_as);
    connect(ui->actionQuit_2, &QAction::triggered, this, &Main::quit_app);
    connect(ui->actionMinimize, &QAction::triggered, this, &QWidget::showMinimized);
    connect(ui->actionMaximize, &QAction::triggered, this, &QWidget::showMaximized);
    connect(ui->actionNew, &QAction::triggered, this, &Main::new_window);
    connect(ui->actionOpen_File, &QAction::triggered, this, &Main::load_state);
    connect(ui->actionAdd_File, &QAction::triggered, this, &Main::upload_files);
    connect(ui->actionSave, &QAction::triggered, this, &Main::save);
    connect(ui->actionSaveAs, &QAction::triggered, this, &Main::save_as);
    connect(ui->actionMerge, &QAction::triggered, this, &Main::MERGE);
    connect(ui->actionDelete, &QAction::triggered, this, &Main::delete_selected_items);
    connect(ui->actionDelete_Merge, &QAction::triggered, this, &Main::delete_merged_items);
    connect(ui->actionDelete_All, &QAction::triggered, this, &Main::delete_all_files);
    connect(ui->actionQuit, &QAction::triggered, this, &Main::quit_app);
    connect(ui->btn_search_conc, &QPushButton::clicked, this, &Main::conc_results_all);
    connect(ui->btn_search_conc_selected, &QPushButton::clicked, this, &Main::conc_results_selected);
    connect(ui->btn_search_spk, &QPushButton::clicked, this, &Main::conc_results_speaker);
    connect(ui->btn_search_merge, &QPushButton::clicked, this, &Main::conc_results_merge);
    connect(ui->btn_export_full_concordance, &QPushButton::clicked, this, &Main::export_all_concordance);
    connect(ui->btn_clear_results, &QPushButton::clicked, this, &Main::clear_results_conc);
    connect(ui->btn_check_boxes_results, &QPushButton::clicked, this, &Main::select_all_check_boxes);
    connect(ui->btn_export_results, &QPushButton::clicked, this, &Main::export_conc_results);
    connect(ui->radio_single_wd, &QRadioButton::toggled, this, &Main::onClicked_single);
    connect(ui->radio_multi_wd, &QRadioButton::toggled, this, &Main::onClicked_multi);
    connect(ui->btn_add_to_list, &QPushButton::clicked, this, &Main::transfer_checked_rows);
    connect(ui->btn_word_list, &QPushButton::clicked, this, &Main::word_list);
    connect(ui->btn_clear_results_WL, &QPushButton::clicked, this, &Main::clear_wordlist);
    connect(ui->btn_download_WL, &QPushButton::clicked, this, &Main::download_word_list);
    connect(ui->btn_File_View_Show, &QPushButton::clicked, this, &Main::file_view);
    connect(ui->btn_clear_results_FVIEW, &QPushButton::clicked, this, &Main::clear_file_view);
    connect(ui->btn_download_results_list, &QPushButton::clicked, this, &Main::export_clipboard);
    connect(ui->btn_clear_results_ResL, &QPushButton::clicked, this, &Main::clear_clipboard);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &Main::SET_SELECTED_TO_FALSE);
    connect(ui->listview_files_conc->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Main::SET_SELECTED_TO_FALSE_Merged);
    connect(ui->listview_files_conc_merged->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Main::SET_SELECTED_TO_FALSE_TextFiles);
    connect(ui->listview_speaker_code->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Main::SET_SELECTED_TO_FALSE_Spks_Merged);
    connect(ui->listview_speaker_code_merged->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Main::SET_SELECTED_TO_FALSE_Spks);
    connect(ui->listview_lateral_wordlist->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Main::search_word_list);
    connect(ui->btn_import_clear, &QPushButton::clicked, this, &Main::clear_imported_text);
    connect(ui->btn_import_text, &QPushButton::clicked, this, &Main::handle_imported_text);

    ui->tabWidget->setFont(QFont(QStringLiteral("Arial"), 7));
    ui->tabWidget_Concordance->setFont(QFont(QStringLiteral("Arial"), 9));
}

void Main::hold_panel_fonts() {
    // A widget with a style sheet takes its parent's font once, when it is first polished, and
    // keeps it, so the panels' fonts would not reach it. The window is polished first, then every
    // widget on a page that has no font of its own in the form is given the panel's font outright.
    ensurePolished();
    for (QTabWidget* panel : {ui->tabWidget, ui->tabWidget_Concordance})
        for (int i = 0; i < panel->count(); ++i)
            give_page_font(panel->widget(i), panel->font());
}

void Main::give_page_font(QWidget* page, const QFont& font) {
    page->setFont(font);
    for (QWidget* w : page->findChildren<QWidget*>())
        if (!w->testAttribute(Qt::WA_SetFont) && !w->objectName().startsWith(QLatin1String("qt_")))
            w->setFont(font);
}

void Main::set_up_shortcuts() {
    // A key sequence on two actions of one window is ambiguous and would run neither. The
    // tool-bar twins keep their sequences for display but only answer while their own button
    // has the focus, which it never takes; the menu actions run the commands.
    for (QAction* twin : {ui->actionNew, ui->actionOpen_File, ui->actionSave, ui->actionSaveAs, ui->actionQuit})
        twin->setShortcutContext(Qt::WidgetShortcut);
    // Backspace deletes what the focused list holds: documents from the document list, merges
    // from a merge list. Elsewhere (text fields above all) the key keeps its usual meaning.
    ui->actionDelete->setShortcutContext(Qt::WidgetShortcut);
    ui->actionDelete_Merge->setShortcutContext(Qt::WidgetShortcut);
    ui->listview_files_conc->addAction(ui->actionDelete);
    ui->listview_files_conc_merged->addAction(ui->actionDelete_Merge);
    ui->listview_speaker_code_merged->addAction(ui->actionDelete_Merge);

    // A click on a list's current entry changes no current item, yet it chooses that entry over
    // the other list's: the same deselection as a change of current item.
    connect(ui->listview_files_conc, &QAbstractItemView::pressed, this, &Main::SET_SELECTED_TO_FALSE_Merged);
    connect(ui->listview_files_conc_merged, &QAbstractItemView::pressed, this, &Main::SET_SELECTED_TO_FALSE_TextFiles);
    connect(ui->listview_speaker_code, &QAbstractItemView::pressed, this, &Main::SET_SELECTED_TO_FALSE_Spks_Merged);
    connect(ui->listview_speaker_code_merged, &QAbstractItemView::pressed, this, &Main::SET_SELECTED_TO_FALSE_Spks);

    // Enter in the search field runs the ALL search, as a click on ALL does.
    connect(ui->lineEdit, &QLineEdit::returnPressed, this, &Main::conc_results_all);

    // The left panel is narrow: every list entry shows its whole text as a tool tip.
    for (QListWidget* list : {ui->listview_files_conc, ui->listview_files_conc_merged, ui->listview_speaker_code,
                              ui->listview_speaker_code_merged, ui->listview_lateral_wordlist, ui->listview_WL_active,
                              ui->list_FileView_participants})
        list->viewport()->installEventFilter(this);

    // Escape stops whatever is still searching; each indicator's Cancel stops its own page's job.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &Main::cancel_running_jobs);
    for (SpinnerWidget* loader : {concordance_loader, wordlist_loader, file_view_loader})
        connect(loader, &SpinnerWidget::cancel_requested, this, [this, loader] { cancel_page_job(loader); });
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip)
        if (auto* list = qobject_cast<QListWidget*>(watched->parent())) {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (const QListWidgetItem* item = list->itemAt(help->pos())) {
                QToolTip::showText(help->globalPos(), item->text(), list);
                return true;
            }
            QToolTip::hideText();
        }
    return QMainWindow::eventFilter(watched, event);
}

void Main::fit_screen() {
    // On a screen smaller than the designed size the window opens within the available area.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    if (width() <= available.width() && height() <= available.height())
        return;
    resize(std::min(width(), available.width()), std::min(height(), available.height()));
    move(available.topLeft());
}

QString Main::with_suffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}

void Main::display_info_box(const QString& message) {
    install_model(ui->table_results_concordance, new QStandardItemModel(ui->table_results_concordance));
    QApplication::processEvents();
    dialogs().information(this, QStringLiteral("Information Box"), message);
}

void Main::display_file_status(const QString& message) {
    dialogs().information(this, QStringLiteral("Information Box"), message);
}

void Main::about_box() {
    dialogs().about(this, QStringLiteral("About Pelmora"),
                    QStringLiteral("<b>Pelmora</b> <br>Concordance Software<br><br> Version Beta <br>"
                                   "<br>Made by the Pelmora team for linguists who study transcripts of "
                                   "spoken language.<br>Built with Qt 5."));
}

void Main::quit_app() {
    close();
}

void Main::closeEvent(QCloseEvent* event) {
    if (!dialogs().question(this, QStringLiteral("Confirm Exit"), QStringLiteral("Are you sure you want to exit?"),
                            QMessageBox::Yes)) {
        event->ignore();
        return;
    }
    stop_all_jobs();
    event->accept();
}

QStringList Main::list_entries(const QListWidget* list) {
    QStringList texts;
    texts.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

void Main::empty_list(QListWidget* list) {
    const QSignalBlocker quiet(list->selectionModel());
    list->clear();
}

void Main::install_model(QAbstractItemView* view, QAbstractItemModel* model) {
    QAbstractItemModel* old = view->model();
    if (old == model)
        return;
    // The rows being sorted are going: their sort would only hold the next search up.
    if (view == ui->table_results_concordance && sort_runner)
        sort_runner->cancel();
    view->setModel(model);
    if (model && model != table_results_to_export_model)
        model->setParent(view);
    // Each view owns the models it was given, except the clipboard, which lives as long as the window.
    if (old && old != table_results_to_export_model && old->parent() == view)
        old->deleteLater();
}
