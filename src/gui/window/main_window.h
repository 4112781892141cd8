#pragma once

#include "analysis/kwic_sort.h"
#include "analysis/speaker_map.h"
#include "common/dialogs.h"
#include "common/job_runner.h"
#include "common/spinner_widget.h"
#include "common/workspace.h"
#include "concordance/search_term.h"
#include "corpus/cancel.h"
#include "corpus/ingestion.h"
#include "corpus/line_table.h"
#include "corpus/selection.h"
#include "export/csv.h"
#include "ui_main_window.h"

#include <QMainWindow>
#include <QPointer>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QTimer;
class JobRunner;
class SortBar;
class SpinnerWidget;
class ClipboardModel;
class AnalysesTab;
class WindowHost;
struct ConcordanceRequest;
namespace pelmora {
struct ProjectRecord;
}

/**
 * The main window and its controller: owns the working state for the whole run and holds one
 * method per command. The commands are defined in the folder of their subsystem.
 */
class Main : public QMainWindow {
    Q_OBJECT

public:
    /** `dialogs` shows every box and file dialog; the real Qt ones when none is given (tests script them). */
    explicit Main(std::unique_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~Main() override;

    /** The window's widgets by their names in the form, for tests and tools that drive it as a user does. */
    Ui_MainWindow& form() const { return *ui; }

    // The working state. The corpus and the speaker map live in the workspace, which tells the
    // pages of every change.
    Workspace* workspace = nullptr;
    const pelmora::LineTable::Ptr& combined_files_lines() const { return workspace->corpus(); }
    std::optional<QString> pmr_file_name;
    pelmora::Selection conc_selected_files;
    pelmora::Selection conc_selected_speakers;
    pelmora::Selection wordlist_selected_files;
    pelmora::Selection wordlist_selected_speakers;
    std::optional<pelmora::ActiveSelection> active_selection;
    ClipboardModel* table_results_to_export_model = nullptr;
    /** The concordance's sort keys; none shows the rows in corpus order. */
    std::vector<pelmora::KwicKey> concordance_sort;
    /** The sort keys' boxes on the Concordance page, and the job that sorts the shown rows. */
    SortBar* sort_bar = nullptr;
    JobRunner* sort_runner = nullptr;

    // The Analyses page and what its pages get from the window.
    AnalysesTab* analyses_tab = nullptr;
    WindowHost* analysis_host = nullptr;

    // One runner per kind of job. A search, word list, file view, load or restore replaces the
    // running one of its kind; transfers, exports and saves are each carried out and report.
    JobRunner* conc_job = nullptr;
    JobRunner* word_list_job = nullptr;
    JobRunner* file_view_job = nullptr;
    JobRunner* load_job = nullptr;
    JobRunner* restore_job = nullptr;
    JobRunner* transfer_job = nullptr;
    JobRunner* export_job = nullptr;
    JobRunner* save_job = nullptr;

    // Busy indicators, one per page.
    SpinnerWidget* concordance_loader = nullptr;
    SpinnerWidget* wordlist_loader = nullptr;
    SpinnerWidget* file_view_loader = nullptr;
    SpinnerWidget* clipboard_loader = nullptr;
    SpinnerWidget* file_upload_loader = nullptr;
    SpinnerWidget* import_tab_loader = nullptr;

    // Shell (app/main_window.cpp).
    void Handel_Buttons();
    void display_info_box(const QString& message);
    void display_file_status(const QString& message);
    void about_box();
    void quit_app();

    // Corpus intake and lists (corpus/main_corpus.cpp).
    void upload_files();
    void handle_imported_text();
    void clear_imported_text();
    QStringList get_speaker_names() const;
    /** Loads a batch of files in a job behind a progress box; cancellable. */
    void load_files_in_background(const QStringList& paths);
    void SET_SELECTED_TO_FALSE();
    void SET_SELECTED_TO_FALSE_Merged();
    void SET_SELECTED_TO_FALSE_TextFiles();
    void SET_SELECTED_TO_FALSE_Spks_Merged();
    void SET_SELECTED_TO_FALSE_Spks();
    void MERGE();
    void delete_selected_items();
    void delete_merged_items();
    void delete_all_files();
    void new_window();
    void clear_all_data();

    // Jobs (jobs/main_jobs.cpp).
    void invoke_loader(SpinnerWidget* loader, QWidget* target);
    void hide_loader(SpinnerWidget* loader);
    /** Supersedes a kind's job: it is asked to stop and its result is dropped. */
    void stop_thread(JobRunner* runner);
    /** Stops every job that is still working, as Escape and the indicators' Cancel buttons ask. */
    void cancel_running_jobs();

    // Concordance (concordance/main_concordance.cpp).
    QString word_in();
    QString modify_token(const QString& token);
    void show_warning(const QString& message, pelmora::WordMode radio_to_select);
    void onClicked_single();
    void onClicked_multi();
    bool no_files_uploaded();
    void reset_conc_screen();
    void conc_results_all();
    void conc_results_selected();
    void conc_results_speaker();
    void conc_results_merge();
    void populate_table(const QString& pattern, const pelmora::LineTable::Ptr& table,
                        const std::optional<QStringList>& files, const std::optional<QStringList>& speakers);
    void update_concordance_screen(int count, double seconds, QAbstractItemModel* model);
    void clear_results_conc();
    /** Runs a concordance asked for by another page, as the ALL search runs it. */
    void run_concordance_request(const ConcordanceRequest& request);
    /** Sets the sort keys and shows them in the sort boxes; the shown rows follow. */
    void set_concordance_sort(const std::vector<pelmora::KwicKey>& keys);
    /** Orders the shown rows by the sort keys, in a job; the window goes on meanwhile. */
    void sort_concordance();
    /** Shows the document and line of a result or clipboard row in File View. */
    void show_row_in_file_view(const QModelIndex& index);

    // Word list and file view (wordlist/main_wordlist.cpp).
    void word_list();
    void update_word_list(int distinct, int total, const QStringList& words, QAbstractItemModel* model);
    void search_word_list();
    void clear_wordlist();
    void file_view();
    void update_file_view(int lines, int words, const QStringList& speakers, const QString& text);
    void clear_file_view();
    /** Shows a document in File View, scrolled to a line (0-based) and marked. */
    void show_document_line(const QString& name, int line);

    // Clipboard and exports (export/main_export.cpp).
    void select_all_check_boxes();
    void transfer_checked_rows();
    void update_clipboard(QAbstractItemModel* model);
    void clear_clipboard();
    void export_all_concordance();
    void export_conc_results();
    void export_clipboard();
    void download_word_list();
    void export_status(int outcome);
    /** How a job that writes a file ended: nullopt when it was written, else why not. */
    using WriteOutcome = std::optional<QString>;
    /** Reports a write as export_status() does, naming the reason when it is not a matter of permissions. */
    void write_status(const WriteOutcome& failure);
    /** Discards every diagnostic of the toolkit; installed by Check/Uncheck All. */
    static void suppress_qt_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message);

    // Project files (project/main_project.cpp).
    void save();
    void save_as();
    void save_state(const QString& path);
    void load_state();
    /** Opens a project as Open does once the file is chosen: checked first, a bad file changes nothing. */
    void open_project(const QString& path);
    /** Puts a project's working state in place of the current one (the file was read and checked). */
    void restore_project(const QString& path, const pelmora::ProjectRecord& record);
    int define_search_space(const QString& label, const pelmora::Selection& files, const pelmora::Selection& speakers);
    void restore_tables(QAbstractItemModel* model);

signals:
    /** The user asked running jobs to stop (Escape, a Cancel button, closing the window). */
    void cancel_requested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Dialogs& dialogs() { return *dialogs_; }
    /** How a kind's job shows itself: whether its indicator only flashes, and whether it offers Cancel. */
    struct JobEnd {
        bool flash = false;
        bool cancellable = false;
    };
    /**
     * The job pattern shared by every kind: a kind whose latest run wins drops its running job;
     * the indicator covers `cover` (none: the command showed it earlier); `work` runs on the
     * kind's runner with frozen inputs, and `done` gets its result on this thread. A failure
     * hides the indicator and says why.
     */
    template <typename Result>
    void start_job(JobRunner* runner, SpinnerWidget* loader, QWidget* cover, JobEnd end,
                   std::function<Result(const pelmora::CancelFlag*)> work, std::function<void(Result&)> done) {
        stop_thread(runner);
        const int generation = runner->generation();
        if (cover) {
            loader->set_cancellable(end.cancellable);
            invoke_loader(loader, cover);
            // The wait for the indicator to paint can run another command of this kind (type-ahead
            // in a list moves the current word at each key): the latest command wins.
            if (runner->generation() != generation)
                return;
        }
        runner->run<Result>(std::move(work), std::move(done));
        if (end.flash)
            hide_loader(loader);
    }
    /** A runner of the window's whose failures hide `loader` and say why. */
    JobRunner* make_runner(JobRunner::Policy policy, SpinnerWidget* loader);
    /** Stops the kind's job if it is still working; false when there was none. */
    bool cancel_job(JobRunner* runner, SpinnerWidget* loader);
    /** Cancels the job whose indicator this is, and resets its page saying so. */
    void cancel_page_job(SpinnerWidget* loader);
    /** The export pattern: ask for a path, then write what `view` shows in a job of the given slot. */
    void start_export(QAbstractItemView* view, SpinnerWidget* loader, pelmora::ExportChoice choice);
    /** Shows a failed job's reason and hides the indicator it left running. */
    void job_failed(SpinnerWidget* loader, const QString& reason);
    /** Cancels and waits for every job, so none outlives the window. */
    void stop_all_jobs();
    /** Sets a new model on a view and disposes of the one it replaces. */
    void install_model(QAbstractItemView* view, QAbstractItemModel* model);
    /** The texts of a list's entries, top to bottom. */
    static QStringList list_entries(const QListWidget* list);
    /** Empties a list without reporting a change of its current item (a reset is not a choice). */
    static void empty_list(QListWidget* list);
    void set_match_mode_style(const QString& text_colour, bool enabled);
    /** Mounts the sort boxes on the Concordance page and links the tables to File View. */
    void set_up_concordance_reading();
    /** Stops a running sort; the rows keep the order they show, and the boxes show its keys. */
    void cancel_sort(const QString& why);
    void set_up_shortcuts();
    void hold_panel_fonts();
    void fit_screen();
    /**
     * The path with ".suffix" added when the typed name has no suffix at all (the real save
     * dialog already adds it, asking before it replaces a file; this covers any other dialog).
     */
    static QString with_suffix(const QString& path, const QString& suffix);
    /** Gives a page and every widget on it without a font of its own the panel's font. */
    static void give_page_font(QWidget* page, const QFont& font);

    std::unique_ptr<Ui_MainWindow> ui;
    std::unique_ptr<Dialogs> dialogs_;
    std::vector<JobRunner*> runners_;
    bool closing_ = false;
    int file_view_line_ = -1;                // the line to show once the file view job reports
    QTimer* sort_indicator_delay_ = nullptr; // a short sort shows no busy indicator
};
