/*
 * Shows a long plain text, read only, with line numbers, laying out only what is on screen. The
 * text is cut into lines and each line into segments of at most kSegment characters. index_ maps
 * every line to its start offset and its first segment, and the vertical scroll bar counts
 * segments, not pixels. setPlainText indexes the first kIndexAtOnce characters at once and the
 * rest through indexer_, applying that result on the GUI thread only if index_generation_ is
 * unchanged. Painting fills shown_ with the segments from the scroll value down to the viewport
 * bottom, and the gutter, hit tests and find reuse it until scrolling, resizing or new text clears
 * shown_valid_.
 */
#include "window/file_view_text.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Lines are laid out in pieces of at most this many characters, so that a transcript without
// line breaks costs no more to show than one with them.
constexpr int kSegment = 2000;
// Characters whose lines are found before the text is shown; the rest are found meanwhile.
constexpr int kIndexAtOnce = 1 << 18;
// The gap in pixels around the text and beside the gutter digits.
constexpr int kMargin = 4;

// A word, for double-click selection, is a run of letters, digits and underscores.
bool is_word(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

// Paints through the view's paint_gutter, so the numbers line up with the same shown_ layouts as
// the text.
class FileViewText::Gutter : public QWidget {
public:
    explicit Gutter(FileViewText* view) : QWidget(view), view_(view) {}

protected:
    void paintEvent(QPaintEvent* event) override { view_->paint_gutter(event, this); }

private:
    FileViewText* view_;
};

// Lines wrap, so there is no horizontal scrolling. Setting an empty text at the end gives a valid
// empty index before any document arrives.
FileViewText::FileViewText(QWidget* parent)
    : QAbstractScrollArea(parent), gutter_(new Gutter(this)), find_field_(new QLineEdit(this)) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    find_field_->setObjectName(QStringLiteral("file_view_find"));
    find_field_->setPlaceholderText(QStringLiteral("Find in this document (Enter: next, Shift+Enter: previous)"));
    find_field_->setClearButtonEnabled(true);
    find_field_->hide();
    connect(find_field_, &QLineEdit::returnPressed, this, [this] {
        const bool backward = QApplication::keyboardModifiers() & Qt::ShiftModifier;
        const bool found = find(find_field_->text(), backward);
        // A not-found term turns the field dark red; an empty field never counts as a failure.
        find_field_->setStyleSheet(found || find_field_->text().isEmpty()
                                       ? QString()
                                       : QStringLiteral("QLineEdit { background-color: rgb(120, 40, 50); }"));
    });
    find_field_->installEventFilter(this);
    setPlainText(QString());
}

// ShortcutOverride is accepted too, so that Escape reaches the field as a key press instead of
// firing a shortcut; only the key press itself hides the field.
bool FileViewText::eventFilter(QObject* watched, QEvent* event) {
    // Escape closes the find field (before the window takes the key to stop running jobs).
    if (watched == find_field_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            find_field_->hide();
            setFocus();
        }
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// The pixel deltas are ignored because the scroll value is a segment number, and the next paint
// lays the text out again from it.
void FileViewText::scrollContentsBy(int, int) {
    shown_valid_ = false;
    viewport()->update();
}

// Raising the generation makes the worker's stale test stop it early, and waiting keeps the worker
// from outliving the view.
FileViewText::~FileViewText() {
    ++index_generation_;
    indexer_.waitForDone();
}

// A line takes ceil(length / kSegment) segments, and always at least one. Lines of 0, 4500 and 10
// characters give segment_first 0, 1, 4, 5, 6. Indexing stops once the next line would start past
// limit.
FileViewText::LineIndex FileViewText::index_lines(const QString& text, int limit, const std::function<bool()>& stale) {
    LineIndex index;
    index.segment_first.assign(1, 0);
    int from = 0;
    while (!text.isEmpty()) {
        // The stale test runs once every 65536 lines, the first time before any line is indexed.
        if (stale && (index.line_start.size() & 0xFFFF) == 0 && stale()) {
            index.complete = false;
            break;
        }
        index.line_start.push_back(from);
        const int end = static_cast<int>(text.indexOf(QLatin1Char('\n'), from));
        const int line_end = end < 0 ? text.size() : end;
        index.segment_first.push_back(index.segment_first.back() +
                                      std::max(1, (line_end - from + kSegment - 1) / kSegment));
        if (end < 0)
            break;
        from = end + 1;
        if (from > limit) {
            index.complete = false;
            break;
        }
    }
    // The end of the last line indexed, as if the next line started one further on.
    index.line_start.push_back(index.complete ? text.size() + 1 : from);
    return index;
}

void FileViewText::setPlainText(const QString& text) {
    text_ = text;
    const int generation = ++index_generation_;
    // The lines on the first screens are found at once; those of a long text on a helper thread.
    index_ = index_lines(text_, kIndexAtOnce);
    // A show_line call left pending from the previous text must not apply to this one.
    pending_line_ = -1;
    if (!index_.complete)
        indexer_.start([this, text, generation] {
            // Another text shown, or the view closing, makes this index useless: stop early.
            auto full = std::make_shared<LineIndex>(index_lines(
                text, std::numeric_limits<int>::max(), [this, generation] { return generation != index_generation_; }));
            QMetaObject::invokeMethod(
                this,
                [this, full, generation] {
                    // Drops the result if another text was set, or the view began closing, after
                    // this worker started.
                    if (generation != index_generation_)
                        return;
                    index_ = std::move(*full);
                    resizeEvent(nullptr); // the gutter may need more digits
                    shown_valid_ = false;
                    viewport()->update();
                    // Carries out a show_line call that arrived before the line's place was known.
                    if (pending_line_ >= 0)
                        show_line(pending_line_);
                    emit indexed();
                },
                Qt::QueuedConnection);
        });
    marked_line_ = -1;
    anchor_ = position_ = -1;
    // The scroll range comes from the partial index for now; resizeEvent recomputes it when the
    // full index arrives.
    update_scroll_range();
    verticalScrollBar()->setValue(0);
    shown_valid_ = false;
    viewport()->update();
    gutter_->update();
    resizeEvent(nullptr);
}

int FileViewText::line_of_segment(int segment) const {
    const auto it = std::upper_bound(index_.segment_first.begin(), index_.segment_first.end(), segment);
    return static_cast<int>(it - index_.segment_first.begin()) - 1;
}

// The segment's offset within its line is counted in kSegment steps and cut at the line end,
// newline excluded. For a 4500-character line starting at offset 1, its third segment covers
// offsets 4001 to 4501.
std::pair<int, int> FileViewText::segment_range(int segment) const {
    const int line = line_of_segment(segment);
    const int line_end = index_.line_start[static_cast<std::size_t>(line) + 1] - 1;
    const int from = index_.line_start[static_cast<std::size_t>(line)] +
                     (segment - index_.segment_first[static_cast<std::size_t>(line)]) * kSegment;
    return {from, std::min(line_end, from + kSegment)};
}

// Wraps the segment to the viewport width minus both margins, with 10 px at least, and stacks its
// lines from y = 0.
std::shared_ptr<QTextLayout> FileViewText::lay_out(int segment) const {
    const auto [from, to] = segment_range(segment);
    auto layout = std::make_shared<QTextLayout>(text_.mid(from, to - from), font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal width = std::max(10, viewport()->width() - 2 * kMargin);
    qreal height = 0;
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(kMargin, height));
        height += line.height();
    }
    layout->endLayout();
    return layout;
}

// Stops once the summed heights reach the viewport height. Each height is rounded up and kept at
// least 1 px, so every layout moves the next one down.
void FileViewText::lay_out_view() const {
    if (shown_valid_)
        return;
    shown_.clear();
    int top = 0;
    for (int s = verticalScrollBar()->value(); s < segment_count() && top < viewport()->height(); ++s) {
        auto layout = lay_out(s);
        const int height = std::max(1, static_cast<int>(std::ceil(layout->boundingRect().height())));
        shown_.push_back({s, top, std::move(layout)});
        top += height;
    }
    shown_valid_ = true;
}

void FileViewText::update_scroll_range() {
    // The range ends where the rest of the text fills the view: the last page is a full one, and
    // a text that fits does not scroll at all. Only the last screenful is laid out for it.
    int first = segment_count();
    int used = 0;
    // Walks back from the last segment while the heights still fit. With a 300 px viewport and
    // last segments of 100, 150 and 120 px, the 120 and 150 fit in 270 px, but adding 100 would
    // make 370, so first is count - 2.
    while (first > 0) {
        const int height = std::max(1, static_cast<int>(std::ceil(lay_out(first - 1)->boundingRect().height())));
        if (used + height > viewport()->height())
            break;
        used += height;
        --first;
    }
    QScrollBar* bar = verticalScrollBar();
    // A text that fits gives first 0 and no scrolling; an empty text gives a range of 0 to 0.
    bar->setRange(0, std::max(0, std::min(first, segment_count() - 1)));
    const int line_height = std::max(1, fontMetrics().lineSpacing());
    // The page step counts segments, one per viewport text line minus one: a 600 px view with a
    // line spacing of 20 px gives 29.
    bar->setPageStep(std::max(1, viewport()->height() / line_height - 1));
    bar->setSingleStep(1);
}

// Wide enough for three digits at least; 12,345 lines need five.
int FileViewText::gutter_width() const {
    const int digits = QString::number(std::max(1, line_count())).size();
    return kMargin * 2 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

// Internal callers pass null to redo the margins, gutter, find field and scroll range without a
// real resize.
void FileViewText::resizeEvent(QResizeEvent* event) {
    if (event)
        QAbstractScrollArea::resizeEvent(event);
    setViewportMargins(gutter_width(), 0, 0, 0);
    const QRect area = contentsRect();
    gutter_->setGeometry(area.left(), area.top(), gutter_width(), area.height());
    // The find field is 160 to 360 px wide, at the top right, just left of the scroll bar.
    const int find_width = std::min(360, std::max(160, viewport()->width() - 20));
    find_field_->setGeometry(area.right() - find_width - verticalScrollBar()->width() - 4, area.top() + 4, find_width,
                             find_field_->sizeHint().height());
    update_scroll_range();
    shown_valid_ = false;
}

void FileViewText::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        shown_valid_ = false;
        resizeEvent(nullptr);
    }
}

bool FileViewText::viewportEvent(QEvent* event) {
    // Scrolling moves the first shown piece; everything on screen is laid out again.
    if (event->type() == QEvent::Paint)
        lay_out_view();
    return QAbstractScrollArea::viewportEvent(event);
}

// Returns -1 when the text has no lines.
int FileViewText::first_visible_line() const {
    return line_count() == 0 ? -1 : line_of_segment(verticalScrollBar()->value());
}

void FileViewText::paintEvent(QPaintEvent*) {
    // The layouts are kept only if they start at the current scroll value.
    shown_valid_ = shown_valid_ && !shown_.empty() && shown_.front().segment == verticalScrollBar()->value();
    lay_out_view();
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.setPen(pal.color(QPalette::Text));
    // With no selection both ends are -1, so nothing is highlighted.
    const int sel_from = std::min(anchor_, position_), sel_to = std::max(anchor_, position_);
    for (const Shown& shown : shown_) {
        const auto [from, to] = segment_range(shown.segment);
        const QRectF box(0, shown.top, viewport()->width(), shown.layout->boundingRect().height());
        if (line_of_segment(shown.segment) == marked_line_)
            painter.fillRect(box, QColor(94, 106, 130, 150));
        QVector<QTextLayout::FormatRange> selections;
        // The range is made relative to the segment. For a segment at 4001 to 4501 and a selection
        // from 4400 to 4600, start is 399 and length is 101.
        if (sel_from >= 0 && sel_to > from && sel_from < to + 1) {
            QTextLayout::FormatRange range;
            range.start = std::max(0, sel_from - from);
            range.length = std::min(to, sel_to) - from - range.start;
            range.format.setBackground(pal.brush(QPalette::Highlight));
            range.format.setForeground(pal.brush(QPalette::HighlightedText));
            if (range.length > 0)
                selections.append(range);
        }
        shown.layout->draw(&painter, QPointF(0, shown.top), selections);
    }
    // The gutter is repainted with every viewport paint, so the line numbers follow scrolling.
    gutter_->update();
}

// A line's 1-based number is drawn only beside its first segment; the continuation segments stay
// unnumbered.
void FileViewText::paint_gutter(QPaintEvent*, QWidget* gutter) {
    lay_out_view();
    QPainter painter(gutter);
    painter.fillRect(gutter->rect(), QColor(33, 37, 43));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    for (const Shown& shown : shown_) {
        const int line = line_of_segment(shown.segment);
        if (index_.segment_first[static_cast<std::size_t>(line)] != shown.segment)
            continue;
        painter.setPen(line == marked_line_ ? QColor(255, 255, 255) : QColor(140, 148, 165));
        const QRect box(0, shown.top, gutter->width() - kMargin, metrics.lineSpacing());
        painter.drawText(box, Qt::AlignRight | Qt::AlignTop, QString::number(line + 1));
    }
}

// Returns the offset on the first laid-out line whose bottom is below the point. A point below
// everything gives the end of the last shown segment, and -1 means nothing is shown.
int FileViewText::offset_at(const QPoint& point) const {
    lay_out_view();
    if (shown_.empty())
        return -1;
    for (const Shown& shown : shown_) {
        const QTextLayout& layout = *shown.layout;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (point.y() < shown.top + line.y() + line.height())
                return segment_range(shown.segment).first + line.xToCursor(point.x());
        }
    }
    return segment_range(shown_.back().segment).second;
}

void FileViewText::set_selection(int anchor, int position) {
    anchor_ = anchor;
    position_ = position;
    viewport()->update();
}

// Empty when there is no selection or it has no width.
QString FileViewText::selected_text() const {
    if (anchor_ < 0 || anchor_ == position_)
        return QString();
    const int from = std::min(anchor_, position_);
    return text_.mid(from, std::max(anchor_, position_) - from);
}

void FileViewText::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int offset = offset_at(event->pos());
    // A Shift+click stretches the existing selection from its anchor; any other click starts an
    // empty one.
    if (event->modifiers() & Qt::ShiftModifier && anchor_ >= 0)
        set_selection(anchor_, offset);
    else
        set_selection(offset, offset);
}

void FileViewText::mouseMoveEvent(QMouseEvent* event) {
    // Dragging needs an anchor set by a press.
    if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0)
        return;
    // Dragging past the edges scrolls.
    if (event->pos().y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (event->pos().y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    set_selection(anchor_, offset_at(event->pos()));
}

// Grows outward over word characters in both directions; on a non-word character the selection
// stays empty at that offset.
void FileViewText::mouseDoubleClickEvent(QMouseEvent* event) {
    int from = offset_at(event->pos());
    if (from < 0)
        return;
    int to = from;
    while (from > 0 && is_word(text_[from - 1]))
        --from;
    while (to < text_.size() && is_word(text_[to]))
        ++to;
    set_selection(from, to);
}

// Escape hides the find field only while it is visible; otherwise, like other unhandled keys, it
// goes to the base class.
void FileViewText::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    if (event->matches(QKeySequence::Copy)) {
        if (!selected_text().isEmpty())
            QApplication::clipboard()->setText(selected_text());
    } else if (event->matches(QKeySequence::SelectAll)) {
        set_selection(0, text_.size());
    } else if (event->matches(QKeySequence::FindNext)) {
        find(find_field_->text());
    } else if (event->matches(QKeySequence::FindPrevious)) {
        find(find_field_->text(), true);
    } else if (event->key() == Qt::Key_Escape && find_field_->isVisible()) {
        find_field_->hide();
    } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
        bar->setValue(0);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        bar->setValue(bar->maximum());
    } else if (event->key() == Qt::Key_Down) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (event->key() == Qt::Key_Up) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (event->key() == Qt::Key_PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (event->key() == Qt::Key_PageUp) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

// An offset in the part not yet indexed gives a line at or past line_count, and the view does not
// move. Otherwise its segment is the line's first segment plus the offset into the line divided by
// kSegment.
void FileViewText::scroll_to_offset(int offset) {
    const auto it = std::upper_bound(index_.line_start.begin(), index_.line_start.end(), offset);
    const int line = std::max(0, static_cast<int>(it - index_.line_start.begin()) - 1);
    if (line >= line_count())
        return;
    const int segment = index_.segment_first[static_cast<std::size_t>(line)] +
                        (offset - index_.line_start[static_cast<std::size_t>(line)]) / kSegment;
    // Leave the place on screen if it is; else bring it near the top with a little context above.
    lay_out_view();
    const bool visible = !shown_.empty() && segment >= shown_.front().segment && segment < shown_.back().segment;
    // A place off screen ends up two segments below the top.
    if (!visible)
        verticalScrollBar()->setValue(std::max(0, segment - 2));
}

// The line is 0-based. A line past the indexed part is marked and kept pending until indexing
// finishes, while an out-of-range line in a complete index is ignored.
void FileViewText::show_line(int line) {
    if (!index_.complete && line >= line_count()) {
        // Its place is not known yet: shown when the helper thread has found every line.
        pending_line_ = line;
        marked_line_ = line;
        return;
    }
    if (line < 0 || line >= line_count())
        return;
    marked_line_ = line;
    verticalScrollBar()->setValue(std::max(0, index_.segment_first[static_cast<std::size_t>(line)] - 2));
    shown_valid_ = false;
    viewport()->update();
}

// The search ignores case and wraps around. Forward search starts at the selection end, or at 0
// with no selection; with 10 to 15 selected, it starts at 15. Backward search looks only before
// the selection start and then wraps to the end of the text.
bool FileViewText::find(const QString& needle, bool backward) {
    if (needle.isEmpty() || text_.isEmpty())
        return false;
    const int sel_from = anchor_ < 0 ? -1 : std::min(anchor_, position_);
    const int sel_to = anchor_ < 0 ? 0 : std::max(anchor_, position_);
    int at;
    if (backward) {
        // Searching from sel_from - 1 keeps the match that is already selected from being found
        // again.
        at = sel_from > 0 ? static_cast<int>(text_.lastIndexOf(needle, sel_from - 1, Qt::CaseInsensitive)) : -1;
        if (at < 0)
            at = static_cast<int>(text_.lastIndexOf(needle, -1, Qt::CaseInsensitive));
    } else {
        at = static_cast<int>(text_.indexOf(needle, sel_to, Qt::CaseInsensitive));
        if (at < 0)
            at = static_cast<int>(text_.indexOf(needle, 0, Qt::CaseInsensitive));
    }
    if (at < 0)
        return false;
    set_selection(at, at + needle.size());
    scroll_to_offset(at);
    return true;
}

// raise keeps the field above the viewport, and selectAll lets typing replace the previous term.
void FileViewText::open_find() {
    find_field_->show();
    find_field_->raise();
    find_field_->setFocus();
    find_field_->selectAll();
}
