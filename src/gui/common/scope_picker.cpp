/*
 * Binds the picker's generated form to an AnalysisScope: a checkable list of documents, one of
 * speakers, and a combo whose indexes 1 and 2 mean only the ticked and all but the ticked
 * speakers. Each tick and each combo change emits changed(); ticking a speaker while the combo is
 * at 0 moves it to 1 without a second signal. scope() reads the form, set_scope() writes it, and
 * summary() puts scope() into words.
 */
#include "common/scope_picker.h"

#include "ui_scope_picker.h"

#include <QSignalBlocker>

namespace {

// The texts of the checked items, in list order.
QStringList ticked(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            names.append(list->item(i)->text());
    return names;
}

void fill(QListWidget* list, const QStringList& names, const QStringList& keep) {
    // Signals are blocked while the list is rebuilt, so clearing and refilling emit no itemChanged
    // and so no changed().
    const QSignalBlocker quiet(list);
    list->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A name ticked before stays ticked if it is still listed; new names start unticked.
        item->setCheckState(keep.contains(name) ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(name);
    }
}

QString listed(const QStringList& names) {
    // Up to three names are spelled out and more are counted: "A, B" for two names, "5 ticked" for
    // five.
    return names.size() <= 3 ? names.join(QStringLiteral(", ")) : QStringLiteral("%1 ticked").arg(names.size());
}

} // namespace

ScopePicker::ScopePicker(QWidget* parent) : QWidget(parent), ui_(new Ui::ScopePicker) {
    ui_->setupUi(this);
    connect(ui_->list_documents, &QListWidget::itemChanged, this, &ScopePicker::changed);
    connect(ui_->list_speakers, &QListWidget::itemChanged, this, [this] {
        // Only when the combo is at index 0 and at least one speaker is ticked; the blocker keeps
        // the combo from emitting too, so a single changed() follows.
        if (ui_->combo_speaker_filter->currentIndex() == 0 && !ticked(ui_->list_speakers).isEmpty()) {
            const QSignalBlocker quiet(ui_->combo_speaker_filter);
            ui_->combo_speaker_filter->setCurrentIndex(1);
        }
        emit changed();
    });
    connect(ui_->combo_speaker_filter, qOverload<int>(&QComboBox::currentIndexChanged), this, &ScopePicker::changed);
}

ScopePicker::~ScopePicker() = default;

void ScopePicker::set_names(const QStringList& documents, const QStringList& speakers) {
    // The current ticks are read before fill() clears each list, which is how they survive the
    // refill.
    fill(ui_->list_documents, documents, ticked(ui_->list_documents));
    fill(ui_->list_speakers, speakers, ticked(ui_->list_speakers));
}

pelmora::AnalysisScope ScopePicker::scope() const {
    pelmora::AnalysisScope scope;
    const QStringList documents = ticked(ui_->list_documents);
    // With no document ticked, documents stays unset, which stands for every document.
    if (!documents.isEmpty())
        scope.documents = documents;
    const QStringList speakers = ticked(ui_->list_speakers);
    // Index 1 is Only and 2 is Except; any other index leaves the scope's default filter.
    switch (ui_->combo_speaker_filter->currentIndex()) {
    case 1:
        scope.filter = pelmora::SpeakerFilter::Only;
        break;
    case 2:
        scope.filter = pelmora::SpeakerFilter::Except;
        break;
    default:
        break;
    }
    // With no speaker ticked, "all but" is everyone; "only" stays a (then empty) choice.
    if (scope.filter != pelmora::SpeakerFilter::All)
        scope.speakers = speakers;
    return scope;
}

void ScopePicker::set_scope(const pelmora::AnalysisScope& scope) {
    const QStringList documents = scope.documents.value_or(QStringList());
    // Not silenced: each tick change emits itemChanged and so changed(), and a speaker ticked
    // while the combo is at 0 moves it to 1 before the combo is set below.
    for (int i = 0; i < ui_->list_documents->count(); ++i)
        ui_->list_documents->item(i)->setCheckState(
            documents.contains(ui_->list_documents->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < ui_->list_speakers->count(); ++i)
        ui_->list_speakers->item(i)->setCheckState(
            scope.speakers.contains(ui_->list_speakers->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    ui_->combo_speaker_filter->setCurrentIndex(static_cast<int>(scope.filter));
}

QString ScopePicker::summary() const {
    const pelmora::AnalysisScope s = scope();
    // Unset documents read as all; a set list is never empty, since scope() sets it only when
    // something is ticked.
    const QString documents = s.documents ? listed(*s.documents) : QStringLiteral("all documents");
    switch (s.filter) {
    case pelmora::SpeakerFilter::Only:
        return documents + QStringLiteral("; only ") +
               (s.speakers.isEmpty() ? QStringLiteral("(none ticked)") : listed(s.speakers));
    case pelmora::SpeakerFilter::Except:
        return documents + (s.speakers.isEmpty() ? QStringLiteral("; all speakers")
                                                 : QStringLiteral("; all speakers but ") + listed(s.speakers));
    case pelmora::SpeakerFilter::All:
        break;
    }
    // Reached for the All filter.
    return documents + QStringLiteral("; all speakers");
}
