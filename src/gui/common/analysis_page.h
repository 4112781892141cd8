#pragma once

#include "analysis/result_table.h"

#include <QString>
#include <QWidget>

#include <initializer_list>
#include <vector>

class AnalysisHost;
class JobRunner;
class QLabel;
class ScopePicker;
class SpinnerWidget;
class Workspace;

/**
 * What every page of the Analyses tab shares: the window's host, jobs with their busy indicators
 * and status lines, scope pickers that follow the corpus, and the CSV download. A page adds its
 * own controls and figures.
 */
class AnalysisPage : public QWidget {
    Q_OBJECT

public:
    explicit AnalysisPage(AnalysisHost* host, QWidget* parent = nullptr);
    ~AnalysisPage() override;

protected:
    AnalysisHost* host() const { return host_; }
    Workspace& workspace() const;

    /** A job of the page: its runner, the busy indicator over what waits for it, and its status line. */
    struct Job {
        JobRunner* runner = nullptr;
        SpinnerWidget* spinner = nullptr;
        QLabel* status = nullptr;
    };
    /**
     * Makes a job whose indicator (a child of `area`) covers the `covered` widgets while it runs,
     * also after `area` is resized. Cancel (the indicator's, or Escape in the window) stops it and
     * puts `cancelled` in `status`; a failure is said there too, and with `failure_box` in the
     * information box.
     */
    Job add_job(QWidget* area, std::initializer_list<QWidget*> covered, QLabel* status,
                const QString& cancelled = QStringLiteral("Search cancelled."), bool failure_box = true);

    /**
     * Keeps the pickers' documents and speakers those of the corpus and speaker map as they stand.
     * The token layer is asked for only while the page is shown, so a corpus change costs nothing
     * for pages nobody looks at.
     */
    void follow_scope_names(std::initializer_list<ScopePicker*> pickers);

    /** The information box, over this page. */
    void inform(const QString& text);
    /**
     * Asks for a CSV file and writes the tables there, in a job that reports when done. When the
     * first table has no columns yet, says `nothing_yet` instead (if given).
     */
    void download_tables(std::vector<pelmora::ResultTable> tables, const QString& nothing_yet = QString());

private:
    AnalysisHost* const host_;
};
