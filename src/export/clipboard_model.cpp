/*
 * Keeps clipboard rows of six texts in a Qt table model. append_rows grows the table with insert
 * notices, while take_rows and clear reset it. A has_columns_ flag reports no columns after clear
 * until restore_captions brings the six back. Cell text comes straight from the row, and styling
 * depends on whether the row was restored. snapshot copies the rows into shared storage, so an
 * export reads them as they stood when it was taken.
 */
#include "export/clipboard_model.h"

#include "concordance/cell_styles.h"
#include "concordance/result_rows.h"

#include <memory>

ClipboardModel::ClipboardModel(QObject* parent) : QAbstractTableModel(parent) {}

ClipboardModel::ClipboardModel(std::vector<ClipboardRow> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)) {}

const QStringList& ClipboardModel::captions() {
    // The captions are the first six result captions, built once on the first call.
    static const QStringList six = pelmora::result_captions().mid(0, 6);
    return six;
}

int ClipboardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ClipboardModel::columnCount(const QModelIndex& parent) const {
    // After clear the model reports no columns until restore_captions, even if rows are appended
    // in the meantime.
    return parent.isValid() || !has_columns_ ? 0 : 6;
}

QVariant ClipboardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // The row and column of the index must lie within rowCount and the six cells.
    const ClipboardRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return row.cells[static_cast<std::size_t>(index.column())];
    // Transferred rows centre every cell; restored rows align their contexts like results.
    const CellStyle style = row.restored ? result_column_style(index.column())
                            : index.column() == pelmora::ColToken ? CellStyle::Token
                                                                  : CellStyle::Plain;
    return cell_style_data(style, role);
}

QVariant ClipboardModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return captions()[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ClipboardModel::flags(const QModelIndex& index) const {
    return index.isValid() ? default_item_flags() : QAbstractTableModel::flags(index);
}

void ClipboardModel::append_rows(std::vector<ClipboardRow> rows) {
    if (rows.empty())
        return;
    const int first = rowCount();
    // The notice spans exactly the new rows: 3 existing rows plus 2 appended announce rows 3 to 4.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    // Into an empty model the vector is moved whole instead of element by element.
    if (rows_.empty())
        rows_ = std::move(rows);
    else
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

std::vector<ClipboardRow> ClipboardModel::take_rows() {
    beginResetModel();
    std::vector<ClipboardRow> rows;
    // Swapping inside the reset hands the rows out and leaves rows_ empty, so views see zero rows.
    rows.swap(rows_);
    endResetModel();
    return rows;
}

void ClipboardModel::restore_captions() {
    if (has_columns_)
        return;
    // Columns 0 to 5 are announced as inserted, so views fetch the six captions again.
    beginInsertColumns({}, 0, 5);
    has_columns_ = true;
    endInsertColumns();
}

void ClipboardModel::clear() {
    beginResetModel();
    rows_.clear();
    // shrink_to_fit also gives back the row storage, not just the rows.
    rows_.shrink_to_fit();
    has_columns_ = false;
    endResetModel();
}

pelmora::TableSnapshot ClipboardModel::snapshot() const {
    pelmora::TableSnapshot s;
    s.has_model = true;
    s.captions = has_columns_ ? captions() : QStringList();
    s.rows = rowCount();
    // The cell lambda shares this copy, so later changes to the model do not change what an export
    // reads.
    auto rows = std::make_shared<std::vector<ClipboardRow>>(rows_);
    s.cell = [rows](int row, int column) { return (*rows)[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)]; };
    return s;
}
