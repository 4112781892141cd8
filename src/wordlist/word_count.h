#pragma once

#include "corpus/cancel.h"
#include "corpus/line_table.h"
#include "export/csv.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pelmora {

/** A word list: (word, frequency) pairs in table order, and their total. */
struct WordList {
    std::vector<std::pair<QString, int>> entries;
    std::int64_t total = 0;
    bool cancelled = false; // stopped by the cancel flag: no entries

    int distinct() const { return static_cast<int>(entries.size()); }
};

/** A word character: a Unicode letter, a Unicode number, or the underscore. */
bool is_word_char(char32_t cp);

/** is_word_char() for the ASCII code points, looked up without a call: kAsciiWordChars.table[c]. */
struct AsciiWordChars {
    bool table[128];
    constexpr AsciiWordChars() : table() {
        for (int c = 0; c < 128; ++c)
            table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
};
inline constexpr AsciiWordChars kAsciiWordChars;

/**
 * Unicode lower-casing, independent of locale, with the final form of sigma at the end of a word
 * (Unicode's Final_Sigma context, by the Cased and Case_Ignorable properties). Cheap on short
 * texts; ASCII takes a path of its own.
 */
QString lower_case(QStringView text);
/** As above; a text that lower-casing leaves as it is comes back shared, without a copy. */
QString lower_case(const QString& text);

/** Orders two texts code point by code point (UTF-16 order differs above the surrogates). */
bool code_point_less(const QString& a, const QString& b);

/**
 * Counts the lower-cased words (maximal runs of word characters) of the lines in scope, drops
 * every word that equals a lower-cased speaker code of those lines, and sorts the rest
 * alphabetically by code point, or by frequency (largest first, ties alphabetical). `cancel` is
 * looked at between lines.
 */
WordList count_words(const LineTable& table, const Scope& scope, bool sort_by_freq, const CancelFlag* cancel = nullptr);

/** The captions of a word-list table. */
const QStringList& word_list_captions();

/** A word list as an export reads it: "Word" and "Frequency". */
TableSnapshot word_list_snapshot(const std::shared_ptr<const WordList>& list);

} // namespace pelmora
