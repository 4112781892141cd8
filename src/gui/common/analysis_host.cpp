/*
 * Holds the workspace reference; dialogs and page display come from subclasses.
 */
#include "common/analysis_host.h"

AnalysisHost::AnalysisHost(Workspace& workspace, QObject* parent) : QObject(parent), workspace_(workspace) {}

AnalysisHost::~AnalysisHost() = default;
