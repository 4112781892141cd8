#pragma once

#include <QTableView>

class ResultTableModel;

/**
 * The table of an analysis page: sorted by a click on a header, data bars behind the cells of
 * bar columns, Ctrl+C copies the selected cells as tab-separated text.
 */
class ResultTableView : public QTableView {
    Q_OBJECT

public:
    explicit ResultTableView(QWidget* parent = nullptr);

    ResultTableModel* result_model() const { return model_; }
    /** The selected cells as lines of tab-separated texts, in the order shown. */
    QString selected_text() const;
    /** Sizes the columns from the rows on screen and a bounded sample. */
    void fit_columns();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ResultTableModel* model_;
};
