#include "analyses/analysis_pages.h"

#include "analyses/analyses_tab.h"
#include "analyses/analysis_host.h"

void mount_analysis_pages(AnalysesTab* tab, AnalysisHost* host) {
    Q_UNUSED(tab)
    Q_UNUSED(host)
}
