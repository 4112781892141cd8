#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/result_table.h"
#include "corpus/cancel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pelmora {

/** The keyness figures of one form. */
struct KeywordRow {
    FormId form;
    std::uint32_t target;    // a: occurrences in the target
    std::uint32_t reference; // b: occurrences in the reference
    double ll;
    double log_ratio;
    bool positive; // more frequent in the target than in the reference, relative to their sizes
};

struct Keywords {
    /** Positive rows by LL descending then word, then negative rows likewise. */
    std::vector<KeywordRow> rows;
    std::int64_t target_tokens = 0;    // c
    std::int64_t reference_tokens = 0; // d
    /** Tokens that lie in both scopes and so count on both sides. */
    std::int64_t shared_tokens = 0;
    std::optional<QString> error;
    bool cancelled = false;
};

/** Log-likelihood of a form's frequencies a and b in sides of c and d tokens; a zero frequency adds nothing. */
double log_likelihood(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);
/** Binary log of the ratio of relative frequencies, a zero frequency counted as 0.5. */
double log_ratio(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);
/** Whether a / c > b / d, decided on exact integers. */
bool keyness_positive(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

/** The smallest LL that makes a keyword (p < 0.05 at one degree of freedom). */
constexpr double kKeywordMinimumLL = 3.84;

/**
 * The keywords of a target scope against a reference scope, or against every token not in the
 * target when `reference` is nullopt. A row needs LL >= 3.84 and at least `min_frequency`
 * occurrences on the side it is key for. A side without tokens is an error.
 */
Keywords find_keywords(const TokenLayer& layer, const ResolvedScope& target,
                       const std::optional<ResolvedScope>& reference, int min_frequency,
                       const CancelFlag* cancel = nullptr);

/** The note shown when the target and the reference share tokens, or nullopt when they do not. */
std::optional<QString> keywords_overlap_note(const Keywords& keywords);

/** The rows as Word, Freq T, Freq R, Per 1,000 T, Per 1,000 R, LL, Log Ratio, Sign. */
ResultTable keywords_table(const TokenLayer::Ptr& layer, const std::shared_ptr<const Keywords>& keywords);

} // namespace pelmora
