#pragma once

#include <QString>

#include <optional>

namespace pelmora {

enum class WordMode { Single, Multi };
enum class MatchMode { Equals, StartsWith, EndsWith, Anywhere };

/** Searched for when the search field is empty; it matches nothing in practice. */
QString empty_token_sentinel();

/** A term is a multi-word token when it holds any of the thirteen marking characters. */
bool is_multi_word_token(const QString& term);

/** The search field's text checked against the word mode. */
struct TermCheck {
    QString token;                         // the trimmed term, or the sentinel when empty
    std::optional<QString> help_message;   // set when the term does not fit the word mode
    WordMode suggested = WordMode::Single; // the word mode the help box switches to
};
TermCheck check_term(const QString& field_text, WordMode mode);

/** The token wrapped in the shape of a match mode; the token itself is not escaped. */
QString pattern_for(const QString& token, MatchMode mode);

} // namespace pelmora
