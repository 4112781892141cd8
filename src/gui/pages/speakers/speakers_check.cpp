// The Check tab of the Speakers page: the codes with flags and suggestions, what each document
// lacks, and the way from a suggestion into the speaker map.

#include "common/job_runner.h"
#include "common/result_table_model.h"
#include "pages/speakers/speaker_map_editor.h"
#include "pages/speakers/speakers_page.h"

#include "ui_speakers_page.h"

#include <QElapsedTimer>

#include <set>

using namespace pelmora;

namespace {

// What the check job hands back to the GUI thread: check stays null when the cache gives no layer,
// and seconds is the time the work took.
struct CheckOutcome {
    std::shared_ptr<const TranscriptCheck> check;
    double seconds = 0;
};

// Joins a count with the right noun: counted(1, "code", "codes") gives "1 code", and counted(0,
// ...) gives "0 codes".
QString counted(qint64 n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

} // namespace

// A quiet run skips the empty-corpus test and its message. check_requested_ is set before the job
// starts, so a later map change runs the check again.
void SpeakersPage::start_check(bool quiet) {
    if (!quiet && no_documents(check_job_))
        return;
    check_requested_ = true;
    // The cache, corpus and map are read on the GUI thread when the job starts; the worker uses
    // only these captures and the cancel flag.
    check_job_.runner->run<CheckOutcome>(
        [cache = workspace().layer_cache(), table = workspace().corpus(),
         map = workspace().speaker_map()](const CancelFlag* cancel) {
            QElapsedTimer timer;
            timer.start();
            CheckOutcome out;
            if (const TokenLayer::Ptr layer = cache->get(table, map, cancel))
                out.check = check_transcripts(layer, cancel);
            out.seconds = timer.nsecsElapsed() / 1e9;
            return out;
        },
        [this](CheckOutcome& out) {
            // Without a check, the old tables and status stay on screen unchanged.
            if (!out.check)
                return;
            check_ = out.check;
            // The code table comes first and the document table second, and the two indices below
            // rely on that order.
            std::vector<ResultTable> tables = check_tables(check_);
            ui_->table_check_codes->result_model()->set_table(tables[0]);
            ui_->table_check_documents->result_model()->set_table(tables[1]);
            int flagged = 0;
            int suggested = 0;
            for (const CodeCheck& c : check_->codes) {
                // Every code with a flag counts as flagged, but an Empty flag brings no
                // suggestion. Flags None, Empty and one other flag give flagged 2 and suggested 1.
                flagged += c.flag != CodeFlag::None;
                suggested += c.flag != CodeFlag::None && c.flag != CodeFlag::Empty;
            }
            qint64 stray = 0;
            qint64 before = 0;
            for (const DocumentCheck& d : check_->documents) {
                // Each unmatched-bracket line of each document counts once, and the tokens before
                // the first tag are summed across all documents.
                stray += static_cast<qint64>(d.unmatched_bracket_lines.size());
                before += d.tokens_before_first_speaker_tag;
            }
            // For example "120 codes, 3 flagged (2 suggestions); 1 line with an unmatched bracket;
            // 0 tokens before a first speaker tag; 0.42 s".
            check_job_.status->setText(
                QStringLiteral("%1, %2 flagged (%3); %4 with an unmatched bracket; %5 before a first speaker tag; "
                               "%6 s")
                    .arg(counted(static_cast<qint64>(check_->codes.size()), QStringLiteral("code"),
                                 QStringLiteral("codes")))
                    .arg(flagged)
                    .arg(counted(suggested, QStringLiteral("suggestion"), QStringLiteral("suggestions")))
                    .arg(counted(stray, QStringLiteral("line"), QStringLiteral("lines")))
                    .arg(counted(before, QStringLiteral("token"), QStringLiteral("tokens")))
                    .arg(QString::number(out.seconds, 'f', 2)));
        });
}

void SpeakersPage::use_suggestions() {
    if (!check_) {
        inform(QStringLiteral("Run the check first, then select the codes whose suggestions you want."));
        return;
    }
    // selectedIndexes gives one index per cell of each selected row; the set keeps each table row
    // once and in ascending order.
    std::set<int> chosen;
    const ResultTableModel* model = ui_->table_check_codes->result_model();
    for (const QModelIndex& index : ui_->table_check_codes->selectionModel()->selectedIndexes())
        chosen.insert(model->table_row(index.row()));
    if (chosen.empty()) {
        inform(QStringLiteral("Select rows of the code table first (Ctrl+click to choose several)."));
        return;
    }
    const std::vector<SpeakerMap::Entry> entries =
        suggested_entries(*check_, std::vector<int>(chosen.begin(), chosen.end()));
    if (entries.empty()) {
        inform(QStringLiteral("None of the chosen codes has a suggestion."));
        return;
    }
    const QStringList changes = ui_->map_editor->use_entries(entries);
    inform(QStringLiteral("The speaker map now has:\n") + changes.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nThe figures on the Speakers page are computed again under it."));
}

// Opens the double-clicked document in File View at its first unmatched bracket, or at its first
// line when it has none.
void SpeakersPage::show_checked_document(const QModelIndex& index) {
    if (!check_ || !index.isValid())
        return;
    // d indexes both check_->documents and the layer's document table, so a document's check row
    // and the document itself share one index.
    const int d = ui_->table_check_documents->result_model()->table_row(index.row());
    const DocumentCheck& document = check_->documents[static_cast<std::size_t>(d)];
    // Lines in the table count from 1; File View counts from 0.
    const int line = document.unmatched_bracket_lines.empty() ? 0 : document.unmatched_bracket_lines.front() - 1;
    host()->show_in_file_view(check_->layer->table()->document(d).name(), line);
}
