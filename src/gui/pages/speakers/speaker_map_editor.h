#pragma once

#include "analysis/speaker_map.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class SpeakerMapEditor;
}
class AnalysisHost;

/**
 * Edits the speaker map as a table of code, speaker, annotation tick and document (empty: every
 * document). Edits stay a draft until Apply puts them into the working state; Import CSV fills the
 * draft, Export CSV writes it. The check box beside them says whether round-bracket notes are
 * speech, and takes effect at once. A note under the table says what the entries shown do:
 * aliases of aliases, entries for codes that occur nowhere or documents that are not loaded,
 * changes not applied yet.
 */
class SpeakerMapEditor : public QWidget {
    Q_OBJECT

public:
    explicit SpeakerMapEditor(QWidget* parent = nullptr);
    ~SpeakerMapEditor() override;

    void attach(AnalysisHost* host);
    /**
     * Sets entries in the map in effect and in the draft (other draft changes stay pending);
     * returns one line per entry saying what it changed.
     */
    QStringList use_entries(const std::vector<pelmora::SpeakerMap::Entry>& entries);
    /** The entries shown with the notes setting, or nullopt with the row at fault in *error. */
    std::optional<pelmora::SpeakerMap> draft(QString* error) const;

    Ui::SpeakerMapEditor* ui() const { return ui_.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    /** Shows the map in effect, dropping the draft. */
    void load();
    int append_row(const pelmora::SpeakerMap::Entry& entry);
    void set_row(int row, const pelmora::SpeakerMap::Entry& entry);
    void add_row();
    void remove_rows();
    void import_csv();
    void export_csv();
    void apply();
    void set_notes_not_speech(bool on);
    void working_state_changed();
    /** The corpus's codes for the notes; the layer is built only while the editor is seen. */
    void refresh_codes();
    void update_notes();
    void show_box(const QString& text);

    std::unique_ptr<Ui::SpeakerMapEditor> ui_;
    AnalysisHost* host_ = nullptr;
    pelmora::SpeakerMap applied_; // the map in effect when the draft was last loaded or applied
    QStringList codes_;           // every code of the loaded documents, as the latest token layer has them
    bool corpus_known_ = false;
    bool filling_ = false;
};
