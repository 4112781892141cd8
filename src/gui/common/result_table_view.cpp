/*
 * Sets up the styled results table around its own ResultTableModel: a delegate paints data bars
 * from the model's BarRole, header clicks reach the model's sort(), and each model reset clears
 * the sort indicator and refits the columns. The Copy key is taken over to put the selected cells
 * on the clipboard as tab-separated lines.
 */
#include "common/result_table_view.h"

#include "common/result_table_model.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <map>
#include <set>

namespace {

// Draws a bar behind the text whose length is the cell's share of the column's largest value.
class BarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // An invalid variant means no bar; the model gives a fraction only for bar columns with a
        // positive maximum and a number in the cell.
        const QVariant fraction = index.data(ResultTableModel::BarRole);
        if (fraction.isValid()) {
            // Inset 2 px at the sides and 3 px top and bottom, then the width is scaled by the
            // fraction: a 104 px cell at 0.5 gets a 50 px bar.
            QRectF bar = QRectF(option.rect).adjusted(2, 3, -2, -3);
            bar.setWidth(bar.width() * fraction.toDouble());
            painter->fillRect(bar, QColor(181, 52, 100, 110));
        }
        // The standard painting runs after the bar, so the cell's text lies over it.
        QStyledItemDelegate::paint(painter, option, index);
    }
};

} // namespace

ResultTableView::ResultTableView(QWidget* parent) : QTableView(parent), model_(new ResultTableModel(this)) {
    setModel(model_);
    setItemDelegate(new BarDelegate(this));
    setSortingEnabled(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Column -1 marks no column, so the table starts in its own row order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Fitting measures a sample of 100 rows rather than every row, which keeps it bounded on large
    // tables.
    horizontalHeader()->setResizeContentsPrecision(100);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setStyleSheet(QStringLiteral(
        "QTableView { background-color: rgb(39, 44, 54); color: white; gridline-color: rgb(52, 59, 72); "
        "selection-background-color: rgb(58, 66, 81); }\n"
        "QHeaderView::section { background-color: rgb(39, 44, 54); color: white; border: none; padding: 2px 6px; }\n"
        "QTableCornerButton::section { background-color: rgb(44, 49, 60); border: none; }\n"
        "QScrollBar:vertical { width: 10px; background: rgb(52, 59, 72); border: none; margin: 0px; }\n"
        "QScrollBar:horizontal { height: 10px; background: rgb(52, 59, 72); border: none; margin: 0px; }\n"
        "QScrollBar::handle:vertical { background: rgb(94, 106, 130); border-radius: 4px; min-height: 0px; }\n"
        "QScrollBar::handle:horizontal { background: rgb(94, 106, 130); border-radius: 4px; min-width: 0px; }\n"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; }\n"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
    // A new table arrives unsorted, so the indicator is cleared and the columns are fitted to the
    // new contents.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        fit_columns();
    });
}

void ResultTableView::fit_columns() {
    resizeColumnsToContents();
    // A column of long texts (a cluster, a word) should not push the figures off the page.
    for (int c = 0; c < model_->columnCount(); ++c)
        setColumnWidth(c, std::min(columnWidth(c), 320));
}

QString ResultTableView::selected_text() const {
    // std::map and std::set keep rows and columns ascending, so lines come out in view order
    // whatever order the cells were selected in; a row holds only its own selected columns, with
    // no empty fields for the gaps.
    std::map<int, std::set<int>> cells; // view row -> columns
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        cells[index.row()].insert(index.column());
    QStringList lines;
    for (const auto& [row, columns] : cells) {
        QStringList fields;
        for (int column : columns)
            fields.append(model_->index(row, column).data().toString());
        lines.append(fields.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

void ResultTableView::keyPressEvent(QKeyEvent* event) {
    // Only the Copy sequence is taken here; every other key goes to the table's usual handling.
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selected_text());
        return;
    }
    QTableView::keyPressEvent(event);
}
