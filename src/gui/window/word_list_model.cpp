#include "window/word_list_model.h"

#include "window/cell_styles.h"

namespace {
// The row is shifted one bit left and the column goes in the low bit, which holds only because the
// columns are 0 and 1. For example, row 5, column 1 gives 11.
quint64 key(int row, int column) {
    return (static_cast<quint64>(row) << 1) | static_cast<quint64>(column);
}
} // namespace

WordListModel::WordListModel(std::shared_ptr<const pelmora::WordList> list, QObject* parent)
    : QAbstractTableModel(parent), list_(std::move(list)) {}

int WordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_->distinct();
}

int WordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QString WordListModel::text(int row, int column) const {
    // The hash lookup is skipped while nothing has been edited.
    if (!edits_.isEmpty()) {
        auto it = edits_.constFind(key(row, column));
        if (it != edits_.constEnd())
            return *it;
    }
    const auto& entry = list_->entries[static_cast<std::size_t>(row)];
    // Column 0 shows the word; any other column shows the count as a number.
    return column == 0 ? entry.first : QString::number(entry.second);
}

QVariant WordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.row(), index.column());
    return cell_style_data(CellStyle::Plain, role);
}

QVariant WordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
        return pelmora::word_list_captions()[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags WordListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? default_item_flags() : QAbstractTableModel::flags(index);
}

bool WordListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Edits are kept as text beside the immutable list; a later edit of the same cell replaces the
    // earlier one.
    edits_.insert(key(index.row(), index.column()), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

pelmora::TableSnapshot WordListModel::snapshot() const {
    pelmora::TableSnapshot s = pelmora::word_list_snapshot(list_);
    if (!edits_.isEmpty()) {
        // Exports write what the table shows, the user's edits included.
        auto edits = edits_;
        auto plain = s.cell;
        s.cell = [edits, plain](int row, int column) {
            auto it = edits.constFind(key(row, column));
            return it != edits.constEnd() ? *it : plain(row, column);
        };
    }
    return s;
}
