#pragma once

#include <QVariant>

/** The four looks of a result cell: font, text colour and alignment. */
enum class CellStyle { Plain, LeftContext, Token, RightContext };

/** The value a cell of the given style has for a font, foreground or alignment role; else invalid. */
QVariant cell_style_data(CellStyle style, int role);

/** The style of a result-row column (contexts aligned towards the token). */
CellStyle result_column_style(int column);

/** The flags a freshly made table item has. */
Qt::ItemFlags default_item_flags();
