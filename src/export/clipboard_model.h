#pragma once

#include "export/csv.h"

#include <QAbstractTableModel>

#include <array>
#include <vector>

/** One clipboard row: six texts, and whether it came from a project (styled like a result row). */
struct ClipboardRow {
    std::array<QString, 6> cells;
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
    explicit ClipboardModel(std::vector<ClipboardRow> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /** Appends rows after the existing ones. */
    void append_rows(std::vector<ClipboardRow> rows);
    /** Hands the rows over, leaving this model empty. */
    std::vector<ClipboardRow> take_rows();
    /** Gives the model its six columns and captions back after a Clear. */
    void restore_captions();
    /** Removes every row and every column. */
    void clear();

    const std::vector<ClipboardRow>& rows() const { return rows_; }
    pelmora::TableSnapshot snapshot() const;

    static const QStringList& captions();

private:
    std::vector<ClipboardRow> rows_;
    bool has_columns_ = true;
};
