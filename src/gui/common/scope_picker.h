#pragma once

#include "analysis/analysis_scope.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class ScopePicker;
}

/**
 * Chooses what an analysis covers: documents (tick some, or none for all) combined with speakers
 * (all, only the ticked, or all but the ticked), speakers named as the speaker map names them.
 * Ticking a speaker while the filter says "All speakers" switches it to "Only the ticked".
 */
class ScopePicker : public QWidget {
    Q_OBJECT

public:
    explicit ScopePicker(QWidget* parent = nullptr);
    ~ScopePicker() override;

    /** Fills the lists; ticks stay on names that are still there. */
    void set_names(const QStringList& documents, const QStringList& speakers);
    pelmora::AnalysisScope scope() const;
    void set_scope(const pelmora::AnalysisScope& scope);
    /** The scope in words, for a status line: "all documents, all speakers but INT". */
    QString summary() const;

    Ui::ScopePicker* ui() const { return ui_.get(); }

signals:
    void changed();

private:
    std::unique_ptr<Ui::ScopePicker> ui_;
};
