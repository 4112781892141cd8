/*
 * Measures how the hits of a search pattern spread over the documents or speakers of a scope.
 * find_dispersion takes the hits from find_term_hits and counts in-scope tokens per document and
 * per speaker in one walk over the turns. It keeps only parts that have tokens and regroups the
 * hits by part with a stable counting sort, so each part owns one contiguous slice of
 * Dispersion::hits. dispersion_summary turns the per-part token and hit counts into Range, DP and
 * DPnorm. dispersion_tables wraps the shared result in two tables whose lambdas compute each cell
 * on demand from that result.
 */
#include "analysis/dispersion.h"

#include "wordlist/word_count.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pelmora {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// The hit's position is divided by its document's token count, and a document without tokens gives
// 0.0 instead of a division by zero. For example, position 50 in a 200-token document gives 0.25.
double Dispersion::hit_fraction(const TokenLayer& layer, std::size_t hit) const {
    const TermHit& h = hits[hit];
    const int tokens = layer.document(h.document).token_count();
    return tokens > 0 ? static_cast<double>(h.position) / tokens : 0.0;
}

// DP is half the sum, over parts, of the gap between a part's share of the hits and its share of
// the tokens. Example: parts of 100 and 300 tokens holding 3 and 1 hits give hit shares 0.75 and
// 0.25 against token shares 0.25 and 0.75, so the sum is 1.0 and DP is 0.5. DPnorm divides that by
// (400 − 100) / 400 = 0.75, giving about 0.667. hits[i] is read for each i of tokens, so hits
// needs at least tokens.size() entries.
DispersionSummary dispersion_summary(const std::vector<std::int64_t>& tokens, const std::vector<std::int64_t>& hits) {
    DispersionSummary s;
    const std::int64_t all_tokens = std::accumulate(tokens.begin(), tokens.end(), std::int64_t(0));
    const std::int64_t all_hits = std::accumulate(hits.begin(), hits.end(), std::int64_t(0));
    // Range is set before the early return, so it is filled in even when DP and DPnorm stay NaN.
    s.range = static_cast<int>(std::count_if(hits.begin(), hits.end(), [](std::int64_t h) { return h > 0; }));
    if (all_hits == 0 || all_tokens == 0)
        return s;
    double sum = 0;
    // Starting at the total lets std::min find the smallest part, since no part can exceed the
    // total.
    std::int64_t smallest = all_tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        sum += std::fabs(static_cast<double>(hits[i]) / static_cast<double>(all_hits) -
                         static_cast<double>(tokens[i]) / static_cast<double>(all_tokens));
        smallest = std::min(smallest, tokens[i]);
    }
    s.dp = 0.5 * sum;
    // A single part leaves nothing to normalise by.
    if (smallest < all_tokens)
        s.dp_norm = s.dp / (static_cast<double>(all_tokens - smallest) / static_cast<double>(all_tokens));
    return s;
}

Dispersion find_dispersion(const TokenLayer& layer, const QString& pattern, const ResolvedScope& scope, DispersionBy by,
                           const CancelFlag* cancel) {
    Dispersion result;
    result.by = by;
    // An error or cancellation from the term search is passed on as it is, with no parts.
    TermHits found = find_term_hits(layer, pattern, scope, cancel);
    if (found.error || found.cancelled) {
        result.error = found.error;
        result.cancelled = found.cancelled;
        return result;
    }

    // Tokens in scope per document and per speaker.
    std::vector<std::int64_t> doc_tokens(static_cast<std::size_t>(layer.document_count()), 0);
    std::vector<std::int64_t> speaker_tokens(static_cast<std::size_t>(layer.speaker_names().size()), 0);
    for_each_turn_in_scope(layer, scope, [&](int d, int first, int last, SpeakerId s) {
        // The turn's in-scope tokens are the half-open range [first, last).
        doc_tokens[static_cast<std::size_t>(d)] += last - first;
        speaker_tokens[static_cast<std::size_t>(s)] += last - first;
    });
    if (cancelled(cancel)) {
        result.cancelled = true;
        return result;
    }

    const std::vector<std::int64_t>& part_tokens = by == DispersionBy::Document ? doc_tokens : speaker_tokens;
    // Only parts with tokens in scope are kept, in index order, so documents stay in load order.
    // Parts with tokens but no hits are still kept, which is how a term without hits yields
    // zero-hit parts instead of an error.
    std::vector<std::int32_t> ids;
    for (std::size_t i = 0; i < part_tokens.size(); ++i)
        if (part_tokens[i] > 0)
            ids.push_back(static_cast<std::int32_t>(i));
    if (ids.empty()) {
        result.error = QStringLiteral("The scope has no tokens.");
        return result;
    }
    // Speakers are reordered by token count descending, with ties broken by name in code-point
    // order.
    if (by == DispersionBy::Speaker)
        std::sort(ids.begin(), ids.end(), [&](std::int32_t x, std::int32_t y) {
            const std::int64_t tx = speaker_tokens[static_cast<std::size_t>(x)];
            const std::int64_t ty = speaker_tokens[static_cast<std::size_t>(y)];
            if (tx != ty)
                return tx > ty;
            return code_point_less(layer.speaker_name(x), layer.speaker_name(y));
        });

    // Group the hits by part, keeping text order within each (a stable counting sort).
    std::vector<std::int32_t> part_of(part_tokens.size(), -1);
    for (std::size_t p = 0; p < ids.size(); ++p)
        part_of[static_cast<std::size_t>(ids[p])] = static_cast<std::int32_t>(p);
    auto hit_part = [&](const TermHit& h) {
        return part_of[static_cast<std::size_t>(by == DispersionBy::Document ? h.document : h.speaker)];
    };
    result.parts.reserve(ids.size());
    for (const std::int32_t id : ids)
        result.parts.push_back({id, part_tokens[static_cast<std::size_t>(id)], 0, 0});
    // The first pass only counts the hits per part, and any hit whose part was dropped is left
    // out.
    for (const TermHit& h : found.hits)
        if (const int p = hit_part(h); p >= 0)
            ++result.parts[static_cast<std::size_t>(p)].hits;
    // Prefix sums give each part its first_hit. For example, hit counts 2, 0, 3 give first_hit 0,
    // 2, 2, and a total of 5.
    std::int64_t next = 0;
    for (DispersionPart& part : result.parts) {
        part.first_hit = next;
        next += part.hits;
    }
    result.hits.resize(static_cast<std::size_t>(next));
    // fill holds one write cursor per part. The second pass then places the hits in the order of
    // found.hits, which keeps that order within each part.
    std::vector<std::int64_t> fill(result.parts.size());
    for (std::size_t p = 0; p < fill.size(); ++p)
        fill[p] = result.parts[p].first_hit;
    for (const TermHit& h : found.hits)
        if (const int p = hit_part(h); p >= 0)
            result.hits[static_cast<std::size_t>(fill[static_cast<std::size_t>(p)]++)] = h;

    // The summary is computed over the kept parts only, in their final order.
    std::vector<std::int64_t> tokens, hits;
    for (const DispersionPart& part : result.parts) {
        tokens.push_back(part.tokens);
        hits.push_back(part.hits);
    }
    result.summary = dispersion_summary(tokens, hits);
    return result;
}

QString dispersion_part_name(const TokenLayer& layer, const Dispersion& dispersion, std::size_t part) {
    // The id means a document index or a speaker id, depending on `by`.
    const std::int32_t id = dispersion.parts[part].id;
    return dispersion.by == DispersionBy::Document ? layer.table()->document(id).name() : layer.speaker_name(id);
}

std::vector<ResultTable> dispersion_tables(const TokenLayer::Ptr& layer,
                                           const std::shared_ptr<const Dispersion>& dispersion) {
    const bool by_document = dispersion->by == DispersionBy::Document;
    ResultTable parts;
    parts.captions = QStringList{by_document ? QStringLiteral("Document") : QStringLiteral("Speaker"),
                                 QStringLiteral("Tokens"), QStringLiteral("Hits"), QStringLiteral("Per 1,000")};
    // A 0 marks a text column (the name and Positions), and a 1 marks a numeric one.
    parts.numeric = {0, 1, 1, 1};
    if (by_document) {
        parts.captions.append(QStringLiteral("Positions"));
        parts.numeric.push_back(0);
    }
    parts.rows = static_cast<int>(dispersion->parts.size());
    // The Per 1,000 column divides by the part's tokens, which is never zero because only parts
    // with tokens are kept. For example, 3 hits in 1,500 tokens give 2.000. The name and Positions
    // columns have no number and give NaN.
    auto value = [dispersion](int row, int column) -> double {
        const DispersionPart& p = dispersion->parts[static_cast<std::size_t>(row)];
        switch (column) {
        case 1:
            return static_cast<double>(p.tokens);
        case 2:
            return static_cast<double>(p.hits);
        case 3:
            return 1000.0 * static_cast<double>(p.hits) / static_cast<double>(p.tokens);
        default:
            return kNaN;
        }
    };
    parts.value = value;
    // Capturing the shared pointers keeps the layer and the dispersion alive for as long as the
    // table holds this lambda.
    parts.text = [layer, dispersion, value](int row, int column) -> QString {
        const DispersionPart& p = dispersion->parts[static_cast<std::size_t>(row)];
        switch (column) {
        case 0:
            return dispersion_part_name(*layer, *dispersion, static_cast<std::size_t>(row));
        case 1:
            return QString::number(p.tokens);
        case 2:
            return QString::number(p.hits);
        case 3:
            return fixed(value(row, column), 3);
        // The default case is the Positions column, which exists only in document tables. It lists
        // the fraction of each hit in the part's slice, to four decimals, separated by spaces.
        default: {
            QStringList positions;
            positions.reserve(static_cast<int>(p.hits));
            for (std::int64_t h = p.first_hit; h < p.first_hit + p.hits; ++h)
                positions.append(fixed(dispersion->hit_fraction(*layer, static_cast<std::size_t>(h)), 4));
            return positions.join(QLatin1Char(' '));
        }
        }
    };

    ResultTable summary;
    summary.captions = QStringList{QStringLiteral("Range"), QStringLiteral("DP"), QStringLiteral("DPnorm")};
    summary.numeric = {1, 1, 1};
    summary.rows = 1;
    // Range comes back as a double, while DP and DPnorm may be NaN.
    auto summary_value = [dispersion](int, int column) -> double {
        const DispersionSummary& s = dispersion->summary;
        return column == 0 ? s.range : column == 1 ? s.dp : s.dp_norm;
    };
    summary.value = summary_value;
    summary.text = [summary_value](int row, int column) -> QString {
        const double v = summary_value(row, column);
        // An undefined statistic is shown as an empty cell, not as the text nan.
        if (std::isnan(v))
            return QString();
        return column == 0 ? QString::number(static_cast<int>(v)) : fixed(v, 4);
    };
    return {parts, summary};
}

std::optional<QString> plot_parts_refusal(std::size_t parts) {
    if (parts <= kMaxPlotParts)
        return std::nullopt;
    // An English locale is used so the counts always get comma group separators, as in "1,000".
    return QStringLiteral("A plot shows at most %1 parts, and this dispersion has %2: narrow the scope to plot it.")
        .arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(kMaxPlotParts)),
             QLocale(QLocale::English).toString(static_cast<qulonglong>(parts)));
}

} // namespace pelmora
