/*
 * Table model over a shared, immutable Concordance whose cell texts are fetched on demand through
 * cell_text. The check states live in checks_, indexed by result row. An optional order maps each
 * shown place to a result row through result_row, so ticks and texts follow their rows when the
 * order changes. set_order swaps the order and the sort keys and moves the views' persistent
 * indexes. key_words uses those keys and the layer to find words to colour. snapshot freezes the
 * current order and ticks for background jobs.
 */
#include "window/results_model.h"

#include "window/cell_styles.h"

#include <algorithm>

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
        if (column == ColCheck)
            return {};
        // The index row is a shown place, so it is mapped to its result row before the text is
        // cut.
        return concordance_->cell_text(result_row(index.row()), column);
    case Qt::CheckStateRole:
        if (column == ColCheck)
            return static_cast<int>(checks_[static_cast<std::size_t>(result_row(index.row()))]);
        return {};
    default:
        // Every other role is answered from the column's style alone, the same for every row.
        return cell_style_data(result_column_style(column), role);
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
    // The value is narrowed to one byte; Qt's check states 0 to 2 fit.
    checks_[static_cast<std::size_t>(result_row(index.row()))] = static_cast<std::uint8_t>(value.toInt());
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void ResultsModel::set_all_checked(bool checked) {
    // With no rows, rowCount() - 1 would give an invalid index, so an empty model sends nothing.
    if (checks_.empty())
        return;
    std::fill(checks_.begin(), checks_.end(), checked ? Qt::Checked : Qt::Unchecked);
    emit dataChanged(index(0, ColCheck), index(rowCount() - 1, ColCheck), {Qt::CheckStateRole});
}

void ResultsModel::set_order(std::vector<pelmora::KwicKey> keys, pelmora::TokenLayer::Ptr layer, Order rows) {
    if (keys.empty())
        rows.reset();
    // The items views keep (the current cell, a selection's corners) are few; each follows its
    // row, found by one pass over the new order.
    const QModelIndexList kept = persistentIndexList();
    // The result rows must be read before order_ is replaced, because result_row reads order_.
    std::vector<int> kept_rows;
    for (const QModelIndex& i : kept)
        kept_rows.push_back(result_row(i.row()));
    keys_ = std::move(keys);
    // The layer is dropped without keys, so key_words then finds nothing.
    layer_ = keys_.empty() ? nullptr : std::move(layer);
    order_ = std::move(rows);
    if (!kept.isEmpty()) {
        // Each place starts as the result row itself, which is right when the new order is null
        // (corpus order). For example, kept result row 7 in the new order [3, 7, 1] gets place 1.
        std::vector<int> place(kept_rows);
        if (order_)
            for (std::size_t i = 0; i < order_->size(); ++i)
                for (std::size_t k = 0; k < kept_rows.size(); ++k)
                    if (kept_rows[k] == (*order_)[i])
                        place[k] = static_cast<int>(i);
        QModelIndexList moved;
        for (int k = 0; k < kept.size(); ++k)
            moved.append(index(place[static_cast<std::size_t>(k)], kept[k].column()));
        changePersistentIndexList(kept, moved);
    }
    // The rows stay as many; what each place shows changed. Said so, views repaint what they
    // show, where a change of layout would have them and their headers go over every row.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

std::vector<ResultsModel::KeyWord> ResultsModel::key_words(int shown_row, int column) const {
    std::vector<KeyWord> words;
    // Key words are looked for only in the left context, node and right context columns.
    if (keys_.empty() || !layer_ ||
        (column != pelmora::ColLeft && column != pelmora::ColToken && column != pelmora::ColRight))
        return words;
    const int row = result_row(shown_row);
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        // A key that has no span in this row is skipped; k is the key's rank, 0 first, and picks
        // its colour.
        const auto span = pelmora::kwic_key_span(*concordance_, *layer_, row, keys_[k]);
        if (!span)
            continue;
        const auto cell = pelmora::kwic_cell_span(*concordance_, row, *span);
        if (cell && cell->column == column)
            words.push_back({*cell, static_cast<int>(k)});
    }
    return words;
}

pelmora::TableSnapshot ResultsModel::snapshot() const {
    // The base snapshot reads in corpus order; its cell function is replaced only when an order is
    // set.
    pelmora::TableSnapshot s = pelmora::concordance_snapshot(concordance_);
    if (order_) {
        // The order is immutable once set, so sharing it freezes what the table shows now.
        s.cell = [concordance = concordance_, order = order_](int row, int column) {
            return concordance->cell_text((*order)[static_cast<std::size_t>(row)], column);
        };
    }
    // Ticks are written in shown order. With order [2, 0, 1], s.checked[0] takes the tick of
    // result row 2.
    s.checked.resize(checks_.size());
    for (std::size_t i = 0; i < checks_.size(); ++i)
        s.checked[i] = checks_[static_cast<std::size_t>(result_row(static_cast<int>(i)))] == Qt::Checked;
    return s;
}
