/*
 * Runs one background job per slot, each wrapped in guarded so that any exception becomes
 * job_failed. Scanning jobs check superseded after the scan and emit nothing once cancelled.
 * Models built here are passed through hand_over to the result thread before their pointers are
 * emitted. Exports and the project write report success as 1 and failure as 0.
 */
#include "window/worker.h"

#include "concordance/engine.h"
#include "concordance/result_rows.h"
#include "project/project_file.h"
#include "window/clipboard_model.h"
#include "window/results_model.h"
#include "window/word_list_model.h"
#include "wordlist/file_view.h"
#include "wordlist/word_count.h"

#include <QThread>

#include <exception>

Worker::Worker(JobInputs inputs, QObject* parent)
    : QObject(parent), search_columns_names(pelmora::result_captions()), in_(std::move(inputs)) {}

template <typename Body> void Worker::guarded(Body body) {
    // bad_alloc is caught first because it derives from std::exception and would otherwise get the
    // general message.
    try {
        body();
    } catch (const std::bad_alloc&) {
        emit job_failed(QStringLiteral("There is not enough memory to finish this task."));
    } catch (const std::exception& e) {
        emit job_failed(QStringLiteral("The task failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

bool Worker::superseded() const {
    return pelmora::cancelled(in_.cancel.get());
}

QAbstractItemModel* Worker::hand_over(QAbstractItemModel* model) const {
    // Without a result thread, the model stays on the thread that created it.
    if (in_.result_thread)
        model->moveToThread(in_.result_thread);
    return model;
}

namespace {
pelmora::Scope scope_of(const JobInputs& in) {
    return {in.files_names_to_search, in.speaker_names_to_search};
}
} // namespace

void Worker::process_concordance_results() {
    guarded([&] {
        const pelmora::ConcordanceOutcome outcome =
            pelmora::run_concordance(in_.org_df, in_.pattern, scope_of(in_), in_.cancel.get());
        // A cancelled run emits neither a failure nor a result.
        if (superseded())
            return;
        if (outcome.error) {
            emit job_failed(*outcome.error);
            return;
        }
        auto* model = hand_over(new ResultsModel(outcome.result));
        emit conc_attributes(outcome.result->row_count(), outcome.seconds, model);
    });
}

void Worker::process_file_view() {
    guarded([&] {
        const pelmora::FileViewFigures f = pelmora::file_view_figures(*in_.org_df, in_.file_name, in_.cancel.get());
        if (superseded())
            return;
        emit file_view_attributes(f.lines, f.words, f.speakers, f.text);
    });
}

void Worker::process_word_list() {
    guarded([&] {
        auto list = std::make_shared<const pelmora::WordList>(
            pelmora::count_words(*in_.org_df, scope_of(in_), in_.sort_by_freq, in_.cancel.get()));
        if (superseded())
            return;
        QStringList words;
        // The words keep the list's own order.
        words.reserve(list->distinct());
        for (const auto& entry : list->entries)
            words.append(entry.first);
        auto* model = hand_over(new WordListModel(list));
        // The total is narrowed to int for the signal.
        emit word_list_attributes(list->distinct(), static_cast<int>(list->total), words, model);
    });
}

void Worker::process_checked_rows() {
    guarded([&] {
        // The rows keep pointing into the frozen results; their texts are cut when shown.
        ClipboardBatch batch;
        // The batch shares the frozen snapshot; source_model must be set here, since it is
        // dereferenced next.
        batch.source = in_.source_model;
        const pelmora::TableSnapshot& s = *in_.source_model;
        // When checked is shorter than rows, the rows past its end count as unchecked.
        for (int r = 0; r < s.rows; ++r)
            if (r < static_cast<int>(s.checked.size()) && s.checked[static_cast<std::size_t>(r)])
                batch.rows.push_back(r);
        emit clipboard_data(hand_over(new ClipboardModel(std::move(batch))));
    });
}

void Worker::export_to_csv() {
    guarded([&] {
        // A missing snapshot or a failed write both report 0.
        const bool ok = in_.source_model && pelmora::export_csv(*in_.source_model, in_.file_path, {in_.flag, false});
        emit export_all(ok ? 1 : 0);
    });
}

void Worker::export_selected_to_csv() {
    guarded([&] {
        const bool ok = in_.source_model && pelmora::export_csv(*in_.source_model, in_.file_path, {false, true});
        emit export_selected(ok ? 1 : 0);
    });
}

void Worker::process_model_data() {
    guarded([&] {
        // The project write reports through the same export_all signal as the full export.
        const bool ok = in_.data_dict && pelmora::write_project(*in_.data_dict, in_.file_path);
        emit export_all(ok ? 1 : 0);
    });
}

void Worker::restore_table_model() {
    guarded([&] {
        ClipboardBatch batch;
        batch.restored = true;
        // Absent rows give an empty clipboard; each restored row index equals its own position.
        std::vector<QStringList> rows = in_.parameters.value_or(std::vector<QStringList>());
        batch.rows.resize(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            batch.rows[r] = static_cast<int>(r);
        batch.source = text_rows_snapshot(std::move(rows));
        emit restore_model(hand_over(new ClipboardModel(std::move(batch))));
    });
}
