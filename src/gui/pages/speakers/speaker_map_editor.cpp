/*
 * Keeps the speaker map as an editable table (the draft) beside applied_, the map last loaded from
 * or applied to the workspace. load and import_csv refill the table through append_row and
 * set_row; draft reads it back into a SpeakerMap, refusing a row with neither a speaker nor the
 * Annotation tick and a repeated code-and-document pair. apply and use_entries set applied_ before
 * writing to the workspace, so the change notification that follows keeps the draft. filling_ is
 * raised while code writes cells so the itemChanged handler reacts only to the user's edits, and
 * update_notes, run after every change, compares the draft with applied_ to enable Apply and
 * Revert. Most methods use host_ without checking it, so attach must come before any button is
 * used.
 */
#include "pages/speakers/speaker_map_editor.h"

#include "common/analysis_host.h"
#include "common/dialogs.h"
#include "common/table_export.h"
#include "export/csv.h"

#include "ui_speaker_map_editor.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QStyledItemDelegate>

using pelmora::SpeakerMap;

namespace {

// Indices of the table's four columns, in the order append_row fills them.
enum Column { ColCode, ColSpeaker, ColAnnotation, ColDocument };

const QString kArrow = QStringLiteral(" \u2192 ");

QString tag(const QString& code) {
    return QLatin1Char('[') + code + QLatin1Char(']');
}

// The tag as an entry names it: everywhere, or in one document.
QString tag_in(const QString& code, const QString& document) {
    // tag_in("A", "") gives "[A]"; with a document named "interview" it gives "[A] in interview".
    return document.isEmpty() ? tag(code) : QStringLiteral("%1 in %2").arg(tag(code), document);
}

QString meaning(const SpeakerMap::Entry& entry) {
    // An entry without a speaker is an annotation, which is how it is named in change lines and
    // notes.
    return entry.speaker ? *entry.speaker : QStringLiteral("annotation");
}

// Each line is escaped before joining with <br>, so a code or name holding "<" or "&" is shown as
// text in the label.
QString html_lines(const QStringList& lines) {
    QStringList escaped;
    for (const QString& line : lines)
        escaped.append(line.toHtmlEscaped());
    return escaped.join(QStringLiteral("<br>"));
}

// The cell editor takes the table's font: the window gives its pages' widgets their font outright,
// and an editor made later would otherwise take the application's.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setFont(option.font);
        return editor;
    }
};

} // namespace

SpeakerMapEditor::SpeakerMapEditor(QWidget* parent) : QWidget(parent), ui_(new Ui::SpeakerMapEditor) {
    ui_->setupUi(this);
    // Parented to the table, which owns it.
    ui_->table_map->setItemDelegate(new CellDelegate(ui_->table_map));
    QHeaderView* header = ui_->table_map->horizontalHeader();
    header->setSectionResizeMode(ColCode, QHeaderView::Stretch);
    header->setSectionResizeMode(ColSpeaker, QHeaderView::Stretch);
    header->setSectionResizeMode(ColAnnotation, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColDocument, QHeaderView::Stretch);
    header->setHighlightSections(false);
    // Row height follows the font: its height plus 8 pixels of room for the editor.
    ui_->table_map->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    connect(ui_->btn_map_add, &QPushButton::clicked, this, &SpeakerMapEditor::add_row);
    connect(ui_->btn_map_remove, &QPushButton::clicked, this, &SpeakerMapEditor::remove_rows);
    connect(ui_->btn_map_import, &QPushButton::clicked, this, &SpeakerMapEditor::import_csv);
    connect(ui_->btn_map_export, &QPushButton::clicked, this, &SpeakerMapEditor::export_csv);
    connect(ui_->btn_map_apply, &QPushButton::clicked, this, &SpeakerMapEditor::apply);
    connect(ui_->btn_map_revert, &QPushButton::clicked, this, &SpeakerMapEditor::load);
    connect(ui_->check_notes, &QCheckBox::toggled, this, &SpeakerMapEditor::set_notes_not_speech);
    connect(ui_->table_map, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_)
            return;
        // Ticking or unticking Annotation rebuilds the row through set_row, so the speaker cell is
        // greyed or made editable at once; set_row raises filling_, so its own writes do not loop
        // back here. An unticked row takes its speaker from whatever the cell still holds.
        if (item->column() == ColAnnotation) {
            const int row = item->row();
            const SpeakerMap::Entry entry{ui_->table_map->item(row, ColCode)->text(),
                                          item->checkState() == Qt::Checked
                                              ? std::nullopt
                                              : std::optional<QString>(ui_->table_map->item(row, ColSpeaker)->text()),
                                          ui_->table_map->item(row, ColDocument)->text()};
            set_row(row, entry);
        }
        // Every user edit, in any column, refreshes the notes and the Apply and Revert buttons.
        update_notes();
    });
}

SpeakerMapEditor::~SpeakerMapEditor() = default;

void SpeakerMapEditor::attach(AnalysisHost* host) {
    host_ = host;
    connect(&host->workspace(), &Workspace::corpus_changed, this, &SpeakerMapEditor::working_state_changed);
    connect(&host->workspace(), &Workspace::speaker_map_changed, this, &SpeakerMapEditor::working_state_changed);
    // Whenever some layer becomes ready its codes feed the notes, without the editor asking for a
    // layer to be built.
    connect(&host->workspace(), &Workspace::layer_ready, this, [this](const pelmora::TokenLayer::Ptr& layer) {
        codes_ = layer->codes();
        corpus_known_ = layer->document_count() > 0;
        update_notes();
    });
    // The window mounts its pages before it has a corpus: the lists wait for the first change.
    load();
}

void SpeakerMapEditor::working_state_changed() {
    // A project opened or New replaced the map: the draft follows it. A change made here (Apply,
    // a suggestion) is already in the draft, and edits not applied yet stay.
    if (host_->workspace().speaker_map() != applied_)
        load();
    refresh_codes();
}

// Refreshed when shown, because while hidden refresh_codes only takes a layer the cache already
// holds.
void SpeakerMapEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (host_)
        refresh_codes();
}

void SpeakerMapEditor::refresh_codes() {
    // Cleared first: without a layer corpus_known_ stays false and update_notes lists no code as
    // missing from the documents.
    codes_.clear();
    corpus_known_ = false;
    // Visible, it asks for the current layer; hidden, it only peeks at the cache for the current
    // corpus and map.
    const pelmora::TokenLayer::Ptr layer =
        isVisible() ? host_->workspace().current_layer() : host_->workspace().layer_cache()->peek(host_->workspace().corpus(), host_->workspace().speaker_map());
    if (layer) {
        codes_ = layer->codes();
        corpus_known_ = layer->document_count() > 0;
    }
    update_notes();
}

void SpeakerMapEditor::load() {
    applied_ = host_->workspace().speaker_map();
    {
        // Blocked so that setting the box does not fire set_notes_not_speech and write the map
        // back to the workspace.
        const QSignalBlocker quiet(ui_->check_notes);
        ui_->check_notes->setChecked(applied_.notes_not_speech());
    }
    // Raised for the whole refill so itemChanged calls during it are ignored; update_notes runs
    // once at the end instead.
    filling_ = true;
    ui_->table_map->setRowCount(0);
    for (const SpeakerMap::Entry& entry : applied_.entries())
        append_row(entry);
    filling_ = false;
    update_notes();
}

int SpeakerMapEditor::append_row(const SpeakerMap::Entry& entry) {
    const int row = ui_->table_map->rowCount();
    // The caller's value is restored, so inside load or import_csv filling_ stays raised until
    // they finish.
    const bool filling = filling_;
    filling_ = true;
    ui_->table_map->insertRow(row);
    ui_->table_map->setItem(row, ColCode, new QTableWidgetItem);
    ui_->table_map->setItem(row, ColSpeaker, new QTableWidgetItem);
    auto* tick = new QTableWidgetItem;
    // The annotation cell is only a tick: checkable and selectable, never text-editable.
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    ui_->table_map->setItem(row, ColAnnotation, tick);
    ui_->table_map->setItem(row, ColDocument, new QTableWidgetItem);
    set_row(row, entry);
    filling_ = filling;
    return row;
}

void SpeakerMapEditor::set_row(int row, const SpeakerMap::Entry& entry) {
    const bool filling = filling_;
    filling_ = true;
    QTableWidget* table = ui_->table_map;
    table->item(row, ColCode)->setText(entry.code);
    QTableWidgetItem* speaker = table->item(row, ColSpeaker);
    // An annotation has no speaker: the cell keeps what was typed (a tick by mistake loses
    // nothing) but is greyed and not read.
    if (entry.speaker)
        speaker->setText(*entry.speaker);
    // Without ItemIsEnabled or ItemIsEditable the speaker cell of an annotation can be neither
    // edited nor typed into.
    speaker->setFlags(entry.speaker ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                    : Qt::ItemIsSelectable);
    speaker->setForeground(entry.speaker ? QColor(Qt::white) : QColor(110, 116, 130));
    table->item(row, ColAnnotation)->setCheckState(entry.speaker ? Qt::Unchecked : Qt::Checked);
    table->item(row, ColDocument)->setText(entry.document);
    filling_ = filling;
}

std::optional<SpeakerMap> SpeakerMapEditor::draft(QString* error) const {
    SpeakerMap map;
    map.set_notes_not_speech(ui_->check_notes->isChecked());
    QHash<QPair<QString, QString>, int> rows;
    const QTableWidget* table = ui_->table_map;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString code = table->item(row, ColCode)->text();
        const QString speaker = table->item(row, ColSpeaker)->text();
        const bool annotation = table->item(row, ColAnnotation)->checkState() == Qt::Checked;
        const QString document = table->item(row, ColDocument)->text();
        // A row with every cell blank is skipped, so an added row left empty does not block Apply
        // or Export.
        if (code.isEmpty() && speaker.isEmpty() && !annotation && document.isEmpty())
            continue; // a row added and left empty
        // Rows are numbered from 1 in messages: an unticked third row for code B with no speaker
        // gives "Row 3: give the speaker that [B] stands for, or tick Annotation."
        if (!annotation && speaker.isEmpty()) {
            *error = QStringLiteral("Row %1: give the speaker that %2 stands for, or tick Annotation.")
                         .arg(row + 1)
                         .arg(tag(code));
            return std::nullopt;
        }
        // Keyed on code and document, so the same code may have one entry per document plus one
        // for all; [A] with no document on rows 1 and 4 gives "Row 4: [A] is already on row 1."
        const auto key = qMakePair(code, document);
        if (rows.contains(key)) {
            *error = QStringLiteral("Row %1: %2 is already on row %3.")
                         .arg(row + 1)
                         .arg(tag_in(code, document))
                         .arg(rows[key] + 1);
            return std::nullopt;
        }
        rows.insert(key, row);
        // A ticked row becomes an annotation even if its speaker cell still holds text.
        map.set(code, annotation ? std::nullopt : std::optional<QString>(speaker), document);
    }
    return map;
}

QStringList SpeakerMapEditor::use_entries(const std::vector<SpeakerMap::Entry>& entries) {
    // Starts from the map in effect, not the draft, so only these entries take effect and other
    // unapplied rows stay pending.
    SpeakerMap map = host_->workspace().speaker_map();
    QStringList changes;
    for (const SpeakerMap::Entry& entry : entries) {
        QString line = tag_in(entry.code, entry.document) + kArrow + meaning(entry);
        // For example "[A] → Anna (was annotation)", or "(already so)" when the entry is
        // unchanged.
        if (const SpeakerMap::Entry* old = map.find(entry.code, entry.document))
            line += *old == entry ? QStringLiteral(" (already so)") : QStringLiteral(" (was %1)").arg(meaning(*old));
        changes.append(line);
        map.set(entry.code, entry.speaker, entry.document);
        // Finds the row with the same code and document; it is updated in place, or a new row is
        // added when none matches.
        int row = 0;
        while (row < ui_->table_map->rowCount() && (ui_->table_map->item(row, ColCode)->text() != entry.code ||
                                                    ui_->table_map->item(row, ColDocument)->text() != entry.document))
            ++row;
        if (row < ui_->table_map->rowCount())
            set_row(row, entry);
        else
            append_row(entry);
    }
    // Recorded first, so that the change coming back from the host keeps the draft.
    applied_ = map;
    host_->workspace().set_speaker_map(map);
    update_notes();
    return changes;
}

void SpeakerMapEditor::add_row() {
    // The speaker is an empty string rather than nullopt, so the new row starts without the
    // Annotation tick.
    const int row = append_row({QString(), QString()});
    ui_->table_map->setCurrentCell(row, ColCode);
    ui_->table_map->editItem(ui_->table_map->item(row, ColCode));
    update_notes();
}

void SpeakerMapEditor::remove_rows() {
    QList<int> rows;
    for (const QModelIndex& index : ui_->table_map->selectionModel()->selectedRows())
        rows.append(index.row());
    // With no whole rows selected, the current row is removed instead.
    if (rows.isEmpty() && ui_->table_map->currentRow() >= 0)
        rows.append(ui_->table_map->currentRow());
    // Removed from the highest index down, so each removal leaves the indices still to remove
    // unchanged.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        ui_->table_map->removeRow(row);
    update_notes();
}

void SpeakerMapEditor::import_csv() {
    const QString path = host_->dialogs().open_file_name(this, QStringLiteral("Import Speaker Map"),
                                                         QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    if (path.isEmpty())
        return;
    // Read into a fresh map first, so a file that cannot be read leaves the table as it was.
    SpeakerMap map;
    QString error;
    if (!SpeakerMap::read_file(path, &map, &error)) {
        show_box(QStringLiteral("The speaker map %1 cannot be read: %2. Nothing was changed.").arg(path, error));
        return;
    }
    // The file's rows replace the draft without being applied, and the notes check box keeps its
    // own state.
    filling_ = true;
    ui_->table_map->setRowCount(0);
    for (const SpeakerMap::Entry& entry : map.entries())
        append_row(entry);
    filling_ = false;
    update_notes();
}

void SpeakerMapEditor::export_csv() {
    QString error;
    // Checked with the same rules as Apply, so an export never holds an empty speaker or a
    // repeated entry.
    const std::optional<SpeakerMap> map = draft(&error);
    if (!map) {
        show_box(QStringLiteral("The speaker map was not exported. ") + error);
        return;
    }
    const QString path = host_->dialogs().save_file_name(this, QStringLiteral("Save File"),
                                                         QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    if (path.isEmpty())
        return;
    const QByteArray csv = map->to_csv();
    // The writer reports success only if every byte of the CSV was written.
    show_box(export_message(
        pelmora::write_file_atomically(path, [&](QIODevice* out) { return out->write(csv) == csv.size(); })));
}

void SpeakerMapEditor::apply() {
    QString error;
    const std::optional<SpeakerMap> map = draft(&error);
    if (!map) {
        show_box(QStringLiteral("The speaker map was not applied. ") + error);
        return;
    }
    // Recorded before the workspace is told, so working_state_changed finds the maps equal and
    // keeps the table.
    applied_ = *map;
    host_->workspace().set_speaker_map(*map);
    update_notes();
}

void SpeakerMapEditor::set_notes_not_speech(bool on) {
    // The setting takes effect at once; entries not applied yet stay a draft.
    SpeakerMap map = host_->workspace().speaker_map();
    map.set_notes_not_speech(on);
    applied_.set_notes_not_speech(on);
    host_->workspace().set_speaker_map(map);
    update_notes();
}

void SpeakerMapEditor::update_notes() {
    if (!host_)
        return;
    QString error;
    const std::optional<SpeakerMap> map = draft(&error);
    QStringList notes;
    // Stays true for an invalid draft, so Apply can report the error and Revert can drop it.
    bool pending = true;
    if (!map) {
        notes.append(error);
    } else {
        for (const SpeakerMap::Entry& entry : map->chained_entries()) {
            // For [A] → B with B itself mapped to C, the note says [A] shows as B, since an alias
            // is resolved only once.
            const QString& alias = *entry.speaker;
            const std::optional<QString> next = map->resolve(alias, entry.document);
            notes.append(QStringLiteral("%1%2%3, which is itself mapped (%3%2%4): an alias resolves in one step, so "
                                        "%1 shows as %3.")
                             .arg(tag_in(entry.code, entry.document), kArrow, alias,
                                  next.value_or(QStringLiteral("annotation"))));
        }
        // Without a known corpus no code is reported as missing, since codes_ would then be empty.
        const QStringList nowhere = corpus_known_ ? map->codes_not_in(codes_) : QStringList();
        for (const QString& code : nowhere)
            notes.append(QStringLiteral("%1 occurs in no loaded document; its entry is kept.").arg(tag(code)));
        // The loaded documents are listed only when some entry names a document.
        if (map->has_document_entries()) {
            const pelmora::LineTable::Ptr table = host_->workspace().corpus();
            QStringList loaded;
            for (int d = 0; table && d < table->document_count(); ++d)
                loaded.append(table->document(d).name());
            for (const QString& document : map->documents_not_in(loaded))
                notes.append(QStringLiteral("No document named %1 is loaded; its entries are kept.").arg(document));
        }
        // Any difference from applied_, including rows not applied yet, keeps Apply and Revert
        // enabled.
        pending = *map != applied_;
        if (pending)
            notes.append(QStringLiteral("Not applied yet: Apply puts these entries into effect."));
        else
            notes.append(QStringLiteral("In effect: %1 %2. Codes without an entry stand for themselves; the map "
                                        "changes only the analyses of the Analyses tab, not the Concordance, Word List "
                                        "or Speaker Code list.")
                             .arg(map->entries().size())
                             .arg(map->entries().size() == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
    }
    ui_->label_map_notes->setText(html_lines(notes));
    ui_->btn_map_apply->setEnabled(pending);
    ui_->btn_map_revert->setEnabled(pending);
}

void SpeakerMapEditor::show_box(const QString& text) {
    host_->dialogs().information(this, QStringLiteral("Information Box"), text);
}
