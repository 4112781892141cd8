/*
 * Adds one Speakers page, built on the given analysis host, to the analyses tab under that
 * caption.
 */
#include "analyses/analysis_pages.h"

#include "analyses/analyses_tab.h"
#include "analyses/analysis_host.h"
#include "speakers/speakers_page.h"

void mount_analysis_pages(AnalysesTab* tab, AnalysisHost* host) {
    tab->add_page(new SpeakersPage(host), QStringLiteral("Speakers"));
}
