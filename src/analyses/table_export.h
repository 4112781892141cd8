#pragma once

#include "analysis/result_table.h"

#include <vector>

class AnalysisHost;
class JobRunner;
class QWidget;

/**
 * The download of an analysis page: asks for a CSV file through the window's dialogs, writes the
 * tables there off the user-interface thread (atomically) and says how it went, as the window's
 * other exports do.
 */
void export_tables_as_csv(QWidget* page, AnalysisHost& host, JobRunner& runner,
                          std::vector<pelmora::ResultTable> tables);
