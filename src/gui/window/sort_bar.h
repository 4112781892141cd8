#pragma once

#include "analysis/kwic_sort.h"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;

namespace Ui {
class SortBar;
}

/**
 * The Concordance page's sort keys: three boxes, each offering L3 … R3, Node, Code, Source and
 * Line, or none. A box is open only when the one before it holds a key, so the keys always read
 * first, second, third; each box is marked with the colour its key's words are shown in.
 */
class SortBar : public QWidget {
    Q_OBJECT

public:
    explicit SortBar(QWidget* parent = nullptr);
    ~SortBar() override;

    std::vector<pelmora::KwicKey> keys() const;
    /** Shows the keys without reporting a change (the window restoring its state). */
    void set_keys(const std::vector<pelmora::KwicKey>& keys);
    /** Chooses the keys as the user would: shown, then reported once. */
    void choose_keys(const std::vector<pelmora::KwicKey>& keys);
    void set_status(const QString& text);
    QString status() const;
    QComboBox* key_box(int key) const;

signals:
    /** The user chose other keys. */
    void keys_changed(const std::vector<pelmora::KwicKey>& keys);

private:
    void box_changed(int box);
    void open_boxes();

    std::unique_ptr<Ui::SortBar> ui_;
};
