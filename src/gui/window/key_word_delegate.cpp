#include "window/key_word_delegate.h"

#include "window/results_model.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <memory>

QColor key_word_colour(int key) {
    // Light enough to read on the dark table and on its selection colour.
    static const QColor colours[] = {QColor(255, 85, 85), QColor(80, 215, 105), QColor(95, 165, 255)};
    return colours[std::clamp(key, 0, 2)];
}

namespace {

// A cell's text laid out as the style lays out item text: inside the text rectangle less the
// focus margin, wrapped at words when the view wraps, the block aligned as the cell asks.
struct CellText {
    std::unique_ptr<QTextLayout> layout;
    QPointF origin;
    bool fits = false; // else the style elides the text, and draws another one
};

CellText lay_out(const QStyleOptionViewItem& opt, const QStyle* style) {
    const QWidget* widget = opt.widget;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
    QTextOption option;
    option.setWrapMode(opt.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap : QTextOption::ManualWrap);
    option.setTextDirection(opt.direction);
    option.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    CellText cell;
    cell.layout = std::make_unique<QTextLayout>(opt.text, opt.font);
    cell.layout->setTextOption(option);
    qreal height = 0;
    bool too_wide = false;
    cell.layout->beginLayout();
    for (QTextLine line = cell.layout->createLine(); line.isValid(); line = cell.layout->createLine()) {
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        too_wide = too_wide || line.naturalTextWidth() > rect.width();
    }
    cell.layout->endLayout();
    cell.fits = !too_wide && height <= rect.height() + 0.5;
    const QRect block = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                            cell.layout->boundingRect().size().toSize(), rect);
    cell.origin = QPointF(rect.x(), block.top());
    return cell;
}

} // namespace

void KeyWordDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ResultsModel*>(index.model());
    const auto words = model ? model->key_words(index.row(), index.column()) : std::vector<ResultsModel::KeyWord>();
    if (words.empty())
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const CellText text = lay_out(opt, style);
    if (!text.fits)
        return QStyledItemDelegate::paint(painter, option, index);

    // The style draws the cell without its text (background, selection, focus); the text follows
    // in the style's own colour and place, the key words in their keys' colours.
    QStyleOptionViewItem bare = opt;
    bare.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, opt.widget);
    QVector<QTextLayout::FormatRange> colours;
    // Later keys first: where two keys read one word, the first key's colour is drawn last and shows.
    for (auto w = words.rbegin(); w != words.rend(); ++w) {
        QTextLayout::FormatRange range;
        range.start = w->span.start;
        range.length = w->span.end - w->span.start;
        range.format.setForeground(key_word_colour(w->key));
        colours.append(range);
    }
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : opt.state & QStyle::State_Active   ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    text.layout->draw(painter, text.origin, colours);
    painter->restore();
}
