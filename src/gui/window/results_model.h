#pragma once

#include "analysis/kwic_sort.h"
#include "analysis/token_layer.h"
#include "concordance/result_rows.h"
#include "export/csv.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <vector>

/**
 * The concordance results shown in the table: seven columns over compact hits, each cell's text
 * cut from the line table when asked for, and one check state per row. The rows can be shown in
 * a sorted order; a tick belongs to its result row, whatever place the order gives that row.
 */
class ResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultsModel(std::shared_ptr<const pelmora::Concordance> concordance, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /** Sets every check cell at once, with one change notification. */
    void set_all_checked(bool checked);
    bool is_checked(int row) const { return checks_[static_cast<std::size_t>(result_row(row))] == Qt::Checked; }
    const std::shared_ptr<const pelmora::Concordance>& concordance() const { return concordance_; }

    /** The shown order: `rows[i]` is the result row shown at place i; null or no keys show corpus order. */
    using Order = std::shared_ptr<const std::vector<std::int32_t>>;
    /**
     * Shows the rows in `rows` order, sorted by `keys` over `layer` (kept for colouring the key
     * words). Items that views keep (the current cell) move with their rows; clear a
     * selection first, for a range of cells does not stay a range in another order.
     */
    void set_order(std::vector<pelmora::KwicKey> keys, pelmora::TokenLayer::Ptr layer, Order rows);
    const std::vector<pelmora::KwicKey>& sort_keys() const { return keys_; }
    /** The result row (in corpus order) shown at a place. */
    int result_row(int shown_row) const { return order_ ? (*order_)[static_cast<std::size_t>(shown_row)] : shown_row; }

    /** A key word inside a context cell: where it shows and which key (0 first) reads it. */
    struct KeyWord {
        pelmora::CellSpan span;
        int key;
    };
    /** The key words that show in a cell of a shown row; none without sort keys. */
    std::vector<KeyWord> key_words(int shown_row, int column) const;

    /** Everything an export or transfer needs, in the shown order, readable from any thread. */
    pelmora::TableSnapshot snapshot() const;

private:
    std::shared_ptr<const pelmora::Concordance> concordance_;
    std::vector<std::uint8_t> checks_; // per result row
    std::vector<pelmora::KwicKey> keys_;
    pelmora::TokenLayer::Ptr layer_;
    Order order_;
};
