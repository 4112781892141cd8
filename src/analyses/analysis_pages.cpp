#include "analyses/analysis_pages.h"

#include "analyses/analyses_tab.h"
#include "analyses/analysis_host.h"
#include "collocates/clusters_page.h"
#include "collocates/collocates_page.h"
#include "keywords/dispersion_page.h"
#include "keywords/keywords_page.h"
#include "speakers/speakers_page.h"

void mount_analysis_pages(AnalysesTab* tab, AnalysisHost* host) {
    tab->add_page(new SpeakersPage(host), QStringLiteral("Speakers"));
    tab->add_page(new CollocatesPage(host), QStringLiteral("Collocates"));
    tab->add_page(new ClustersPage(host), QStringLiteral("Clusters"));
    tab->add_page(new KeywordsPage(host), QStringLiteral("Keywords"));
    tab->add_page(new DispersionPage(host), QStringLiteral("Dispersion"));
}
