/*
 * Wraps the form's tab widget: pages become tabs in the order add_page() is called, and pages()
 * hands the widget itself out.
 */
#include "pages/analyses_tab.h"

#include "ui_analyses_tab.h"

AnalysesTab::AnalysesTab(QWidget* parent) : QWidget(parent), ui_(new Ui::AnalysesTab) {
    ui_->setupUi(this);
}

AnalysesTab::~AnalysesTab() = default;

void AnalysesTab::add_page(QWidget* page, const QString& title) {
    ui_->tabWidget_Analyses->addTab(page, title);
}

QTabWidget* AnalysesTab::pages() const {
    return ui_->tabWidget_Analyses;
}
