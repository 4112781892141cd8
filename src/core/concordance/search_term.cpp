/*
 * Turns the search field's text into a pattern. `check_term` trims the text, sets a help message
 * and a suggested mode when the term does not fit the chosen word mode, and replaces an empty term
 * with the sentinel. `pattern_for` wraps the token in the `\b` and `\w*` shapes that `LineFilter`
 * recognises.
 */
#include "concordance/search_term.h"

namespace pelmora {

QString empty_token_sentinel() {
    return QStringLiteral("_THISISANEMPTYSTRING__");
}

bool is_multi_word_token(const QString& term) {
    // A space counts too, so any two-word term is a multi-word token.
    static const QString marks = QStringLiteral("$%^&*+~= ()[]");
    for (const QChar c : term)
        if (marks.contains(c))
            return true;
    return false;
}

TermCheck check_term(const QString& field_text, WordMode mode) {
    TermCheck check;
    const QString term = field_text.trimmed();
    const bool multi = is_multi_word_token(term);
    if (multi && mode == WordMode::Single) {
        check.help_message = QStringLiteral(
            "For multi word token(s) or token(s) with punctuation(s), select 'Compound/Multi Word' button");
        check.suggested = WordMode::Multi;
    } else if (!multi && mode == WordMode::Multi) {
        check.help_message = QStringLiteral("For single word token(s), select 'Single Word' button");
        check.suggested = WordMode::Single;
    }
    // The help check runs on the trimmed term, so an empty field in Multi mode gets the Single
    // hint before the sentinel is set.
    check.token = term.isEmpty() ? empty_token_sentinel() : term;
    return check;
}

QString pattern_for(const QString& token, MatchMode mode) {
    switch (mode) {
    case MatchMode::Equals:
        return QStringLiteral("\\b") + token + QStringLiteral("\\b");
    case MatchMode::StartsWith:
        return QStringLiteral("\\b") + token + QStringLiteral("\\w*\\b");
    case MatchMode::EndsWith:
        return QStringLiteral("\\b\\w*") + token + QStringLiteral("\\b");
    case MatchMode::Anywhere:
        break;
    }
    // Anywhere ends here, as would any value outside the enum: "cat" gives `\b\w*cat\w*\b`.
    return QStringLiteral("\\b\\w*") + token + QStringLiteral("\\w*\\b");
}

} // namespace pelmora
