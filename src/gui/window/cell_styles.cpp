/*
 * Turns a result cell's style into the font, text colour and alignment that a Qt model returns for
 * those roles, and picks a style for each column of a result row. The fonts and brushes are built
 * once, on the first call, and are then reused.
 */
#include "window/cell_styles.h"

#include "concordance/result_rows.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

QFont make_font(int points, bool bold) {
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(bold);
    return f;
}

} // namespace

// Token cells are 13 pt bold in magenta; every other style is 8 pt in white. Plain and the two
// context styles differ only in alignment, with left context aligned right so that it ends next to
// the token.
QVariant cell_style_data(CellStyle style, int role) {
    static const QFont small = make_font(8, false);
    static const QFont token = make_font(13, true);
    static const QBrush white(QColor(255, 255, 255), Qt::SolidPattern);
    static const QBrush magenta(QColor(181, 52, 100), Qt::SolidPattern);
    switch (role) {
    case Qt::FontRole:
        return style == CellStyle::Token ? token : small;
    case Qt::ForegroundRole:
        return style == CellStyle::Token ? magenta : white;
    case Qt::TextAlignmentRole:
        switch (style) {
        case CellStyle::LeftContext:
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        case CellStyle::RightContext:
            return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return static_cast<int>(Qt::AlignCenter);
        }
    default:
        // Any other role gives an invalid QVariant, so the view falls back to its own default.
        return {};
    }
}

CellStyle result_column_style(int column) {
    switch (column) {
    case pelmora::ColLeft:
        return CellStyle::LeftContext;
    case pelmora::ColToken:
        return CellStyle::Token;
    case pelmora::ColRight:
        return CellStyle::RightContext;
    default:
        return CellStyle::Plain;
    }
}

// Items are selectable and editable and can take part in drag and drop.
Qt::ItemFlags default_item_flags() {
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}
