/*
 * Asks the host's dialogs for a CSV path, writes the tables there through the job runner, and
 * reports success or failure in an information box.
 */
#include "analyses/table_export.h"

#include "analyses/analysis_host.h"
#include "app/dialogs.h"
#include "jobs/job_runner.h"

#include <QPointer>
#include <QWidget>

void export_tables_as_csv(QWidget* page, AnalysisHost& host, JobRunner& runner,
                          std::vector<pelmora::ResultTable> tables) {
    const QString path = host.dialogs().save_file_name(page, QStringLiteral("Save File"),
                                                       QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    if (path.isEmpty())
        return;
    // If the page is destroyed before the job ends, the QPointer becomes null, so the box is never
    // handed a dangling parent.
    QPointer<QWidget> shown(page);
    AnalysisHost* window = &host;
    runner.run<bool>(
        [tables = std::move(tables), path](const pelmora::CancelFlag*) { return pelmora::export_tables(tables, path); },
        [shown, window](bool& written) {
            // Any false from export_tables, whatever its cause, is shown as the permission
            // message.
            window->dialogs().information(
                shown, QStringLiteral("Information Box"),
                written ? QStringLiteral("The data was exported successfully.")
                        : QStringLiteral("Permission denied: Please ensure that no similar file is "
                                         "currently open and try again."));
        });
}
