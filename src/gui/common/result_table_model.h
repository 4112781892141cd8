#pragma once

#include "analysis/result_table.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class JobRunner;

/**
 * Shows a computed table of figures: its texts as they are, numbers aligned right, sortable by any
 * column (numbers as numbers, texts by code point, ties in the table's own order). Large tables
 * are sorted off the user-interface thread. The table's text() and value() must be safe to call
 * from another thread (they read immutable data).
 */
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    /** For a column with data bars: the cell's value as a fraction of the column's largest (0..1). */
    static constexpr int BarRole = Qt::UserRole + 1;

    explicit ResultTableModel(QObject* parent = nullptr);

    /** Shows a new table in its own order; `bar_columns` are the captions that get data bars. */
    void set_table(pelmora::ResultTable table, const QStringList& bar_columns = {});
    void clear() { set_table(pelmora::ResultTable()); }
    const pelmora::ResultTable& table() const { return table_; }
    /** The table's row shown at a view row. */
    int table_row(int view_row) const { return order_[static_cast<std::size_t>(view_row)]; }
    /** The table in the order shown, as an export writes it. */
    pelmora::ResultTable shown_table() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    /** A sort of a large table ran off the user-interface thread and is now shown. */
    void sorted();

private:
    void apply_order(std::vector<int> order);

    pelmora::ResultTable table_;
    std::vector<int> order_;
    std::vector<double> bar_max_; // per column; 0 where the column has no bars
    JobRunner* sorter_;
};

/** The row order of a table sorted by one column; stable. */
std::vector<int> sorted_rows(const pelmora::ResultTable& table, int column, Qt::SortOrder order);
