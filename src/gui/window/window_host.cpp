#include "window/window_host.h"

#include "window/main_window.h"

WindowHost::WindowHost(Main& window) : AnalysisHost(&window), window_(window) {
    connect(&window, &Main::cancel_requested, this, &AnalysisHost::cancel_requested);
}

pelmora::LineTable::Ptr WindowHost::line_table() const {
    return window_.combined_files_lines;
}

pelmora::SpeakerMap WindowHost::speaker_map() const {
    return window_.speaker_map;
}

void WindowHost::set_speaker_map(const pelmora::SpeakerMap& map) {
    if (map == window_.speaker_map)
        return;
    window_.speaker_map = map;
    speaker_map_replaced();
}

Dialogs& WindowHost::dialogs() {
    return window_.dialogs();
}

void WindowHost::show_concordance(const ConcordanceRequest& request) {
    window_.run_concordance_request(request);
}

void WindowHost::show_in_file_view(const QString& document, int line) {
    window_.show_document_line(document, line);
}
