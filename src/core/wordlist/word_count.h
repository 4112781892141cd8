#pragma once

#include "corpus/cancel.h"
#include "corpus/line_table.h"
#include "export/csv.h"
#include "text/unicode.h"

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
