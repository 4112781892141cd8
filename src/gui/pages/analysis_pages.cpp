/*
 * Builds the five analysis pages on the same host and appends each as a tab, so the order of these
 * calls is the order of the tabs. The pages are made without a parent; addTab() gives them the tab
 * widget as parent.
 */
#include "pages/analysis_pages.h"

#include "common/analysis_host.h"
#include "pages/analyses_tab.h"
#include "pages/clusters/clusters_page.h"
#include "pages/collocates/collocates_page.h"
#include "pages/dispersion/dispersion_page.h"
#include "pages/keywords/keywords_page.h"
#include "pages/speakers/speakers_page.h"

void mount_analysis_pages(AnalysesTab* tab, AnalysisHost* host) {
    tab->add_page(new SpeakersPage(host), QStringLiteral("Speakers"));
    tab->add_page(new CollocatesPage(host), QStringLiteral("Collocates"));
    tab->add_page(new ClustersPage(host), QStringLiteral("Clusters"));
    tab->add_page(new KeywordsPage(host), QStringLiteral("Keywords"));
    tab->add_page(new DispersionPage(host), QStringLiteral("Dispersion"));
}
