/*
 * Counts how often each form occurs among the tokens of a scope. When the scope admits every
 * document and speaker, it copies the layer's whole-corpus frequencies. Otherwise it lists the
 * documents in scope and cuts them into contiguous runs of about equal token weight. It then
 * counts each run into its own array through run_parts and sums the arrays afterwards. If
 * cancelled, the partial arrays are discarded and nullopt is returned.
 */
#include "analysis/form_counts.h"

#include "analysis/parallel.h"

#include <algorithm>

namespace pelmora {

namespace {

// Every flag being nonzero means nothing is excluded, and all_of is also true for an empty flag
// vector.
bool covers_everything(const ResolvedScope& scope) {
    return std::all_of(scope.document.begin(), scope.document.end(), [](char c) { return c != 0; }) &&
           std::all_of(scope.speaker.begin(), scope.speaker.end(), [](char c) { return c != 0; });
}

// Tokens of one document in scope, counted per form into `counts`.
std::int64_t count_document(const TokenLayer& layer, const ResolvedScope& scope, int d, std::uint32_t* counts) {
    // The document itself is not checked against the scope here, so callers must pass only
    // documents in scope.
    const DocumentTokens& dt = layer.document(d);
    std::int64_t tokens = 0;
    for (int t = 0; t < dt.turn_count(); ++t) {
        if (!scope.has_speaker(dt.turn_speaker(t)))
            continue;
        // turn_first(t + 1) marks the end of turn t, so it must be valid for the last turn as
        // well.
        const int last = dt.turn_first(t + 1);
        for (int k = dt.turn_first(t); k < last; ++k)
            ++counts[dt.form(k)];
        tokens += last - dt.turn_first(t);
    }
    return tokens;
}

} // namespace

// Documents are split into runs of about equal size, one per core, each counted into its own
// array and summed after.
std::optional<FormCounts> count_forms(const TokenLayer& layer, const ResolvedScope& scope, const CancelFlag* cancel) {
    if (covers_everything(scope)) {
        // The layer has counted the whole corpus already.
        FormCounts all;
        all.per_form.resize(static_cast<std::size_t>(layer.form_count()));
        for (std::size_t f = 0; f < all.per_form.size(); ++f)
            all.per_form[f] = layer.form_frequency(static_cast<FormId>(f));
        all.tokens = layer.token_count();
        return all;
    }
    std::vector<int> docs;
    std::int64_t work = 0;
    for (int d = 0; d < layer.document_count(); ++d)
        if (scope.has_document(d)) {
            docs.push_back(d);
            work += layer.document(d).token_count();
        }
    // There is at least one run even with no documents in scope, and never more runs than
    // documents.
    const int parts = std::max(1, std::min(threads_for_work(work, 1 << 20), static_cast<int>(docs.size())));
    // Run p covers docs[bounds[p], bounds[p + 1]). A boundary is placed after the document at
    // which the running total first reaches the next p/parts share of the work. Example: 2 runs
    // over documents of 30, 30 and 40 tokens (work 100) give a boundary after the second document
    // (60 × 2 ≥ 100 × 1), so bounds ends as {0, 2, 3}.
    std::vector<std::size_t> bounds{0};
    std::int64_t done = 0;
    for (std::size_t k = 0; k < docs.size(); ++k) {
        done += layer.document(docs[k]).token_count();
        if (done * parts >= work * static_cast<std::int64_t>(bounds.size()) && bounds.size() < std::size_t(parts))
            bounds.push_back(k + 1);
    }
    // Padding gives bounds parts + 1 entries, and any run that got no boundary of its own becomes
    // empty.
    while (bounds.size() <= std::size_t(parts))
        bounds.push_back(docs.size());

    const auto forms = static_cast<std::size_t>(layer.form_count());
    std::vector<FormCounts> counts(static_cast<std::size_t>(parts));
    run_parts(parts, [&](int p) {
        FormCounts& c = counts[static_cast<std::size_t>(p)];
        // Each run writes only into its own array, so the threads share no counters.
        c.per_form.assign(forms, 0);
        for (std::size_t k = bounds[static_cast<std::size_t>(p)]; k < bounds[static_cast<std::size_t>(p) + 1]; ++k) {
            // Cancellation is checked before each document. An early return leaves partial counts,
            // which are thrown away below.
            if (cancelled(cancel))
                return;
            c.tokens += count_document(layer, scope, docs[k], c.per_form.data());
        }
    });
    if (cancelled(cancel))
        return std::nullopt;
    // The first run's array becomes the total, and the others are added into it.
    FormCounts total = std::move(counts[0]);
    for (std::size_t p = 1; p < counts.size(); ++p) {
        total.tokens += counts[p].tokens;
        for (std::size_t f = 0; f < forms; ++f)
            total.per_form[f] += counts[p].per_form[f];
    }
    return total;
}

} // namespace pelmora
