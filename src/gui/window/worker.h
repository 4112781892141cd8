#pragma once

#include "corpus/cancel.h"
#include "corpus/line_table.h"
#include "export/csv.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QThread;

namespace pelmora {
struct ProjectRecord;
}

/** Everything a job may be given; each kind reads only its own inputs. */
struct JobInputs {
    QString file_name;
    QString pattern;
    pelmora::LineTable::Ptr org_df;
    std::optional<QStringList> speaker_names_to_search;
    std::optional<QStringList> files_names_to_search;
    std::shared_ptr<const pelmora::TableSnapshot> source_model;
    QString file_path;
    bool sort_by_freq = false;
    bool flag = false;
    std::shared_ptr<const pelmora::ProjectRecord> data_dict;
    /** The clipboard rows read from a project (absent when the project has none). */
    std::optional<std::vector<QStringList>> parameters;
    /** Where result models go before they are emitted: the user-interface thread. */
    QThread* result_thread = nullptr;
    /** Set when the job is superseded or cancelled; scans stop between lines. */
    std::shared_ptr<pelmora::CancelFlag> cancel;
};

/**
 * One job: receives all its inputs when created, runs one method on its own thread and reports
 * by one signal. It touches no widget and no model that a view shows.
 */
class Worker : public QObject {
    Q_OBJECT

public:
    explicit Worker(JobInputs inputs, QObject* parent = nullptr);

    const QStringList search_columns_names;
    const JobInputs& inputs() const { return in_; }

public slots:
    void process_concordance_results();
    void process_file_view();
    void process_word_list();
    void process_checked_rows();
    void export_to_csv();
    void export_selected_to_csv();
    void process_model_data();
    void restore_table_model();

signals:
    void file_view_attributes(int lines, int words, const QStringList& speakers, const QString& text);
    void conc_attributes(int count, double seconds, QAbstractItemModel* model);
    void word_list_attributes(int distinct, int total, const QStringList& words, QAbstractItemModel* model);
    void clipboard_data(QAbstractItemModel* model);
    void export_all(int outcome);
    void export_selected(int outcome);
    void restore_model(QAbstractItemModel* model);
    /** A job that could not finish says why, so that its indicator does not spin forever. */
    void job_failed(const QString& reason);

private:
    /** Runs a job body, turning anything it throws into job_failed. */
    template <typename Body> void guarded(Body body);
    /** True once a later job or the user has stopped this one: its result is not wanted. */
    bool superseded() const;
    /** Hands a result model to the user-interface thread. */
    QAbstractItemModel* hand_over(QAbstractItemModel* model) const;

    JobInputs in_;
};
