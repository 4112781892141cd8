/*
 * Forwards the analysis pages' requests to the main window, and relays the window's cancel request
 * through AnalysisHost's cancel_requested signal.
 */
#include "window/window_host.h"

#include "window/main_window.h"

WindowHost::WindowHost(Main& window, Workspace& workspace, Dialogs& dialogs)
    : AnalysisHost(workspace, &window), window_(window), dialogs_(dialogs) {
    connect(&window, &Main::cancel_requested, this, &AnalysisHost::cancel_requested);
}

void WindowHost::show_concordance(const ConcordanceRequest& request) {
    window_.run_concordance_request(request);
}

void WindowHost::show_in_file_view(const QString& document, int line) {
    window_.show_document_line(document, line);
}
