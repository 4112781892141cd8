#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTextLayout>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;

/**
 * The text of the File View: a read-only view that lays out only the lines on screen, so that a
 * transcript of millions of lines shows at once. Lines are numbered in a gutter, wrap at the
 * view's width, can be selected and copied, searched (Ctrl+F) and shown marked (a jump to a line).
 */
class FileViewText : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit FileViewText(QWidget* parent = nullptr);
    ~FileViewText() override;

    void setPlainText(const QString& text);
    QString toPlainText() const { return text_; }
    void clear() { setPlainText(QString()); }
    /** Kept for the form: the text is always selectable with the mouse and keyboard. */
    void setTextInteractionFlags(Qt::TextInteractionFlags) {}

    /** Lines found so far: all of them once indexed() has been emitted (at once for short texts). */
    int line_count() const { return static_cast<int>(index_.line_start.size()) - 1; }
    bool fully_indexed() const { return index_.complete; }
    /** Scrolls line (0-based) into view, near the top (or on the last page), and marks it. */
    void show_line(int line);
    /** The marked line, or -1. */
    int marked_line() const { return marked_line_; }
    /** The first line at least partly in view. */
    int first_visible_line() const;

    /** Selects the next match of `needle` after the selection (or the previous one), wrapping around. */
    bool find(const QString& needle, bool backward = false);
    /** Opens the find field above the text. */
    void open_find();
    QString selected_text() const;
    /** The find field, shown by open_find(). */
    QLineEdit* find_field() const { return find_field_; }

signals:
    /** The lines of a long text have all been found. */
    void indexed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Gutter;
    struct LineIndex {
        std::vector<int> line_start;    // lines found + 1; the last is where the next would start
        std::vector<int> segment_first; // per line, its first segment; lines found + 1
        bool complete = true;
    };
    /** The lines of the text that start before `limit` (all of them when it is past the end). */
    /** The lines up to `limit`; stops early (incomplete) once `stale` says the text is gone. */
    static LineIndex index_lines(const QString& text, int limit, const std::function<bool()>& stale = {});

    struct Shown {
        int segment;
        int top;
        std::shared_ptr<QTextLayout> layout;
    };

    int segment_count() const { return static_cast<int>(index_.segment_first.back()); }
    int line_of_segment(int segment) const;
    /** Text offsets of a segment: [from, to). */
    std::pair<int, int> segment_range(int segment) const;
    std::shared_ptr<QTextLayout> lay_out(int segment) const;
    void lay_out_view() const;
    /** The text offset under a point of the viewport, or -1. */
    int offset_at(const QPoint& point) const;
    void scroll_to_offset(int offset);
    void set_selection(int anchor, int position);
    void update_scroll_range();
    void paint_gutter(QPaintEvent* event, QWidget* gutter);
    int gutter_width() const;

    QString text_;
    LineIndex index_;
    std::atomic<int> index_generation_{0}; // read by the indexing thread to stop early
    int pending_line_ = -1;                // a line to show once every line is found
    QThreadPool indexer_;
    int marked_line_ = -1;
    int anchor_ = -1, position_ = -1;  // the selection, as text offsets
    mutable std::vector<Shown> shown_; // what the last layout put on screen
    mutable bool shown_valid_ = false;
    Gutter* gutter_;
    QLineEdit* find_field_;
};
