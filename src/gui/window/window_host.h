#pragma once

#include "common/analysis_host.h"

class Main;

/** The window's side of the analysis pages: its working state, dialogs and pages, behind AnalysisHost. */
class WindowHost : public AnalysisHost {
    Q_OBJECT

public:
    WindowHost(Main& window, Workspace& workspace, Dialogs& dialogs);

    Dialogs& dialogs() override { return dialogs_; }
    void show_concordance(const ConcordanceRequest& request) override;
    void show_in_file_view(const QString& document, int line) override;

private:
    Main& window_;
    Dialogs& dialogs_;
};
