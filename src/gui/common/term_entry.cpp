/*
 * A compound field for a search term: the text, the Single or Multi word radios and the match-mode
 * radios, each read and set through plain accessors. checked() runs the raw text through
 * check_term(), may switch the word mode after a help box, and only then reads the modes, so the
 * request and pattern it returns carry any suggested mode.
 */
#include "common/term_entry.h"

#include "common/dialogs.h"

#include "ui_term_entry.h"

using pelmora::MatchMode;
using pelmora::WordMode;

TermEntry::TermEntry(QWidget* parent) : QWidget(parent), ui_(new Ui::TermEntry) {
    ui_->setupUi(this);
    // Enter in the field is passed on as submitted(), which the pages connect to their own search.
    connect(ui_->line_term, &QLineEdit::returnPressed, this, &TermEntry::submitted);
    // toggled fires on both checking and unchecking Multi: checking it forces Equals and greys the
    // match box, while leaving it enables the box again with Equals still checked.
    connect(ui_->radio_term_multi, &QRadioButton::toggled, this, [this](bool multi) {
        if (multi)
            ui_->radio_term_equals->setChecked(true);
        ui_->box_match_mode->setEnabled(!multi);
    });
}

TermEntry::~TermEntry() = default;

QString TermEntry::text() const {
    return ui_->line_term->text();
}

void TermEntry::set_text(const QString& text) {
    ui_->line_term->setText(text);
}

WordMode TermEntry::word_mode() const {
    return ui_->radio_term_multi->isChecked() ? WordMode::Multi : WordMode::Single;
}

void TermEntry::set_word_mode(WordMode mode) {
    (mode == WordMode::Multi ? ui_->radio_term_multi : ui_->radio_term_single)->setChecked(true);
}

MatchMode TermEntry::match_mode() const {
    // Equals is the answer whenever none of the other three radios is checked.
    return ui_->radio_term_starts_with->isChecked() ? MatchMode::StartsWith
           : ui_->radio_term_ends_with->isChecked() ? MatchMode::EndsWith
           : ui_->radio_term_anywhere->isChecked()  ? MatchMode::Anywhere
                                                    : MatchMode::Equals;
}

void TermEntry::set_match_mode(MatchMode mode) {
    // The cast of mode indexes this array, so its order must follow the values of MatchMode,
    // starting with Equals at 0.
    QRadioButton* radios[] = {ui_->radio_term_equals, ui_->radio_term_starts_with, ui_->radio_term_ends_with,
                              ui_->radio_term_anywhere};
    radios[static_cast<int>(mode)]->setChecked(true);
}

void TermEntry::set_hint(const QString& placeholder, const QString& tool_tip) {
    ui_->line_term->setPlaceholderText(placeholder);
    ui_->line_term->setToolTip(tool_tip);
}

EnteredTerm TermEntry::checked(Dialogs& dialogs) {
    // The check sees the untrimmed text; the request below stores it trimmed.
    const pelmora::TermCheck check = pelmora::check_term(text(), word_mode());
    if (check.help_message) {
        dialogs.help(this, *check.help_message);
        // Switching to Multi here fires the toggled handler, which checks Equals, so match_mode()
        // below reads Equals for a term moved to Multi.
        set_word_mode(check.suggested);
    }
    EnteredTerm entered;
    entered.request.term = text().trimmed();
    entered.request.mode = word_mode();
    entered.request.match = match_mode();
    // The pattern comes from the token the check produced, not from the trimmed text.
    entered.pattern = pelmora::pattern_for(check.token, entered.request.match);
    return entered;
}
