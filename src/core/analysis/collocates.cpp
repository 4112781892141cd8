/*
 * Counts the collocates of a term's hits: the forms within a span of tokens left and right of each
 * hit, scored by MI, T, log-likelihood and logDice against their frequency in scope.
 * find_collocates finds the hits and hands them to count_collocates, which splits them into
 * contiguous runs, one per thread, each counting into its own per-form vector. Those vectors are
 * summed into the first, and forms reaching the minimum frequency are scored and sorted by
 * log-likelihood. collocates_table shows the rows as text and numbers.
 */
#include "analysis/collocates.h"

#include "analysis/form_counts.h"
#include "analysis/parallel.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

// A form's slots on the two sides, side by side so that one count touches one cache line.
struct SideCounts {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

// Adds the tokens [first, last) of a document whose speaker is in scope to one side.
void count_in_scope(const DocumentTokens& dt, const ResolvedScope& scope, int first, int last,
                    std::uint32_t SideCounts::*side, std::vector<SideCounts>& counts) {
    // An empty range counts nothing.
    if (first >= last)
        return;
    // The turn of the first token is found once and then followed forward as k crosses turn ends,
    // so the scope is looked up once per turn rather than per token.
    int turn = dt.turn_of(first);
    int turn_end = dt.turn_first(turn + 1);
    bool in = scope.has_speaker(dt.turn_speaker(turn));
    for (int k = first; k < last; ++k) {
        while (k >= turn_end) {
            ++turn;
            turn_end = dt.turn_first(turn + 1);
            in = scope.has_speaker(dt.turn_speaker(turn));
        }
        if (in)
            ++(counts[dt.form(k)].*side);
    }
}

void count_window(const TokenLayer& layer, const ResolvedScope& scope, const CollocateOptions& options,
                  const TermHit& hit, std::vector<SideCounts>& counts) {
    const DocumentTokens& dt = layer.document(hit.document);
    const int p = hit.position;
    // p is the hit's first token and r1 the first token after its end, so the hit's own tokens are
    // never counted.
    const int r1 = dt.first_token_from(hit.line, hit.end);
    int lo = std::max(0, p - options.left);
    int hi = std::min(dt.token_count(), r1 + options.right);
    if (options.across_turns) {
        // Another speaker's token out of scope still takes its slot, so the limits stay as they are.
        count_in_scope(dt, scope, lo, p, &SideCounts::left, counts);
        count_in_scope(dt, scope, r1, hi, &SideCounts::right, counts);
        return;
    }
    // Turns are maximal runs of one speaker, so the window ends where the neighbouring token's turn does.
    if (lo < p) {
        const int t = dt.turn_of(p - 1);
        // If the token before the hit is another speaker's, the left side is empty; otherwise it
        // stops at that turn's start: with p 10, left 5 and a same-speaker turn from token 8,
        // tokens 8 and 9 are counted.
        lo = dt.turn_speaker(t) == hit.speaker ? std::max(lo, dt.turn_first(t)) : p;
    }
    if (r1 < hi) {
        const int t = dt.turn_of(r1);
        // The right side likewise stops at the end of the turn after the hit, or is empty if
        // another speaker follows at once.
        hi = dt.turn_speaker(t) == hit.speaker ? std::min(hi, dt.turn_first(t + 1)) : r1;
    }
    for (int k = lo; k < p; ++k)
        ++counts[dt.form(k)].left;
    for (int k = r1; k < hi; ++k)
        ++counts[dt.form(k)].right;
}

} // namespace

std::optional<QString> check_collocate_options(const CollocateOptions& options) {
    if (options.left < 0 || options.left > kMaxCollocateSpan || options.right < 0 || options.right > kMaxCollocateSpan)
        return QStringLiteral("The span takes from 0 to %1 words on each side.").arg(kMaxCollocateSpan);
    if (options.left == 0 && options.right == 0)
        return QStringLiteral("The span needs at least one word on one side.");
    if (options.min_frequency < 1)
        return QStringLiteral("The minimum frequency must be at least 1.");
    return std::nullopt;
}

CollocateStatistics collocate_statistics(std::int64_t o, std::int64_t f_hits, int w, std::int64_t f, std::int64_t nt) {
    CollocateStatistics s;
    // The expected count spreads the form's frequency over the hits' window slots: 100 hits, w 8,
    // frequency 50 and 10000 tokens give 4; an observed 12 then gives MI log2 3, about 1.58, and T
    // 8/√12, about 2.31.
    const double e = static_cast<double>(f_hits) * w * static_cast<double>(f) / static_cast<double>(nt);
    s.mi = std::log2(o / e);
    s.t = (o - e) / std::sqrt(static_cast<double>(o));
    // With the numbers above, logDice is 14 + log2(24/150), about 11.36.
    s.log_dice = 14 + std::log2(2.0 * o / static_cast<double>(f_hits + f));

    // The 2×2 table: in a window or not, the form or another; clipped where windows overlap.
    const std::int64_t o11 = o;
    // Window slots taken by other forms; overlapping windows can count a token twice, hence the
    // clip at 0.
    const std::int64_t o12 = std::max<std::int64_t>(0, f_hits * w - o);
    const std::int64_t o21 = std::max<std::int64_t>(0, f - o);
    const std::int64_t o22 = std::max<std::int64_t>(0, nt - o11 - o12 - o21);
    const double total = static_cast<double>(o11 + o12 + o21 + o22);
    const double rows[2] = {static_cast<double>(o11 + o12), static_cast<double>(o21 + o22)};
    const double columns[2] = {static_cast<double>(o11 + o21), static_cast<double>(o12 + o22)};
    const std::int64_t cells[2][2] = {{o11, o12}, {o21, o22}};
    double sum = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (cells[i][j] > 0) {
                const double observed = static_cast<double>(cells[i][j]);
                sum += observed * std::log(observed / (rows[i] * columns[j] / total));
            }
    s.ll = 2 * sum;
    return s;
}

Collocates count_collocates(const TokenLayer& layer, const std::vector<TermHit>& hits, const ResolvedScope& scope,
                            const CollocateOptions& options, const CancelFlag* cancel) {
    Collocates result;
    result.error = check_collocate_options(options);
    if (result.error)
        return result;
    result.hits = static_cast<std::int64_t>(hits.size());
    const auto forms = static_cast<std::size_t>(layer.form_count());
    const int w = options.left + options.right;

    // Hits in contiguous runs, one per thread, each with its own counts.
    const int parts = std::min<int>(threads_for_work(result.hits * w, 1 << 18),
                                    static_cast<int>(std::max<std::size_t>(1, hits.size())));
    std::vector<std::vector<SideCounts>> counts(static_cast<std::size_t>(parts));
    run_parts(parts, [&](int p) {
        std::vector<SideCounts>& c = counts[static_cast<std::size_t>(p)];
        c.resize(forms);
        // Runs are split evenly: 10 hits over 3 parts give [0,3), [3,6) and [6,10).
        const std::size_t first = hits.size() * static_cast<std::size_t>(p) / static_cast<std::size_t>(parts);
        const std::size_t last = hits.size() * static_cast<std::size_t>(p + 1) / static_cast<std::size_t>(parts);
        for (std::size_t h = first; h < last; ++h) {
            // Cancellation is looked at every 4096 hits.
            if ((h & 4095) == 0 && cancelled(cancel))
                return;
            count_window(layer, scope, options, hits[h], c);
        }
    });
    std::optional<FormCounts> in_scope = count_forms(layer, scope, cancel);
    // Cancellation during either count discards the partial window counts.
    if (!in_scope || cancelled(cancel)) {
        result.cancelled = true;
        return result;
    }
    result.tokens_in_scope = in_scope->tokens;
    const std::vector<std::uint32_t>& freq = in_scope->per_form;
    // The other threads' counts are summed into the first vector, which then holds the totals.
    std::vector<SideCounts>& total = counts[0];
    for (std::size_t p = 1; p < counts.size(); ++p)
        for (std::size_t f = 0; f < forms; ++f) {
            total[f].left += counts[p][f].left;
            total[f].right += counts[p][f].right;
        }

    for (std::size_t f = 0; f < forms; ++f) {
        const std::int64_t o = std::int64_t(total[f].left) + total[f].right;
        if (o == 0 || o < options.min_frequency)
            continue;
        const CollocateStatistics s = collocate_statistics(o, result.hits, w, freq[f], result.tokens_in_scope);
        result.rows.push_back(
            {static_cast<FormId>(f), total[f].left, total[f].right, freq[f], s.mi, s.t, s.ll, s.log_dice});
    }
    // Equal log-likelihoods fall back to form rank, so the order does not depend on the order the
    // forms were counted in.
    std::sort(result.rows.begin(), result.rows.end(), [&](const CollocateRow& a, const CollocateRow& b) {
        if (a.ll != b.ll)
            return a.ll > b.ll;
        return layer.form_rank(a.form) < layer.form_rank(b.form);
    });
    return result;
}

Collocates find_collocates(const TokenLayer& layer, const QString& pattern, const ResolvedScope& scope,
                           const CollocateOptions& options, const CancelFlag* cancel) {
    Collocates result;
    result.error = check_collocate_options(options);
    if (result.error)
        return result;
    TermHits found = find_term_hits(layer, pattern, scope, cancel);
    // The term search's error or cancellation is passed on unchanged, with no rows.
    if (found.error || found.cancelled) {
        result.error = found.error;
        result.cancelled = found.cancelled;
        return result;
    }
    return count_collocates(layer, found.hits, scope, options, cancel);
}

ResultTable collocates_table(const TokenLayer::Ptr& layer, const std::shared_ptr<const Collocates>& collocates) {
    ResultTable table;
    table.captions = QStringList{
        QStringLiteral("Word"),          QStringLiteral("Freq"), QStringLiteral("FreqL"), QStringLiteral("FreqR"),
        QStringLiteral("Freq in scope"), QStringLiteral("MI"),   QStringLiteral("T"),     QStringLiteral("LL"),
        QStringLiteral("logDice")};
    // Only the Word column is text; value returns NaN for it.
    table.numeric = {0, 1, 1, 1, 1, 1, 1, 1, 1};
    table.rows = static_cast<int>(collocates->rows.size());
    auto value = [collocates](int row, int column) -> double {
        const CollocateRow& r = collocates->rows[static_cast<std::size_t>(row)];
        switch (column) {
        case 1:
            return r.freq();
        case 2:
            return r.freq_left;
        case 3:
            return r.freq_right;
        case 4:
            return r.freq_in_scope;
        case 5:
            return r.mi;
        case 6:
            return r.t;
        case 7:
            return r.ll;
        case 8:
            return r.log_dice;
        }
        return std::nan("");
    };
    table.value = value;
    table.text = [layer, collocates, value](int row, int column) {
        if (column == 0)
            return layer->form_text(collocates->rows[static_cast<std::size_t>(row)].form);
        // Columns 1 to 4 are counts shown as whole numbers; the scores from column 5 on get three
        // decimals.
        if (column <= 4)
            return QString::number(static_cast<std::uint32_t>(value(row, column)));
        return fixed(value(row, column), 3);
    };
    return table;
}

} // namespace pelmora
