/*
 * Finds keywords by comparing each form's frequency in a target scope with its frequency in a
 * reference. find_keywords gets the target counts from count_forms. It takes the reference counts
 * either from count_forms as well or as the corpus totals minus the target. For each form that
 * occurs, it settles the direction exactly with keyness_positive, then applies the frequency
 * minimum on the key side and the LL threshold, and sorts the rows. keywords_table presents the
 * rows, and shared_tokens feeds keywords_overlap_note.
 */
#include "analysis/keywords.h"

#include "analysis/form_counts.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

// This sums the tokens of turns whose document and speaker are admitted by both scopes, that is,
// the tokens counted on both sides.
std::int64_t shared_tokens(const TokenLayer& layer, const ResolvedScope& a, const ResolvedScope& b) {
    std::int64_t tokens = 0;
    for (int d = 0; d < layer.document_count(); ++d) {
        if (!a.has_document(d) || !b.has_document(d))
            continue;
        const DocumentTokens& dt = layer.document(d);
        for (int t = 0; t < dt.turn_count(); ++t)
            if (a.has_speaker(dt.turn_speaker(t)) && b.has_speaker(dt.turn_speaker(t)))
                tokens += dt.turn_first(t + 1) - dt.turn_first(t);
    }
    return tokens;
}

} // namespace

// The expected counts split a + b in proportion to c and d. Example: a = 10, b = 10, c = 1000, d =
// 4000 give e1 = 4 and e2 = 16, so LL = 2 × (10 ln 2.5 + 10 ln 0.625) ≈ 8.93. A zero count is
// skipped, taking 0 · log 0 as 0. This needs c + d > 0.
double log_likelihood(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    const double n = static_cast<double>(c) + static_cast<double>(d);
    const double e1 = static_cast<double>(c) * static_cast<double>(a + b) / n;
    const double e2 = static_cast<double>(d) * static_cast<double>(a + b) / n;
    double sum = 0;
    if (a > 0)
        sum += static_cast<double>(a) * std::log(static_cast<double>(a) / e1);
    if (b > 0)
        sum += static_cast<double>(b) * std::log(static_cast<double>(b) / e2);
    return 2 * sum;
}

double log_ratio(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    // Replacing a zero count with 0.5 keeps the logarithm finite. Example: a = 10, c = 1000, b =
    // 0, d = 4000 give log2(0.01 / 0.000125) = log2(80) ≈ 6.32.
    const double ta = a > 0 ? static_cast<double>(a) : 0.5;
    const double tb = b > 0 ? static_cast<double>(b) : 0.5;
    return std::log2((ta / static_cast<double>(c)) / (tb / static_cast<double>(d)));
}

bool keyness_positive(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    // Counts and sizes are non-negative and below 2^63, so their products fit in 128 bits.
    using Wide = unsigned __int128;
    // Comparing a·d with b·c avoids the rounding of floating-point division, and equal ratios
    // count as not positive.
    return Wide(std::uint64_t(a)) * std::uint64_t(d) > Wide(std::uint64_t(b)) * std::uint64_t(c);
}

Keywords find_keywords(const TokenLayer& layer, const ResolvedScope& target,
                       const std::optional<ResolvedScope>& reference, int min_frequency, const CancelFlag* cancel) {
    Keywords result;
    auto in_target = count_forms(layer, target, cancel);
    if (!in_target) {
        result.cancelled = true;
        return result;
    }
    std::vector<std::uint32_t> in_reference;
    if (reference) {
        auto counted = count_forms(layer, *reference, cancel);
        if (!counted) {
            result.cancelled = true;
            return result;
        }
        in_reference = std::move(counted->per_form);
        result.reference_tokens = counted->tokens;
        result.shared_tokens = shared_tokens(layer, target, *reference);
    } else {
        // The rest of the corpus: every occurrence not in the target.
        in_reference.resize(in_target->per_form.size());
        for (std::size_t f = 0; f < in_reference.size(); ++f)
            in_reference[f] = layer.form_frequency(static_cast<FormId>(f)) - in_target->per_form[f];
        result.reference_tokens = layer.token_count() - in_target->tokens;
    }
    result.target_tokens = in_target->tokens;
    // Both emptiness checks come after both counts have been made.
    if (result.target_tokens == 0) {
        result.error = QStringLiteral("The target has no tokens.");
        return result;
    }
    if (result.reference_tokens == 0) {
        result.error = QStringLiteral("The reference has no tokens.");
        return result;
    }

    const std::int64_t c = result.target_tokens;
    const std::int64_t d = result.reference_tokens;
    // A min_frequency below 1 is treated as 1.
    const auto min = static_cast<std::uint32_t>(std::max(1, min_frequency));
    for (std::size_t f = 0; f < in_reference.size(); ++f) {
        const std::uint32_t a = in_target->per_form[f];
        const std::uint32_t b = in_reference[f];
        // The sum is widened to 64 bits so it cannot wrap, and forms absent from both sides are
        // skipped.
        if (a + std::uint64_t(b) == 0)
            continue;
        const bool positive = keyness_positive(a, b, c, d);
        // The minimum applies to the side the form is key for: a when positive, b when negative.
        if ((positive ? a : b) < min)
            continue;
        const double ll = log_likelihood(a, b, c, d);
        // The negated test also drops a NaN LL.
        if (!(ll >= kKeywordMinimumLL))
            continue;
        result.rows.push_back({static_cast<FormId>(f), a, b, ll, log_ratio(a, b, c, d), positive});
    }
    // Positive rows come first, then LL descending, with ties broken by form_rank.
    std::sort(result.rows.begin(), result.rows.end(), [&](const KeywordRow& x, const KeywordRow& y) {
        if (x.positive != y.positive)
            return x.positive;
        if (x.ll != y.ll)
            return x.ll > y.ll;
        return layer.form_rank(x.form) < layer.form_rank(y.form);
    });
    return result;
}

std::optional<QString> keywords_overlap_note(const Keywords& keywords) {
    // The count is nonzero only when an explicit reference overlaps the target.
    if (keywords.shared_tokens == 0)
        return std::nullopt;
    return QStringLiteral("Note: the target and the reference overlap; %1 tokens count on both sides.")
        .arg(keywords.shared_tokens);
}

ResultTable keywords_table(const TokenLayer::Ptr& layer, const std::shared_ptr<const Keywords>& keywords) {
    // The enum values double as column indices.
    enum Column { Word, FreqT, FreqR, PerT, PerR, LL, LogRatio, Sign };
    ResultTable table;
    table.captions = QStringList{QStringLiteral("Word"),        QStringLiteral("Freq T"),      QStringLiteral("Freq R"),
                                 QStringLiteral("Per 1,000 T"), QStringLiteral("Per 1,000 R"), QStringLiteral("LL"),
                                 QStringLiteral("Log Ratio"),   QStringLiteral("Sign")};
    table.numeric = {0, 1, 1, 1, 1, 1, 1, 0};
    table.rows = static_cast<int>(keywords->rows.size());
    // The Per 1,000 columns divide by target_tokens and reference_tokens, both nonzero whenever
    // rows exist. Word and Sign have no number and give NaN.
    auto value = [keywords](int row, int column) -> double {
        const KeywordRow& r = keywords->rows[static_cast<std::size_t>(row)];
        switch (column) {
        case FreqT:
            return r.target;
        case FreqR:
            return r.reference;
        case PerT:
            return 1000.0 * r.target / static_cast<double>(keywords->target_tokens);
        case PerR:
            return 1000.0 * r.reference / static_cast<double>(keywords->reference_tokens);
        case LL:
            return r.ll;
        case LogRatio:
            return r.log_ratio;
        default:
            return std::nan("");
        }
    };
    table.value = value;
    // The lambda captures the shared pointers, keeping the layer and the keywords alive for as
    // long as the table holds it.
    table.text = [layer, keywords, value](int row, int column) -> QString {
        const KeywordRow& r = keywords->rows[static_cast<std::size_t>(row)];
        switch (column) {
        case Word:
            return layer->form_text(r.form);
        case FreqT:
            return QString::number(r.target);
        case FreqR:
            return QString::number(r.reference);
        case PerT:
        case PerR:
        case LL:
        case LogRatio:
            return fixed(value(row, column), 3);
        default:
            return r.positive ? QStringLiteral("+") : QStringLiteral("-");
        }
    };
    return table;
}

} // namespace pelmora
