/*
 * Counts clusters, the runs of 2 to 6 consecutive tokens inside one in-scope turn, with frequency
 * and document range, and turns them into a result table. ClusterCounter takes one length at a
 * time: for_each_run walks every run, keyed either by packing the form ids into 64 bits or by a
 * hash of them, and hands the runs of one thread's share through a Lookahead into an NgramTable.
 * When a share's table grows past the byte limit, the share is counted again through an
 * NgramSketch that drops runs too rare to matter. run then appends the shares' rows length by
 * length, and sort builds the display order over them.
 */
#include "analysis/clusters.h"

#include "analysis/ngram_table.h"
#include "analysis/parallel.h"
#include "wordlist/word_count.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

// True only for a non-empty word whose every code point passes is_word_char; going by UCS-4 makes
// a character outside the basic plane one point, not two halves.
bool is_plain_word(const QString& word) {
    if (word.isEmpty())
        return false;
    const QVector<uint> points = word.toUcs4();
    return std::all_of(points.begin(), points.end(), [](uint c) { return is_word_char(c); });
}

// Calls consume(item) a few items after prefetch(item), so that the memory an item needs has
// arrived by the time it is used. Items leave in the order they came.
template <typename Item, typename Prefetch, typename Consume> class Lookahead {
public:
    Lookahead(Prefetch prefetch, Consume consume) : prefetch_(prefetch), consume_(consume) {}

    // The new item is prefetched at once; once the ring is full, the item pushed kDepth pushes
    // earlier is consumed from the slot about to be overwritten, so with kDepth 16 the 17th push
    // consumes the first.
    void push(const Item& item) {
        prefetch_(item);
        if (filled_ == kDepth)
            consume_(items_[head_]);
        else
            ++filled_;
        items_[head_] = item;
        head_ = (head_ + 1) % kDepth;
    }

    /** Forgets the items not consumed yet. */
    void discard() { filled_ = 0; }

    // The oldest waiting item sits filled_ slots behind head_, wrapping: with head_ 3 and filled_
    // 5 the items go out from slots 14, 15, 0, 1, 2.
    void drain() {
        for (std::size_t i = 0; i < filled_; ++i)
            consume_(items_[(head_ + kDepth - filled_ + i) % kDepth]);
        filled_ = 0;
    }

private:
    // How many items are in flight between their prefetch and their consumption.
    static constexpr std::size_t kDepth = 16;
    Prefetch prefetch_;
    Consume consume_;
    Item items_[kDepth];
    std::size_t head_ = 0;
    std::size_t filled_ = 0;
};

// Lets a caller name only Item while the two lambda types are deduced.
template <typename Item, typename Prefetch, typename Consume>
Lookahead<Item, Prefetch, Consume> lookahead(Prefetch prefetch, Consume consume) {
    return Lookahead<Item, Prefetch, Consume>(prefetch, consume);
}

struct Occurrence {
    // The packed forms when the length fits in 64 bits, otherwise hashed_key of the run.
    std::uint64_t key;
    std::uint64_t hash; // mix64(key): where the table and the sketch look
    std::uint32_t document;
    std::uint32_t token;
};

} // namespace

/**
 * Counts one length at a time. Each thread takes the n-grams whose key falls to its share, so
 * that tables never overlap and need no merging, and reads the documents in order, so that an
 * entry's latest document tells whether a new occurrence widens its range.
 */
class ClusterCounter {
public:
    // Only references are kept, so the layer, scope, options and cancel flag must outlive run().
    ClusterCounter(const TokenLayer& layer, const ResolvedScope& scope, const ClusterOptions& options,
                   const CancelFlag* cancel)
        : layer_(layer), scope_(scope), options_(options), cancel_(cancel) {}

    Clusters run() {
        Clusters c;
        c.error = check_cluster_options(options_);
        if (c.error)
            return c;
        // The scope's token total is reported in the result and sizes the thread count below.
        for_each_turn_in_scope(layer_, scope_,
                               [&](int, int first, int last, SpeakerId) { c.tokens_in_scope += last - first; });
        // Keys hold each form id plus one, so that 0 is no token.
        const auto forms = static_cast<std::uint64_t>(layer_.form_count());
        c.bits_ = 1;
        // bits_ is the smallest width with 2^bits_ above the form count, so every id plus one
        // fits: 1000 forms give 10 bits, 1024 forms give 11.
        while ((std::uint64_t(1) << c.bits_) <= forms)
            ++c.bits_;
        bits_ = c.bits_;

        bool any = true;
        // An unknown word leaves any false, so no length is counted and the result has no rows; a
        // known word is matched by its form id.
        if (!options_.word.trimmed().isEmpty()) {
            const std::int64_t id = layer_.find_form(token_form(options_.word.trimmed()));
            any = id >= 0;
            word_ = id;
        }
        const int lengths = options_.longest - options_.shortest + 1;
        // The thread count is chosen from the tokens in scope times the number of lengths to
        // count.
        parts_ = threads_for_work(c.tokens_in_scope * lengths, 1 << 20);
        // Every boundary starts at 0 so length_of stays in bounds; lengths below the shortest keep
        // 0 and so hold no rows.
        for (int n = kMinClusterLength; n <= kMaxClusterLength + 1; ++n)
            c.first_of_length_[static_cast<std::size_t>(n)] = 0;
        for (int n = options_.shortest; any && n <= options_.longest; ++n) {
            c.first_of_length_[static_cast<std::size_t>(n)] = c.rows_.size();
            std::vector<std::vector<Clusters::Row>> found(static_cast<std::size_t>(parts_));
            // Each share counts into its own vector, so the threads never write the same rows.
            run_parts(parts_, [&](int p) { found[static_cast<std::size_t>(p)] = count(n, p); });
            if (cancelled(cancel_)) {
                // The rows found so far are returned with cancelled set.
                c.cancelled = true;
                return c;
            }
            std::size_t total = c.rows_.size();
            for (const auto& rows : found)
                total += rows.size();
            c.rows_.reserve(total);
            // Appending the shares after the earlier lengths keeps all rows of one length
            // together, as first_of_length_ requires.
            for (const auto& rows : found)
                c.rows_.insert(c.rows_.end(), rows.begin(), rows.end());
        }
        // Lengths past the longest get the end as their start, so each is empty and length_of
        // stops there.
        for (int n = options_.longest + 1; n <= kMaxClusterLength + 1; ++n)
            c.first_of_length_[static_cast<std::size_t>(n)] = c.rows_.size();
        sort(c);
        return c;
    }

private:
    // A length packs when its n fields of bits_ fit in 64 bits; longer runs are keyed by hash and
    // compared token by token.
    bool packed(int n) const { return n * bits_ <= 64; }
    // Adding one keeps 0 free as the empty field that shorter keys and sort prefixes leave.
    static std::uint32_t value(const DocumentTokens& dt, int k) { return dt.form(k) + 1; }

    // The first token in the highest bits, as the sort keys have them.
    std::uint64_t packed_key(const DocumentTokens& dt, int s, int n) const {
        std::uint64_t key = 0;
        for (int j = 0; j < n; ++j)
            key |= std::uint64_t(value(dt, s + j)) << (64 - bits_ * (j + 1));
        return key;
    }

    std::uint64_t hashed_key(const DocumentTokens& dt, int s, int n) const {
        std::uint64_t h = static_cast<std::uint64_t>(n);
        for (int j = 0; j < n; ++j)
            h = (h ^ value(dt, s + j)) * 0x9E3779B97F4A7C15ULL + (h >> 29);
        return mix64(h);
    }

    bool same_tokens(std::uint32_t d1, std::uint32_t s1, std::uint32_t d2, std::uint32_t s2, int n) const {
        const DocumentTokens& a = layer_.document(static_cast<int>(d1));
        const DocumentTokens& b = layer_.document(static_cast<int>(d2));
        for (int j = 0; j < n; ++j)
            if (a.form(static_cast<int>(s1) + j) != b.form(static_cast<int>(s2) + j))
                return false;
        return true;
    }

    // The table's home slot comes from the high bits of the hash, a thread's share from the low ones.
    int part_of(std::uint64_t hash) const {
        // Maps the low half of the hash onto 0..parts_-1 by multiplying and keeping the top 32
        // bits: with 4 parts, a low half of 0xC0000000 falls to part 3.
        return static_cast<int>(((hash & 0xffffffffULL) * static_cast<std::uint64_t>(parts_)) >> 32);
    }

    // Calls visit(occurrence) for each run of n tokens of a turn in scope that falls to `part` (and
    // holds the word, when one is given), in corpus order, while visit returns true.
    template <typename Visit> bool for_each_run(int n, int part, Visit visit) const {
        const bool pack = packed(n);
        // Where the run's last token sits: with bits_ 10 and n 3, at bit 34.
        const std::uint64_t last_field = pack ? 64 - static_cast<std::uint64_t>(bits_) * n : 0;
        for (int d = 0; d < layer_.document_count(); ++d) {
            if (!scope_.has_document(d))
                continue;
            const DocumentTokens& dt = layer_.document(d);
            for (int t = 0; t < dt.turn_count(); ++t) {
                // Cancellation is looked at every 256 turns.
                if ((t & 255) == 0 && cancelled(cancel_))
                    return false;
                const int first = dt.turn_first(t);
                const int last = dt.turn_first(t + 1);
                if (last - first < n || !scope_.has_speaker(dt.turn_speaker(t)))
                    continue;
                int word_at = -1; // the word's latest token up to the run's end
                // With the word at token 5 and n 3, runs starting at 3, 4 and 5 hold it; the run
                // at 6 sees word_at 5 below its start and is skipped.
                if (word_ >= 0)
                    for (int k = first; k < first + n - 1; ++k)
                        if (dt.form(k) == word_)
                            word_at = k;
                std::uint64_t key = pack ? packed_key(dt, first, n) : 0;
                for (int s = first; s + n <= last; ++s) {
                    // The shift drops the first token's field off the top and leaves the last
                    // field zero, which the new last token then fills, so each next key costs one
                    // step.
                    if (pack && s > first)
                        key = (key << bits_) | (std::uint64_t(value(dt, s + n - 1)) << last_field);
                    if (word_ >= 0) {
                        if (dt.form(s + n - 1) == word_)
                            word_at = s + n - 1;
                        if (word_at < s)
                            continue;
                    }
                    const std::uint64_t k = pack ? key : hashed_key(dt, s, n);
                    // Unpacked keys are already a hash but go through mix64 again, so both kinds
                    // of key spread the same way over shares and slots.
                    const std::uint64_t hash = mix64(k);
                    if (part_of(hash) != part)
                        continue;
                    if (!visit(Occurrence{k, hash, static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(s)}))
                        return false;
                }
            }
        }
        return true;
    }

    // The n-grams of one share with at least the minimum frequency.
    std::vector<Clusters::Row> count(int n, int part) const {
        NgramTable table;
        auto add = [&](const Occurrence& o) {
            table.add(o.key, o.hash, o.document, o.token, [&](const NgramEntry& e) {
                // An equal packed key is the same run of forms; an equal hashed key is taken only
                // once the tokens match.
                return packed(n) || same_tokens(e.document, e.token, o.document, o.token, n);
            });
        };
        auto to_table = lookahead<Occurrence>([&](const Occurrence& o) { table.prefetch(o.hash); }, add);
        // First try to count everything; most corpora fit.
        const bool may_sift = options_.min_frequency >= 2;
        bool over = false;
        for_each_run(n, part, [&](const Occurrence& o) {
            to_table.push(o);
            over = may_sift && table.beyond(options_.table_bytes);
            return !over;
        });
        if (over) {
            // Too many distinct n-grams: most are seen once. Count again, keeping only what a
            // sketch of all the n-grams says may reach the minimum.
            table.clear();
            // The table was cleared and every run is counted again, so the runs still queued are
            // dropped.
            to_table.discard();
            // The sketch is sized from the average tokens per share, times four.
            NgramSketch sketch(static_cast<std::size_t>(layer_.token_count() / parts_) * 4);
            auto to_sketch = lookahead<Occurrence>([&](const Occurrence& o) { sketch.prefetch(o.hash); },
                                                   [&](const Occurrence& o) { sketch.add(o.hash); });
            for_each_run(n, part, [&](const Occurrence& o) {
                to_sketch.push(o);
                return true;
            });
            // Every run must be in the sketch before any is sifted, or early runs would see low
            // estimates.
            to_sketch.drain();
            // The sketch is asked for no more than 3; the full minimum is applied to the exact
            // counts in the table below.
            const int threshold = std::min(options_.min_frequency, 3);
            auto sifted = lookahead<Occurrence>([&](const Occurrence& o) { sketch.prefetch(o.hash); },
                                                [&](const Occurrence& o) {
                                                    if (sketch.at_least(o.hash) >= threshold)
                                                        to_table.push(o);
                                                });
            for_each_run(n, part, [&](const Occurrence& o) {
                sifted.push(o);
                return true;
            });
            // The sifted runs still queued go into to_table first, and only then is to_table
            // drained, so none is lost.
            sifted.drain();
        }
        to_table.drain();
        std::vector<Clusters::Row> rows;
        if (cancelled(cancel_))
            return rows;
        table.for_each([&](const NgramEntry& e) {
            if (e.count >= static_cast<std::uint32_t>(options_.min_frequency))
                rows.push_back({packed(n) ? e.key : std::uint64_t(e.document) << 32 | e.token, e.count, e.range});
        });
        return rows;
    }

    // Frequency descending, then the texts by code point. Ranks of the forms, left-aligned, compare
    // as the texts do (a blank sorts before every word character), so most comparisons are of two
    // integers.
    void sort(Clusters& c) const {
        struct Item {
            std::uint64_t prefix;
            std::uint32_t count;
            std::uint32_t index;
        };
        // How many leading tokens' ranks fit in one 64-bit prefix: 6 with bits_ 10.
        const int fit = 64 / bits_;
        std::vector<Item> items(c.rows_.size());
        auto ranks = [&](std::size_t index, std::uint32_t* out) {
            FormId ids[kMaxClusterLength];
            const int n = c.forms_at(index, layer_, ids);
            for (int j = 0; j < n; ++j)
                out[j] = layer_.form_rank(ids[j]) + 1;
            return n;
        };
        // At most two threads, since the merge below joins exactly two sorted halves.
        const int parts = std::min(threads_for_work(static_cast<std::int64_t>(items.size()), 1 << 16), 2);
        run_parts(parts, [&](int p) {
            // Each thread fills every parts-th item, so the two never write the same item.
            for (std::size_t i = static_cast<std::size_t>(p); i < items.size(); i += static_cast<std::size_t>(parts)) {
                std::uint32_t r[kMaxClusterLength];
                // Only the first fit ranks go into the prefix; a shorter cluster leaves zero
                // fields, below any rank plus one, so it sorts before the longer ones sharing its
                // start.
                const int n = std::min(ranks(i, r), fit);
                std::uint64_t prefix = 0;
                for (int j = 0; j < n; ++j)
                    prefix |= std::uint64_t(r[j]) << (64 - bits_ * (j + 1));
                items[i] = {prefix, c.rows_[i].count, static_cast<std::uint32_t>(i)};
            }
        });
        auto less = [&](const Item& a, const Item& b) {
            if (a.count != b.count)
                return a.count > b.count;
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            // Only clusters longer than a key holds get here.
            std::uint32_t ra[kMaxClusterLength], rb[kMaxClusterLength];
            const int na = ranks(a.index, ra);
            const int nb = ranks(b.index, rb);
            return std::lexicographical_compare(ra, ra + na, rb, rb + nb);
        };
        // Two halves side by side, merged straight into the order (no second copy of the items).
        const auto middle = items.begin() + static_cast<std::ptrdiff_t>(parts == 2 ? items.size() / 2 : items.size());
        run_parts(parts, [&](int p) {
            if (p == 0)
                std::sort(items.begin(), middle, less);
            else
                std::sort(middle, items.end(), less);
        });
        c.order_.resize(items.size());
        auto a = items.begin();
        auto b = middle;
        for (std::uint32_t& out : c.order_)
            out = (b != items.end() && (a == middle || less(*b, *a)) ? b++ : a++)->index;
    }

    const TokenLayer& layer_;
    const ResolvedScope& scope_;
    const ClusterOptions& options_;
    const CancelFlag* cancel_;
    // Copied from the result so packed() and the sort work with the key width used for its rows.
    int bits_ = 1;
    int parts_ = 1;
    // -1 when no word is required; otherwise the form id each counted run must hold.
    std::int64_t word_ = -1;
};

int Clusters::length_of(std::size_t index) const {
    int n = kMinClusterLength;
    // Entry n+1 is where length n ends: with 5 rows of length 2 and 4 of length 3, index 6 passes
    // the 5 at entry 3, stops below the 9 at entry 4, and is length 3.
    while (index >= first_of_length_[static_cast<std::size_t>(n) + 1])
        ++n;
    return n;
}

int Clusters::forms_at(std::size_t index, const TokenLayer& layer, FormId* out) const {
    const int n = length_of(index);
    const Row& row = rows_[index];
    // Packed fields are read from the top down and lose the added one; otherwise the row names a
    // document and a first token whose forms are read from the layer.
    if (packed(n)) {
        const std::uint64_t field = (std::uint64_t(1) << bits_) - 1;
        for (int j = 0; j < n; ++j)
            out[j] = static_cast<FormId>((row.key >> (64 - bits_ * (j + 1))) & field) - 1;
        return n;
    }
    const DocumentTokens& dt = layer.document(static_cast<int>(row.key >> 32));
    const auto first = static_cast<int>(row.key & 0xffffffffULL);
    for (int j = 0; j < n; ++j)
        out[j] = dt.form(first + j);
    return n;
}

std::vector<FormId> Clusters::forms(int row, const TokenLayer& layer) const {
    FormId ids[kMaxClusterLength];
    const int n = forms_at(index(row), layer, ids);
    return std::vector<FormId>(ids, ids + n);
}

QString Clusters::text(int row, const TokenLayer& layer) const {
    QString out;
    for (const FormId f : forms(row, layer)) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += layer.form_text(f);
    }
    return out;
}

std::optional<QString> check_cluster_options(const ClusterOptions& options) {
    // Both ends are checked against both limits before they are compared with each other.
    if (options.shortest < kMinClusterLength || options.longest > kMaxClusterLength ||
        options.shortest > kMaxClusterLength || options.longest < kMinClusterLength)
        return QStringLiteral("Cluster lengths go from %1 to %2 words.").arg(kMinClusterLength).arg(kMaxClusterLength);
    if (options.shortest > options.longest)
        return QStringLiteral("The shortest cluster length cannot exceed the longest.");
    if (options.min_frequency < 1)
        return QStringLiteral("The minimum frequency must be at least 1.");
    const QString word = options.word.trimmed();
    if (!word.isEmpty() && !is_plain_word(word))
        return QStringLiteral("The word a cluster must hold is a single word of letters, digits or underscores: %1")
            .arg(word);
    return std::nullopt;
}

Clusters find_clusters(const TokenLayer& layer, const ResolvedScope& scope, const ClusterOptions& options,
                       const CancelFlag* cancel) {
    return ClusterCounter(layer, scope, options, cancel).run();
}

ResultTable clusters_table(const TokenLayer::Ptr& layer, const std::shared_ptr<const Clusters>& clusters) {
    ResultTable table;
    table.captions =
        QStringList{QStringLiteral("Cluster"), QStringLiteral("N"), QStringLiteral("Freq"), QStringLiteral("Range")};
    // Only the Cluster column is text; value returns NaN for it.
    table.numeric = {0, 1, 1, 1};
    table.rows = clusters->size();
    auto value = [clusters](int row, int column) -> double {
        switch (column) {
        case 1:
            return clusters->length(row);
        case 2:
            return clusters->frequency(row);
        case 3:
            return clusters->range(row);
        }
        return std::nan("");
    };
    table.value = value;
    table.text = [layer, clusters, value](int row, int column) {
        if (column == 0)
            return clusters->text(row, *layer);
        // Lengths, frequencies and ranges are whole numbers, so they are shown without decimals.
        return QString::number(static_cast<std::uint32_t>(value(row, column)));
    };
    return table;
}

QString cluster_search_term(const QString& cluster) {
    // Skipping empty parts keeps a doubled blank from producing an empty word between two
    // separators.
    return cluster.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QStringLiteral("\\W+"));
}

} // namespace pelmora
