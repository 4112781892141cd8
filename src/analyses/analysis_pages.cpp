#include "analyses/analysis_pages.h"

#include "analyses/analyses_tab.h"
#include "analyses/analysis_host.h"
#include "collocates/clusters_page.h"
#include "collocates/collocates_page.h"

void mount_analysis_pages(AnalysesTab* tab, AnalysisHost* host) {
    Q_UNUSED(tab)
    Q_UNUSED(host)
    tab->add_page(new CollocatesPage(host), QStringLiteral("Collocates"));
    tab->add_page(new ClustersPage(host), QStringLiteral("Clusters"));
}
