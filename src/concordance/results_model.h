#pragma once

#include "concordance/result_rows.h"
#include "export/csv.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <vector>

/**
 * The concordance results shown in the table: seven columns over compact hits, each cell's text
 * cut from the line table when asked for, and one check state per row.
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
    bool is_checked(int row) const { return checks_[static_cast<std::size_t>(row)] == Qt::Checked; }
    const std::shared_ptr<const pelmora::Concordance>& concordance() const { return concordance_; }

    /** Everything an export or transfer needs, readable from any thread. */
    pelmora::TableSnapshot snapshot() const;

private:
    std::shared_ptr<const pelmora::Concordance> concordance_;
    std::vector<std::uint8_t> checks_;
};
