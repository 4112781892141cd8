/*
 * Keeps the clipboard as a list of batches, each pairing a shared frozen table with the row
 * numbers taken from it, and shows all of them as one table model with six caption columns.
 * starts_ holds the first clipboard row of each batch, so a clipboard row is found in its batch
 * and source row by binary search. Texts are read from a source only when a cell is asked for.
 * Rows enter only through the batch constructor and append_from. clear drops both rows and
 * columns, and restore_captions brings the columns back.
 */
#include "window/clipboard_model.h"

#include "concordance/result_rows.h"
#include "window/cell_styles.h"

#include <algorithm>

ClipboardModel::ClipboardModel(QObject* parent) : QAbstractTableModel(parent) {}

// An empty batch is not stored, so the model starts with no rows and no batch.
ClipboardModel::ClipboardModel(ClipboardBatch batch, QObject* parent) : QAbstractTableModel(parent) {
    if (!batch.rows.empty()) {
        row_count_ = static_cast<int>(batch.rows.size());
        starts_.push_back(0);
        batches_.push_back(std::move(batch));
    }
}

const QStringList& ClipboardModel::captions() {
    // The first six result captions, built once.
    static const QStringList six = pelmora::result_captions().mid(0, 6);
    return six;
}

int ClipboardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : row_count_;
}

int ClipboardModel::columnCount(const QModelIndex& parent) const {
    // After clear, has_columns_ is false and the model reports no columns until restore_captions
    // runs.
    return parent.isValid() || !has_columns_ ? 0 : 6;
}

// Precondition: 0 <= row < row_count_. upper_bound finds the first batch starting after the row,
// and the batch before it holds the row. With starts 0, 5 and 12, row 7 lands in batch 1 at offset
// 2, so the result is that batch's rows[2].
std::pair<const ClipboardBatch*, int> ClipboardModel::locate(int row) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), row) - 1;
    const auto b = static_cast<std::size_t>(it - starts_.begin());
    return {&batches_[b], batches_[b].rows[static_cast<std::size_t>(row - *it)]};
}

QVariant ClipboardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto [batch, source_row] = locate(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // A transferred batch shows an empty cell past its source's captions; a restored batch's
        // cell function already gives empty text past a row's end.
        if (index.column() >= batch->source->captions.size() && !batch->restored)
            return QString();
        return batch->source->cell(source_row, index.column());
    }
    // Transferred rows centre every cell; restored rows align their contexts like results.
    const CellStyle style = batch->restored                       ? result_column_style(index.column())
                            : index.column() == pelmora::ColToken ? CellStyle::Token
                                                                  : CellStyle::Plain;
    return cell_style_data(style, role);
}

QVariant ClipboardModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The header is checked against columnCount, so a cleared model shows no captions.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return captions()[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ClipboardModel::flags(const QModelIndex& index) const {
    return index.isValid() ? default_item_flags() : QAbstractTableModel::flags(index);
}

// The new rows follow the existing ones, so 10 rows plus 4 announces rows 10 to 13. The other
// model's batches are moved out, so it is then reset to zero rows before its views can read the
// moved-from batches.
void ClipboardModel::append_from(ClipboardModel& other) {
    if (other.row_count_ == 0)
        return;
    beginInsertRows({}, row_count_, row_count_ + other.row_count_ - 1);
    for (ClipboardBatch& batch : other.batches_) {
        starts_.push_back(row_count_);
        row_count_ += static_cast<int>(batch.rows.size());
        batches_.push_back(std::move(batch));
    }
    endInsertRows();
    other.beginResetModel();
    other.batches_.clear();
    other.starts_.clear();
    other.row_count_ = 0;
    other.endResetModel();
}

// Brings back columns 0 to 5 and does nothing if they are already there.
void ClipboardModel::restore_captions() {
    if (has_columns_)
        return;
    beginInsertColumns({}, 0, 5);
    has_columns_ = true;
    endInsertColumns();
}

void ClipboardModel::clear() {
    beginResetModel();
    batches_.clear();
    starts_.clear();
    row_count_ = 0;
    has_columns_ = false;
    endResetModel();
}

QStringList ClipboardModel::row_texts(int row) const {
    QStringList texts;
    // Goes up to columnCount, so a cleared model gives an empty list.
    for (int c = 0; c < columnCount(); ++c)
        texts.append(data(index(row, c)).toString());
    return texts;
}

pelmora::TableSnapshot ClipboardModel::snapshot() const {
    pelmora::TableSnapshot s;
    s.has_model = true;
    s.captions = has_columns_ ? captions() : QStringList();
    s.rows = row_count_;
    // The batches are immutable once added, so sharing them freezes the clipboard as it is now.
    auto batches = std::make_shared<const std::vector<ClipboardBatch>>(batches_);
    auto starts = std::make_shared<const std::vector<int>>(starts_);
    // The same lookup as locate, but on the copies, so the snapshot keeps answering while the
    // clipboard changes; row must be in range.
    s.cell = [batches, starts](int row, int column) {
        const auto it = std::upper_bound(starts->begin(), starts->end(), row) - 1;
        const ClipboardBatch& batch = (*batches)[static_cast<std::size_t>(it - starts->begin())];
        return batch.source->cell(batch.rows[static_cast<std::size_t>(row - *it)], column);
    };
    return s;
}

// Takes the rows whose checked flag is true, and rows past the end of checked count as unchecked.
// With 4 rows and checked {1, 0, 1}, the batch gets rows 0 and 2.
ClipboardBatch checked_rows_batch(std::shared_ptr<const pelmora::TableSnapshot> source) {
    ClipboardBatch batch;
    for (int r = 0; r < source->rows; ++r)
        if (r < static_cast<int>(source->checked.size()) && source->checked[static_cast<std::size_t>(r)])
            batch.rows.push_back(r);
    batch.source = std::move(source);
    return batch;
}

// Wraps the stored texts in a snapshot of their own and takes its rows 0 to n-1 in order; a column
// past a row's texts reads as empty.
ClipboardBatch restored_batch(std::vector<QStringList> rows) {
    auto s = std::make_shared<pelmora::TableSnapshot>();
    s->has_model = true;
    s->captions = ClipboardModel::captions();
    s->rows = static_cast<int>(rows.size());
    auto shared = std::make_shared<const std::vector<QStringList>>(std::move(rows));
    s->cell = [shared](int row, int column) {
        const QStringList& r = (*shared)[static_cast<std::size_t>(row)];
        return column < r.size() ? r[column] : QString();
    };
    ClipboardBatch batch;
    batch.restored = true;
    batch.rows.resize(static_cast<std::size_t>(s->rows));
    for (int r = 0; r < s->rows; ++r)
        batch.rows[static_cast<std::size_t>(r)] = r;
    batch.source = std::move(s);
    return batch;
}
