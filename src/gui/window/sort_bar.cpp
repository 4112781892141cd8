/*
 * Builds the sort key boxes and turns their chosen entries into an ordered key list. Each box
 * lists a dash for no key, then every KWIC key name. A user change runs box_changed, which clears
 * later boxes, reopens the chain and reports once. set_keys writes the boxes with their signals
 * blocked, so restoring state reports nothing. choose_keys adds one report.
 */
#include "window/sort_bar.h"

#include "ui_sort_bar.h"
#include "window/key_word_delegate.h"

#include <QSignalBlocker>

namespace {

// Box entry 0 is "no key"; entry k + 1 is the key k.
constexpr int kNone = 0;

} // namespace

SortBar::SortBar(QWidget* parent) : QWidget(parent), ui_(new Ui::SortBar) {
    ui_->setupUi(this);
    for (int b = 0; b < pelmora::kMaxKwicKeys; ++b) {
        QComboBox* box = key_box(b);
        // This dash is entry kNone, so every key name sits one place above its key value.
        box->addItem(QString(QChar(0x2014)));
        for (int k = 0; k < pelmora::kKwicKeyCount; ++k)
            box->addItem(pelmora::kwic_key_name(static_cast<pelmora::KwicKey>(k)));
        // The box's lower edge in its key's colour ties it to the coloured words.
        box->setStyleSheet(QStringLiteral("QComboBox { border-bottom: 3px solid %1; }").arg(key_word_colour(b).name()));
        // The box index is captured so box_changed knows which box moved.
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, b] { box_changed(b); });
    }
    open_boxes();
}

SortBar::~SortBar() = default;

QComboBox* SortBar::key_box(int key) const {
    // Only three boxes exist, so key must be 0, 1 or 2.
    QComboBox* boxes[] = {ui_->combo_key_1, ui_->combo_key_2, ui_->combo_key_3};
    return boxes[key];
}

std::vector<pelmora::KwicKey> SortBar::keys() const {
    std::vector<pelmora::KwicKey> keys;
    // Reading stops at the first empty box. With boxes Node, none, R1, only Node is returned. An
    // entry maps to its key by subtracting one.
    for (int b = 0; b < pelmora::kMaxKwicKeys && key_box(b)->currentIndex() != kNone; ++b)
        keys.push_back(static_cast<pelmora::KwicKey>(key_box(b)->currentIndex() - 1));
    return keys;
}

void SortBar::set_keys(const std::vector<pelmora::KwicKey>& keys) {
    for (int b = 0; b < pelmora::kMaxKwicKeys; ++b) {
        // Blocked so that each box write does not run box_changed and report a change.
        const QSignalBlocker quiet(key_box(b));
        key_box(b)->setCurrentIndex(static_cast<std::size_t>(b) < keys.size()
                                        ? static_cast<int>(keys[static_cast<std::size_t>(b)]) + 1
                                        : kNone);
    }
    open_boxes();
}

void SortBar::choose_keys(const std::vector<pelmora::KwicKey>& keys) {
    set_keys(keys);
    emit keys_changed(this->keys());
}

void SortBar::set_status(const QString& text) {
    ui_->label_sort_status->setText(text);
}

QString SortBar::status() const {
    return ui_->label_sort_status->text();
}

void SortBar::box_changed(int box) {
    // Emptying a box empties the ones after it: a third key without a second means nothing.
    if (key_box(box)->currentIndex() == kNone)
        for (int b = box + 1; b < pelmora::kMaxKwicKeys; ++b) {
            // Blocked so that clearing later boxes does not re-enter box_changed; one report
            // follows for the whole change.
            const QSignalBlocker quiet(key_box(b));
            key_box(b)->setCurrentIndex(kNone);
        }
    open_boxes();
    emit keys_changed(keys());
}

void SortBar::open_boxes() {
    for (int b = 1; b < pelmora::kMaxKwicKeys; ++b)
        key_box(b)->setEnabled(key_box(b - 1)->isEnabled() && key_box(b - 1)->currentIndex() != kNone);
}
