#pragma once

#include "export/csv.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

/**
 * Rows added to the clipboard in one go: rows of a frozen table (the results of a search, or the
 * rows read from a project), whose texts are read from it when shown. Restored rows are styled
 * like result rows; transferred rows centre every cell.
 */
struct ClipboardBatch {
    std::shared_ptr<const pelmora::TableSnapshot> source;
    std::vector<int> rows; // rows of the source, in clipboard order
    bool restored = false;
};

/**
 * The clipboard: rows of six texts collected across searches. It can lose its columns (Clear)
 * and get its captions back (the next transfer or restore).
 */
class ClipboardModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ClipboardModel(QObject* parent = nullptr);
    explicit ClipboardModel(ClipboardBatch batch, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /** Appends the rows of another clipboard model after the existing ones, leaving that one empty. */
    void append_from(ClipboardModel& other);
    /** Gives the model its six columns and captions back after a Clear. */
    void restore_captions();
    /** Removes every row and every column. */
    void clear();

    /** The six texts of a row. */
    QStringList row_texts(int row) const;
    pelmora::TableSnapshot snapshot() const;

    static const QStringList& captions();

private:
    std::pair<const ClipboardBatch*, int> locate(int row) const;

    std::vector<ClipboardBatch> batches_;
    std::vector<int> starts_; // first clipboard row of each batch
    int row_count_ = 0;
    bool has_columns_ = true;
};

/** The checked rows of frozen results; they keep pointing into them, their texts are cut when shown. */
ClipboardBatch checked_rows_batch(std::shared_ptr<const pelmora::TableSnapshot> source);
/** Rows of texts, as a project stores the clipboard. */
ClipboardBatch restored_batch(std::vector<QStringList> rows);
