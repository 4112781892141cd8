#pragma once

#include "analysis/kwic_sort.h"
#include "common/workspace.h"
#include "concordance/search_term.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Dialogs;

/** A concordance to run on the Concordance page, as its ALL search runs one. */
struct ConcordanceRequest {
    QString term;
    pelmora::WordMode mode = pelmora::WordMode::Single;
    pelmora::MatchMode match = pelmora::MatchMode::Equals;
    /** Sort keys for the rows; none keeps corpus order. */
    std::vector<pelmora::KwicKey> sort;
};

/**
 * What an analysis page gets from the window: the working state, the window's dialogs, and the
 * ways to show a finding on the Concordance and File View pages.
 */
class AnalysisHost : public QObject {
    Q_OBJECT

public:
    explicit AnalysisHost(Workspace& workspace, QObject* parent = nullptr);
    ~AnalysisHost() override;

    Workspace& workspace() const { return workspace_; }
    virtual Dialogs& dialogs() = 0;
    /** Runs the concordance on the Concordance page and brings that page to the front. */
    virtual void show_concordance(const ConcordanceRequest& request) = 0;
    /** Shows a document in File View (as Show does), scrolled to a line (0-based) and marked. */
    virtual void show_in_file_view(const QString& document, int line) = 0;

signals:
    /** The user asked running jobs to stop (Escape). */
    void cancel_requested();

private:
    Workspace& workspace_;
};
