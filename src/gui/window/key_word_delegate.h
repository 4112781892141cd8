#pragma once

#include <QColor>
#include <QStyledItemDelegate>

/** The colour of the words read by the first, second and third sort key: red, green, blue. */
QColor key_word_colour(int key);

/**
 * Paints the concordance's cells as the style does, and the words the sort keys read in their
 * keys' colours. Texts, fonts and alignments are the model's; a cell too narrow for its text
 * (which the style shortens) is painted without colours.
 */
class KeyWordDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
