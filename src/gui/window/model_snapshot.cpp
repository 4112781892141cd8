/*
 * Turns any item model into a TableSnapshot that a job can read after the model has changed or
 * gone. The three models built here supply their own snapshots. Any other model is read once: its
 * header captions, every cell's display text, and a per-row tick taken from the last column. These
 * go into a shared table that the snapshot's cell function reads from.
 */
#include "window/model_snapshot.h"

#include "window/clipboard_model.h"
#include "window/results_model.h"
#include "window/word_list_model.h"

#include <memory>

pelmora::TableSnapshot snapshot_of(const QAbstractItemModel* model) {
    if (!model)
        return {};
    if (auto* m = qobject_cast<const ResultsModel*>(model))
        return m->snapshot();
    if (auto* m = qobject_cast<const WordListModel*>(model))
        return m->snapshot();
    if (auto* m = qobject_cast<const ClipboardModel*>(model))
        return m->snapshot();
    pelmora::TableSnapshot s;
    s.has_model = true;
    const int columns = model->columnCount();
    for (int c = 0; c < columns; ++c)
        s.captions.append(model->headerData(c, Qt::Horizontal).toString());
    s.rows = model->rowCount();
    auto cells = std::make_shared<std::vector<QStringList>>();
    for (int r = 0; r < s.rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(model->index(r, c).data().toString());
        cells->push_back(row);
        // A row counts as checked only when its last column reports Qt::Checked; with no columns,
        // no row is checked.
        s.checked.push_back(columns > 0 &&
                            model->index(r, columns - 1).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    }
    // The lambda holds the shared copy, so the snapshot outlives the model; row must stay below
    // rows and column below the caption count.
    s.cell = [cells](int row, int column) { return (*cells)[static_cast<std::size_t>(row)][column]; };
    return s;
}
