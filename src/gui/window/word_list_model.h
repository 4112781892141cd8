#pragma once

#include "export/csv.h"
#include "wordlist/word_count.h"

#include <QAbstractTableModel>
#include <QHash>

#include <memory>

/** The word list shown in the table: "Word" and "Frequency" over the counted pairs; cells are editable. */
class WordListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit WordListModel(std::shared_ptr<const pelmora::WordList> list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    pelmora::TableSnapshot snapshot() const;

private:
    QString text(int row, int column) const;

    std::shared_ptr<const pelmora::WordList> list_;
    QHash<quint64, QString> edits_; // cells the user has edited, keyed by row and column
};
