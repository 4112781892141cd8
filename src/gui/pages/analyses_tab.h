#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class AnalysesTab;
}
class QTabWidget;

/** The right panel's Analyses page: a row of tabs, one per speaker-aware analysis. */
class AnalysesTab : public QWidget {
    Q_OBJECT

public:
    explicit AnalysesTab(QWidget* parent = nullptr);
    ~AnalysesTab() override;

    void add_page(QWidget* page, const QString& title);
    QTabWidget* pages() const;

private:
    std::unique_ptr<Ui::AnalysesTab> ui_;
};
