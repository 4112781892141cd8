#pragma once

#include <QString>
#include <QStringView>

namespace pelmora {

/**
 * Tells lines on which a search pattern surely has no match, so that the pattern engine runs only
 * where it may find one. It knows the shapes the search page gives a plain word (Equals, Starts
 * with, Ends with, Anywhere): such a match holds the word itself. On a line of ASCII text a
 * case-insensitive match of an ASCII word is the same as an ASCII case-insensitive search, and a
 * word with a letter that has no ASCII case partner (é, ï, ß) cannot match at all. Any other
 * pattern or line is let through.
 */
class LineFilter {
public:
    explicit LineFilter(const QString& pattern);

    /** False only when the line cannot hold a match. */
    bool may_match(QStringView line) const;
    /** The word every match holds, lower-cased; empty when the pattern is not of a known shape. */
    const QString& word() const { return word_; }

private:
    QString word_;
    bool needs_other_than_ascii_ = false; // the word cannot match on an ASCII line
};

} // namespace pelmora
