/*
 * Backs a table view with a ResultTable shown through a permutation, order_, that maps each view
 * row to a table row; set_table resets it to the identity and works out each bar column's largest
 * value. sort() builds a new permutation with sorted_rows, in place for small tables or on sorter_
 * for large ones, and apply_order installs it while moving persistent indexes so they follow their
 * rows. The background sort works on its own copy of the table.
 */
#include "common/result_table_model.h"

#include "common/job_runner.h"
#include "wordlist/word_count.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// Below this many rows a sort is quicker than handing it to a thread.
constexpr int kSortInPlaceRows = 20000;
} // namespace

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent), sorter_(new JobRunner(this)) {}

void ResultTableModel::set_table(pelmora::ResultTable table, const QStringList& bar_columns) {
    // Cancels a background sort of the previous table first, so its row order is never applied to
    // the new one.
    sorter_->cancel();
    beginResetModel();
    table_ = std::move(table);
    order_.resize(static_cast<std::size_t>(table_.rows));
    std::iota(order_.begin(), order_.end(), 0);
    // Every column gets an entry so data() can index bar_max_ by column; a column without bars
    // keeps 0, which data() reads as no bar.
    bar_max_.assign(static_cast<std::size_t>(table_.captions.size()), 0.0);
    for (int c = 0; c < table_.captions.size(); ++c) {
        if (!bar_columns.contains(table_.captions[c]) || !table_.value)
            continue;
        // Starting at 0, negative values never raise the maximum, so a column of only negatives or
        // NaNs keeps 0 and shows no bars.
        double most = 0;
        for (int r = 0; r < table_.rows; ++r) {
            const double v = table_.value(r, c);
            if (!std::isnan(v))
                most = std::max(most, v);
        }
        bar_max_[static_cast<std::size_t>(c)] = most;
    }
    endResetModel();
}

pelmora::ResultTable ResultTableModel::shown_table() const {
    return pelmora::reordered(table_, order_);
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rows;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.captions.size();
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= table_.rows)
        return {};
    // Mapped through order_, so every role reads the table row currently shown at this view row.
    const int row = table_row(index.row());
    const int column = index.column();
    const bool numeric = static_cast<std::size_t>(column) < table_.numeric.size() && table_.numeric[column];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return table_.text(row, column);
    case Qt::TextAlignmentRole:
        // As an int: the item delegates read the alignment with toInt(), which a QFlags variant fails.
        return static_cast<int>(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    case BarRole: {
        const double most = bar_max_[static_cast<std::size_t>(column)];
        // No bar where the maximum is not positive; otherwise, with a maximum of 80, a value of 20
        // gives 0.25 and a negative value clamps to 0.
        if (most <= 0 || !table_.value)
            return {};
        const double v = table_.value(row, column);
        return std::isnan(v) ? QVariant() : QVariant(std::clamp(v / most, 0.0, 1.0));
    }
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < table_.captions.size() ? QVariant(table_.captions[section]) : QVariant();
}

std::vector<int> sorted_rows(const pelmora::ResultTable& table, int column, Qt::SortOrder order) {
    std::vector<int> rows(static_cast<std::size_t>(table.rows));
    std::iota(rows.begin(), rows.end(), 0);
    // Sorts as numbers only when the column is flagged numeric and the table has a value function;
    // otherwise it compares texts.
    const bool numeric =
        static_cast<std::size_t>(column) < table.numeric.size() && table.numeric[column] && table.value;
    if (numeric) {
        // The values are read once, so the comparator works on cached numbers instead of calling
        // value() at each comparison.
        std::vector<double> values(rows.size());
        for (int r = 0; r < table.rows; ++r)
            values[static_cast<std::size_t>(r)] = table.value(r, column);
        // Empty cells go last whichever way the column is sorted.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const double x = values[static_cast<std::size_t>(a)], y = values[static_cast<std::size_t>(b)];
            // A NaN compares less only when x is a number and y is NaN, so NaNs go after numbers
            // in both orders and keep table order among themselves; values 3, NaN, 1 sorted
            // ascending give rows 2, 0, 1.
            if (std::isnan(x) || std::isnan(y))
                return !std::isnan(x) && std::isnan(y);
            // Descending swaps the operands rather than negating the result, which keeps the
            // ordering strict so stable_sort leaves ties in table order.
            return order == Qt::AscendingOrder ? x < y : y < x;
        });
    } else {
        std::vector<QString> texts(rows.size());
        for (int r = 0; r < table.rows; ++r)
            texts[static_cast<std::size_t>(r)] = table.text(r, column);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const QString& x = texts[static_cast<std::size_t>(a)];
            const QString& y = texts[static_cast<std::size_t>(b)];
            return order == Qt::AscendingOrder ? pelmora::code_point_less(x, y) : pelmora::code_point_less(y, x);
        });
    }
    return rows;
}

void ResultTableModel::sort(int column, Qt::SortOrder order) {
    // A column outside the captions, negative ones included, leaves the current order as it is.
    if (column < 0 || column >= table_.captions.size())
        return;
    // Fewer than 20,000 rows sort right here: 19,999 rows sort in place, 20,000 go to the runner.
    if (table_.rows < kSortInPlaceRows) {
        apply_order(sorted_rows(table_, column, order));
        return;
    }
    // The work captures a copy of table_, so it never reads the model's own table; sorter_ uses
    // the default latest-wins policy, so a second header click drops the first sort's result.
    sorter_->run<std::vector<int>>(
        [table = table_, column, order](const pelmora::CancelFlag*) { return sorted_rows(table, column, order); },
        [this](std::vector<int>& rows) {
            apply_order(std::move(rows));
            // Only background sorts emit sorted(); the in-place path returns before reaching it.
            emit sorted();
        });
}

void ResultTableModel::apply_order(std::vector<int> order) {
    // An order whose size differs from the current table's is ignored.
    if (order.size() != order_.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selected cells and the current cell follow their rows: a choice made before a sort
    // (the codes whose suggestions are to be used) must still name the same rows after it.
    std::vector<int> place(order.size());
    // place inverts the new order, from table row to new view row: order 2, 0, 1 gives place 1, 2,
    // 0.
    for (std::size_t shown = 0; shown < order.size(); ++shown)
        place[static_cast<std::size_t>(order[shown])] = static_cast<int>(shown);
    const QModelIndexList kept = persistentIndexList();
    QModelIndexList moved;
    // Each persistent index goes from old view row to table row through the old order_, then to
    // its new view row through place, keeping its column; order_ must still hold the old order
    // here.
    for (const QModelIndex& i : kept)
        moved.append(index(place[static_cast<std::size_t>(order_[static_cast<std::size_t>(i.row())])], i.column()));
    order_ = std::move(order);
    changePersistentIndexList(kept, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
