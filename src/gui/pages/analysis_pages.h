#pragma once

class AnalysesTab;
class AnalysisHost;

/** Puts every analysis page on the Analyses tab, in the order the user sees them. */
void mount_analysis_pages(AnalysesTab* tab, AnalysisHost* host);
