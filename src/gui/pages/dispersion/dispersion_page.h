#pragma once

#include "analysis/dispersion.h"
#include "common/analysis_page.h"

#include <memory>

namespace Ui {
class DispersionPage;
}
struct DispersionOutcome;

/**
 * The Dispersion page: where a term comes up across the documents (or speakers) of a scope, as
 * figures with Range, DP and DPnorm, and as a plot whose ticks lead to their lines in File View.
 */
class DispersionPage : public AnalysisPage {
    Q_OBJECT

public:
    explicit DispersionPage(AnalysisHost* host, QWidget* parent = nullptr);
    ~DispersionPage() override;

    /** SHOW DISPERSION: checks the term as the Concordance page does, then computes off the user-interface thread. */
    void show_dispersion();
    /** DOWNLOAD CSV: the figures (with every hit's position) and the summary. */
    void download_csv();
    /** SAVE PLOT: the plot as PNG or SVG, drawn and written off the user-interface thread. */
    void save_plot();

private:
    void working_state_changed();
    void show_outcome(DispersionOutcome& outcome, const QString& scope_summary);
    void open_hit(std::size_t hit);
    void clear_result();

    std::unique_ptr<Ui::DispersionPage> ui_;
    Job job_;
    // What the plot shows, kept to draw it again for a file.
    pelmora::TokenLayer::Ptr layer_;
    std::shared_ptr<const pelmora::Dispersion> dispersion_;
    pelmora::ResultTable figures_; // every column, Positions too
    QString term_;
};
