#pragma once

#include "analysis/result_table.h"

#include <QString>

#include <functional>
#include <vector>

class AnalysisHost;
class QWidget;

/** What the information box says after a write, as the window's other exports say it. */
QString export_message(bool written);

/**
 * Runs `write` off the user-interface thread, then says how it went in the information box.
 * Every write started runs to its end and reports: a second download does not silence the first.
 */
void write_and_report(QWidget* page, AnalysisHost& host, std::function<bool()> write);

/**
 * The download of an analysis page: asks for a CSV file through the window's dialogs, then
 * writes the tables there (atomically) with write_and_report().
 */
void export_tables_as_csv(QWidget* page, AnalysisHost& host, std::vector<pelmora::ResultTable> tables);
