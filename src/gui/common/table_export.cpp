/*
 * Writes result tables to a file the user picks, off the user-interface thread, then shows the
 * outcome in an information box. Each write gets a fresh JobRunner parented to the page, which
 * deletes itself on finished(), so one write never cancels another.
 */
#include "common/table_export.h"

#include "common/analysis_host.h"
#include "common/dialogs.h"
#include "common/job_runner.h"

#include <QPointer>
#include <QWidget>

QString export_message(bool written) {
    return written ? QStringLiteral("The data was exported successfully.")
                   : QStringLiteral("Permission denied: Please ensure that no similar file is currently open and try "
                                    "again.");
}

void write_and_report(QWidget* page, AnalysisHost& host, std::function<bool()> write) {
    // A runner of its own, gone once it has reported: writes are never superseded.
    auto* runner = new JobRunner(page);
    QObject::connect(runner, &JobRunner::finished, runner, &QObject::deleteLater);
    QPointer<QWidget> shown(page);
    AnalysisHost* window = &host;
    runner->run<bool>([write = std::move(write)](const pelmora::CancelFlag*) { return write(); },
                      [shown, window](bool& written) {
                          // written is what the write function returned; false shows the
                          // permission message.
                          window->dialogs().information(shown, QStringLiteral("Information Box"),
                                                        export_message(written));
                      });
}

void export_tables_as_csv(QWidget* page, AnalysisHost& host, std::vector<pelmora::ResultTable> tables) {
    const QString path = host.dialogs().save_file_name(page, QStringLiteral("Save File"),
                                                       QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // An empty path writes nothing and shows no box.
    if (path.isEmpty())
        return;
    // The tables are moved into the job together with the path, so the job holds its own data
    // while it writes.
    write_and_report(page, host, [tables = std::move(tables), path] { return pelmora::export_tables(tables, path); });
}
