/*
 * Table model over a shared Concordance. Text comes from cell_text and styling from
 * cell_style_data; the only state it changes is one check state per hit, held in checks_ and sized
 * when the model is built. setData accepts only check-state changes in the check column, and
 * set_all_checked sets every row and signals the whole column at once. snapshot adds the checked
 * flags to the concordance's own snapshot.
 */
#include "concordance/results_model.h"

#include "concordance/cell_styles.h"

using pelmora::ColCheck;

ResultsModel::ResultsModel(std::shared_ptr<const pelmora::Concordance> concordance, QObject* parent)
    : QAbstractTableModel(parent), concordance_(std::move(concordance)),
      checks_(concordance_->hits.size(), Qt::Unchecked) {}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : concordance_->row_count();
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : concordance_->column_count();
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The check column shows a check box only, no text.
        if (column == ColCheck)
            return {};
        return concordance_->cell_text(index.row(), column);
    case Qt::CheckStateRole:
        if (column == ColCheck)
            return static_cast<int>(checks_[static_cast<std::size_t>(index.row())]);
        return {};
    default:
        // Every other role comes from the column's style.
        return cell_style_data(result_column_style(column), role);
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display captions for existing columns come from result_captions; everything
    // else goes to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return pelmora::result_captions()[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    if (index.column() == ColCheck)
        return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return default_item_flags();
}

bool ResultsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ColCheck || role != Qt::CheckStateRole)
        return false;
    // The value is stored as the int it carries, so a partially checked state is kept as given.
    checks_[static_cast<std::size_t>(index.row())] = static_cast<std::uint8_t>(value.toInt());
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void ResultsModel::set_all_checked(bool checked) {
    // With no rows, index(rowCount() - 1, ...) would be invalid, so nothing is filled or
    // signalled.
    if (checks_.empty())
        return;
    std::fill(checks_.begin(), checks_.end(), checked ? Qt::Checked : Qt::Unchecked);
    emit dataChanged(index(0, ColCheck), index(rowCount() - 1, ColCheck), {Qt::CheckStateRole});
}

pelmora::TableSnapshot ResultsModel::snapshot() const {
    pelmora::TableSnapshot s = pelmora::concordance_snapshot(concordance_);
    s.checked.resize(checks_.size());
    for (std::size_t i = 0; i < checks_.size(); ++i)
        s.checked[i] = checks_[i] == Qt::Checked;
    return s;
}
