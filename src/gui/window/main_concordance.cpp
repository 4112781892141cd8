/*
 * The concordance page of the main window: it reads the search term and match mode from the radio
 * buttons, searches all files, one file, one speaker or a merge on a background job, and puts a
 * ResultsModel on screen with its count and time. Sorting by the sort bar's keys runs on its own
 * JobRunner, on threads of lowered priority. A sort's rows are applied only if the same model is
 * still shown, and its loader appears only when the sort outlasts a short delay. Every finished
 * search sorts again by the kept keys, and activating a row opens its line in the File View.
 */
#include "common/analysis_host.h"
#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/spinner_widget.h"
#include "concordance/engine.h"
#include "concordance/search_term.h"
#include "corpus/merge_label.h"
#include "window/key_word_delegate.h"
#include "window/main_window.h"
#include "window/results_model.h"
#include "window/sort_bar.h"
#include "window/window_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QStandardItemModel>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Only the text colour varies: set_match_mode_style passes white when the match modes are enabled
// and gray when they are disabled.
QString radio_style(const QString& text_colour) {
    return QStringLiteral("QRadioButton { color: %1; }\n"
                          "QRadioButton::indicator { width: 15px; height: 15px; border: 3px solid rgb(52, 59, 72); "
                          "border-radius: 10px; background-color: rgb(44, 49, 60); }\n"
                          "QRadioButton::indicator:hover { border: 3px solid rgb(58, 66, 81); }\n"
                          "QRadioButton::indicator:checked { background-color: rgb(94, 106, 130); "
                          "border: 3px solid rgb(52, 59, 72); }")
        .arg(text_colour);
}

// What a sort job hands back: the order, and the token layer it was read from (kept for colouring).
struct SortOutcome {
    // Null when the layer could not be built; the job then returns at once, with no rows and no
    // error.
    pelmora::TokenLayer::Ptr layer;
    ResultsModel::Order rows;
    std::optional<QString> error;
    double seconds = 0;
};

// Sorts give way to the user-interface thread: with the cores busy sorting, the window still
// answers at once. Threads the sort starts inherit this; the runner's threads only ever sort.
void yield_to_the_window() {
#ifdef Q_OS_LINUX
    // With a thread id from gettid, setpriority changes only the calling thread; 4 is a nice value
    // above the default 0, so the thread gets less CPU than the window's thread. On other
    // platforms nothing changes.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 4);
#endif
}

QString count_text(int n) {
    // A fixed US English locale gives the same grouping on any system, e.g. 1234567 becomes
    // "1,234,567".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

QString keys_text(const std::vector<pelmora::KwicKey>& keys) {
    return pelmora::kwic_keys_text(keys).replace(QLatin1Char(','), QStringLiteral(", "));
}

QString order_status(const std::vector<pelmora::KwicKey>& keys) {
    // No keys means no sort has been applied, so the rows stand in the order the search gave them.
    return keys.empty() ? QStringLiteral("Rows in corpus order")
                        : QStringLiteral("Rows sorted by %1").arg(keys_text(keys));
}

} // namespace

// check_term may return a help message and a suggested word mode; show_warning then shows the help
// and checks that mode's radio button.
QString Main::word_in() {
    const pelmora::WordMode mode =
        ui->radio_single_wd->isChecked() ? pelmora::WordMode::Single : pelmora::WordMode::Multi;
    const pelmora::TermCheck check = pelmora::check_term(ui->lineEdit->text(), mode);
    if (check.help_message)
        show_warning(*check.help_message, check.suggested);
    // The match mode is read only now, after the help box may have changed it.
    return modify_token(check.token);
}

// Anywhere stays when none of the other three radios is checked.
QString Main::modify_token(const QString& token) {
    pelmora::MatchMode mode = pelmora::MatchMode::Anywhere;
    if (ui->radio_equals->isChecked())
        mode = pelmora::MatchMode::Equals;
    else if (ui->radio_starts_with->isChecked())
        mode = pelmora::MatchMode::StartsWith;
    else if (ui->radio_ends_with->isChecked())
        mode = pelmora::MatchMode::EndsWith;
    return pelmora::pattern_for(token, mode);
}

void Main::show_warning(const QString& message, pelmora::WordMode radio_to_select) {
    // The suggested mode's radio is checked only after the help has been shown.
    dialogs().help(this, message);
    (radio_to_select == pelmora::WordMode::Single ? ui->radio_single_wd : ui->radio_multi_wd)->setChecked(true);
}

// Each of the four match-mode radios gets the same enabled state and style.
void Main::set_match_mode_style(const QString& text_colour, bool enabled) {
    for (QRadioButton* radio : {ui->radio_equals, ui->radio_starts_with, ui->radio_ends_with, ui->radio_anywhere}) {
        radio->setEnabled(enabled);
        radio->setStyleSheet(radio_style(text_colour));
    }
}

void Main::onClicked_single() {
    set_match_mode_style(QStringLiteral("white"), true);
}

void Main::onClicked_multi() {
    // Equals is checked before the radios are disabled, so modify_token reads Equals for a
    // multi-word search.
    ui->radio_equals->setChecked(true);
    set_match_mode_style(QStringLiteral("gray"), false);
}

bool Main::no_files_uploaded() {
    if (ui->listview_files_conc->count() > 0)
        return false;
    // Returns true when no document is loaded, after telling the user, and each search handler
    // then stops.
    display_info_box(no_documents_message());
    return true;
}

void Main::reset_conc_screen() {
    // An empty model clears the table. Each processEvents lets the cleared table and the waiting
    // message paint before the search is started.
    install_model(ui->table_results_concordance, new QStandardItemModel(ui->table_results_concordance));
    QApplication::processEvents();
    ui->label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: "));
    ui->label_n_tkn_found->setText(QStringLiteral("Token(s) Found: "));
    ui->label_time_taken->setText(
        QStringLiteral("Search results may take some time to reflect in UI, please wait..... "));
    QApplication::processEvents();
}

// Every search handler follows this order: check for files, reset the screen, read the pattern
// (which may show help), label the scope, then start the job.
void Main::conc_results_all() {
    if (no_files_uploaded())
        return;
    reset_conc_screen();
    const QString pattern = word_in();
    ui->label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b> All Text Files </b>"));
    populate_table(pattern, combined_files_lines(), std::nullopt, std::nullopt);
}

void Main::conc_results_selected() {
    if (no_files_uploaded())
        return;
    reset_conc_screen();
    const QString pattern = word_in();
    // The pattern is read before the selection is checked, so a help box can appear even when no
    // file is selected.
    const QListWidgetItem* item = ui->listview_files_conc->currentItem();
    if (!item) {
        display_info_box(QStringLiteral("Please select a file first"));
        return;
    }
    const QStringList names{item->text()};
    // Only the chosen names are remembered here; the search itself still gets the combined lines
    // of every file and is narrowed by the scope.
    conc_selected_files = names;
    ui->label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b>") + pelmora::printed_list(names) +
                                    QStringLiteral("</b>"));
    populate_table(pattern, combined_files_lines(), names, std::nullopt);
}

void Main::conc_results_speaker() {
    if (no_files_uploaded())
        return;
    reset_conc_screen();
    const QString pattern = word_in();
    const QListWidgetItem* item = ui->listview_speaker_code->currentItem();
    if (!item) {
        display_info_box(QStringLiteral("Please select a speaker first"));
        return;
    }
    const QString code = item->text();
    conc_selected_speakers = code;
    ui->label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b> ") + code + QStringLiteral(" </b>"));
    populate_table(pattern, combined_files_lines(), std::nullopt, QStringList{code});
}

void Main::conc_results_merge() {
    if (no_files_uploaded())
        return;
    reset_conc_screen();
    const QString pattern = word_in();
    const int tab = ui->tabWidget->currentIndex();
    // Tab 0 holds the file merges and tab 1 the speaker merges. On any other tab, or with no merge
    // selected, nothing runs and the screen stays reset.
    QListWidget* merges = tab == 0   ? ui->listview_files_conc_merged
                          : tab == 1 ? ui->listview_speaker_code_merged
                                     : nullptr;
    if (!merges || !merges->currentItem())
        return;
    // An empty list means the selected label names no merge.
    const QStringList names = pelmora::names_in_merge_label(merges->currentItem()->text());
    if (names.isEmpty()) {
        display_info_box(QStringLiteral("Please select a merge first!"));
        return;
    }
    ui->label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b> ") + pelmora::printed_list(names) +
                                    QStringLiteral(" </b>"));
    if (tab == 0) {
        conc_selected_files = names;
        populate_table(pattern, combined_files_lines(), names, std::nullopt);
    } else {
        conc_selected_speakers = names;
        populate_table(pattern, combined_files_lines(), std::nullopt, names);
    }
}

void Main::populate_table(const QString& pattern, const pelmora::LineTable::Ptr& table,
                          const std::optional<QStringList>& files, const std::optional<QStringList>& speakers) {
    const pelmora::Scope scope{files, speakers};
    // The job captures copies of the pattern, the table and the scope, so it never reads the
    // widgets. An error is thrown as a JobFailure for the runner to report; on success the second
    // lambda puts the outcome on screen.
    start_job<pelmora::ConcordanceOutcome>(
        conc_job, concordance_loader, ui->table_results_concordance, {false, true},
        [pattern, table, scope](const pelmora::CancelFlag* cancel) {
            pelmora::ConcordanceOutcome outcome = pelmora::run_concordance(table, pattern, scope, cancel);
            if (outcome.error)
                throw JobFailure{*outcome.error};
            return outcome;
        },
        [this](pelmora::ConcordanceOutcome& outcome) {
            update_concordance_screen(outcome.result->row_count(), outcome.seconds, new ResultsModel(outcome.result));
        });
}

void Main::update_concordance_screen(int count, double seconds, QAbstractItemModel* model) {
    ui->label_n_tkn_found->setText(QStringLiteral("Token(s) found: <b>%1</b>").arg(count));
    // Two decimals: 0.4567 seconds shows as 0.46.
    ui->label_time_taken->setText(QStringLiteral("Search completed in <b>%1</b> seconds").arg(seconds, 0, 'f', 2));
    install_model(ui->table_results_concordance, model);
    ui->table_results_concordance->resizeColumnsToContents();
    hide_loader(concordance_loader);
    QApplication::processEvents();
    // A new search keeps the chosen keys.
    sort_concordance();
}

// The widgets are set as the request says, and then the search runs over all files as a click
// would. For a multi-word request the match radios are left as they are.
void Main::run_concordance_request(const ConcordanceRequest& request) {
    ui->lineEdit->setText(request.term);
    if (request.mode == pelmora::WordMode::Multi) {
        ui->radio_multi_wd->setChecked(true);
    } else {
        ui->radio_single_wd->setChecked(true);
        // Equals is the fallback for any other match mode.
        QRadioButton* match = request.match == pelmora::MatchMode::StartsWith ? ui->radio_starts_with
                              : request.match == pelmora::MatchMode::EndsWith ? ui->radio_ends_with
                              : request.match == pelmora::MatchMode::Anywhere ? ui->radio_anywhere
                                                                              : ui->radio_equals;
        match->setChecked(true);
    }
    // The keys are set before the search, so update_concordance_screen sorts by them once the
    // results arrive.
    set_concordance_sort(request.sort);
    ui->tabWidget_Concordance->setCurrentWidget(ui->tab_5);
    conc_results_all();
}

void Main::clear_results_conc() {
    install_model(ui->table_results_concordance, nullptr);
    ui->label_n_tkn_found->setText(QStringLiteral("# token(s) found"));
    ui->label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched:"));
    QApplication::processEvents();
}

void Main::set_up_concordance_reading() {
    // sort_bar, sort_runner and the delay timer are created here. sort_concordance and cancel_sort
    // use them, so this must run before either.
    sort_bar = new SortBar(ui->tab_5);
    concordance_loader->raise(); // the indicator stays above everything on its page
    sort_bar->setObjectName(QStringLiteral("sort_bar"));
    // In the row of result buttons, after its expanding spacer: the buttons keep their places.
    ui->horizontalLayout_3->insertWidget(ui->horizontalLayout_3->count() - 1, sort_bar, 0, Qt::AlignVCenter);
    connect(sort_bar, &SortBar::keys_changed, this, [this](const std::vector<pelmora::KwicKey>& keys) {
        concordance_sort = keys;
        sort_concordance();
    });
    sort_runner = new JobRunner(this);
    // A sort that ends within 250 ms never shows the loader. On timeout the loader is shown, with
    // a cancel option, only if the sort is still running and no search job is using the same
    // loader.
    sort_indicator_delay_ = new QTimer(this);
    sort_indicator_delay_->setSingleShot(true);
    sort_indicator_delay_->setInterval(250);
    connect(sort_indicator_delay_, &QTimer::timeout, this, [this] {
        if (sort_runner->busy() && !conc_job->busy()) {
            concordance_loader->set_cancellable(true);
            invoke_loader(concordance_loader, ui->table_results_concordance);
        }
    });
    connect(sort_runner, &JobRunner::finished, this, [this] {
        sort_indicator_delay_->stop();
        // The loader is shared with the search job, so it is hidden only when no search is
        // running.
        if (!conc_job->busy())
            hide_loader(concordance_loader);
    });
    connect(sort_runner, &JobRunner::failed, this, [this](const QString& reason) {
        // cancel_sort puts the model's current keys back in the sort bar, so the bar shows the
        // order that is actually on screen.
        cancel_sort(QStringLiteral("Sort failed"));
        display_file_status(reason);
    });

    // Cells with key words are painted in their keys' colours; other cells are painted as the
    // style paints them.
    ui->table_results_concordance->setItemDelegate(new KeyWordDelegate(ui->table_results_concordance));
    // A double click or Enter on a row shows its line in its document.
    connect(ui->table_results_concordance, &QAbstractItemView::activated, this, &Main::show_row_in_file_view);
    connect(ui->table_results_to_export, &QAbstractItemView::activated, this, &Main::show_row_in_file_view);
}

void Main::set_concordance_sort(const std::vector<pelmora::KwicKey>& keys) {
    concordance_sort = keys;
    sort_bar->set_keys(keys);
}

// Any sort still running is cancelled before a new one is considered.
void Main::sort_concordance() {
    sort_runner->cancel();
    auto* model = qobject_cast<ResultsModel*>(ui->table_results_concordance->model());
    // A copy, so a later change to concordance_sort does not alter this run.
    const std::vector<pelmora::KwicKey> keys = concordance_sort;
    // With no results yet (before the first search), only the status changes, telling which keys
    // will be used.
    if (!model) {
        sort_bar->set_status(keys.empty() ? order_status(keys)
                                          : QStringLiteral("Results will be sorted by %1").arg(keys_text(keys)));
        return;
    }
    // No job is needed when the keys are already applied, when there are no keys, or when the
    // table is empty. For example, clearing the keys on a sorted model calls set_order with null
    // layer and rows, and the rows return to search order.
    if (model->sort_keys() == keys || keys.empty() || model->rowCount() == 0) {
        if (model->sort_keys() != keys)
            model->set_order(keys, nullptr, nullptr);
        sort_bar->set_status(order_status(keys));
        return;
    }
    sort_bar->set_status(
        QStringLiteral("Sorting %1 rows by %2%3").arg(count_text(model->rowCount()), keys_text(keys), QChar(0x2026)));
    sort_indicator_delay_->start();
    // The job reads only what it is given: the frozen results, the corpus and map of now, the cache.
    std::shared_ptr<const pelmora::Concordance> concordance = model->concordance();
    const pelmora::LineTable::Ptr corpus = combined_files_lines();
    // The concordance reads round-bracket notes as speech whatever the analyses do; a layer that
    // does is then built for the sort alone, leaving the shared one to the analyses.
    pelmora::SpeakerMap map = workspace->speaker_map();
    // own_layer keeps the workspace setting. Only the local copy of the map is changed, so the
    // workspace map stays as it was.
    const bool own_layer = map.notes_not_speech();
    map.set_notes_not_speech(false);
    const std::shared_ptr<pelmora::TokenLayerCache> cache = workspace->layer_cache();
    // The QPointer becomes null if the model is deleted before the sort ends.
    QPointer<ResultsModel> target(model);
    sort_runner->run<SortOutcome>(
        [concordance, corpus, map, own_layer, cache, keys](const pelmora::CancelFlag* cancel) {
            yield_to_the_window();
            QElapsedTimer timer;
            timer.start();
            SortOutcome out;
            // Results of a corpus that has changed since are read with a layer of their own,
            // which leaves the shared one to the corpus on screen.
            out.layer = concordance->table == corpus && !own_layer
                            ? cache->get(corpus, map, cancel)
                            : pelmora::TokenLayer::build(concordance->table, map, cancel);
            if (!out.layer)
                return out;
            pelmora::KwicOrder order = pelmora::kwic_order(*concordance, *out.layer, keys, cancel);
            out.error = order.error;
            // The rows are moved into a shared const vector, so the model can hold them without a
            // copy.
            out.rows = std::make_shared<const std::vector<std::int32_t>>(std::move(order.rows));
            out.seconds = timer.nsecsElapsed() / 1e9;
            return out;
        },
        [this, target, keys](SortOutcome& out) {
            // The outcome is dropped if the model was deleted or replaced by a new search while
            // the sort ran.
            if (!target || ui->table_results_concordance->model() != target)
                return;
            if (out.error) {
                cancel_sort(QStringLiteral("Sort failed"));
                display_file_status(*out.error);
                return;
            }
            // A selection of cells means nothing in another order. The columns keep their widths,
            // fitted to the result: they do not jump as the keys change, and fitting them again
            // would hold the window up for no gain (contexts are never longer than 80 characters).
            ui->table_results_concordance->clearSelection();
            // The keys, the layer used for colouring and the row order are set together, so they
            // always match.
            target->set_order(keys, out.layer, out.rows);
            ui->table_results_concordance->scrollToTop();
            sort_bar->set_status(QStringLiteral("%1 rows sorted by %2 in %3 s")
                                     .arg(count_text(target->rowCount()), keys_text(keys))
                                     .arg(out.seconds, 0, 'f', 2));
        });
}

void Main::cancel_sort(const QString& why) {
    sort_runner->cancel();
    auto* model = qobject_cast<ResultsModel*>(ui->table_results_concordance->model());
    if (!model)
        return;
    set_concordance_sort(model->sort_keys());
    QString order = order_status(model->sort_keys());
    // The first letter is lowercased to follow the reason, e.g. "Sort failed: rows in corpus
    // order". order_status never returns an empty string, so the index is valid.
    order[0] = order[0].toLower();
    sort_bar->set_status(why + QStringLiteral(": ") + order);
}

void Main::show_row_in_file_view(const QModelIndex& index) {
    const QAbstractItemModel* model = index.model();
    // Only models with a source column can point to a document; other models are ignored.
    if (!model || model->columnCount() <= pelmora::ColSource)
        return;
    const QString name = model->index(index.row(), pelmora::ColSource).data().toString();
    bool number = false;
    // The line column is 1-based. A value that is not a number, or is below 1, is ignored, and the
    // line is passed to show_document_line 0-based (line - 1).
    const int line = model->index(index.row(), pelmora::ColLine).data().toString().toInt(&number);
    if (!number || line < 1)
        return;
    // The results may name a document that has since been removed from the file list, so its line
    // cannot be shown.
    if (ui->listview_files_conc->findItems(name, Qt::MatchExactly).isEmpty()) {
        display_file_status(QStringLiteral("The document %1 is no longer loaded.").arg(name));
        return;
    }
    show_document_line(name, line - 1);
    // Ctrl+F and the arrow keys work on the text at once.
    ui->label_text_FileView->setFocus();
}
