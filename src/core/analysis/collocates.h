#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/result_table.h"
#include "analysis/term_hits.h"
#include "corpus/cancel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pelmora {

struct CollocateOptions {
    int left = 5;  // L1 … L_left
    int right = 5; // R1 … R_right
    /** Windows run to the document's limits instead of stopping at another speaker's first token. */
    bool across_turns = false;
    int min_frequency = 3;

    bool operator==(const CollocateOptions& o) const {
        return left == o.left && right == o.right && across_turns == o.across_turns && min_frequency == o.min_frequency;
    }
};

/** The largest span on one side. */
constexpr int kMaxCollocateSpan = 10;

/** Why the options cannot be used, or nullopt when they can. */
std::optional<QString> check_collocate_options(const CollocateOptions& options);

/** The side of the term on which a collocate comes up more often; a tie counts as the right. */
enum class CollocateSide { Left, Right };

/** One collocate: its counts and the four statistics, unrounded. */
struct CollocateRow {
    FormId form;
    std::uint32_t freq_left;
    std::uint32_t freq_right;
    std::uint32_t freq_in_scope; // f
    double mi;
    double t;
    double ll;
    double log_dice;

    std::uint32_t freq() const { return freq_left + freq_right; }
    CollocateSide side() const { return freq_left > freq_right ? CollocateSide::Left : CollocateSide::Right; }
};

struct Collocates {
    /** Rows with at least the minimum frequency, by LL descending, then word by code point. */
    std::vector<CollocateRow> rows;
    std::int64_t hits = 0;            // F: hits in scope
    std::int64_t tokens_in_scope = 0; // Nt
    std::optional<QString> error;     // bad options, or a pattern that does not compile
    bool cancelled = false;
};

/** The four statistics of a form seen O times in the windows of F hits, W slots each, f times in Nt tokens. */
struct CollocateStatistics {
    double mi;
    double t;
    double ll;
    double log_dice;
};
CollocateStatistics collocate_statistics(std::int64_t o, std::int64_t f_hits, int w, std::int64_t f, std::int64_t nt);

/** The collocates of hits found in the same scope (find_term_hits). */
Collocates count_collocates(const TokenLayer& layer, const std::vector<TermHit>& hits, const ResolvedScope& scope,
                            const CollocateOptions& options, const CancelFlag* cancel = nullptr);

/** Checks the options, finds the hits of the pattern and counts their collocates. */
Collocates find_collocates(const TokenLayer& layer, const QString& pattern, const ResolvedScope& scope,
                           const CollocateOptions& options, const CancelFlag* cancel = nullptr);

/** The rows as Word, Freq, FreqL, FreqR, Freq in scope, MI, T, LL, logDice. */
ResultTable collocates_table(const TokenLayer::Ptr& layer, const std::shared_ptr<const Collocates>& collocates);

} // namespace pelmora
