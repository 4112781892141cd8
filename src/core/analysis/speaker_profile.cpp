/*
 * Builds the speaker profile table. group_turns supplies one group per speaker (or per document
 * and speaker) together with its turn spans. The rows copy the group totals, and then TypeCounter
 * objects fill in distinct-form and chunk counts in parallel, with one counter per thread part.
 * The rows are then sorted and handed to ResultTable closures, which share ownership of the rows
 * and the layer so that the table can outlive this call. Turns must be gathered (with_turns true),
 * because the counting walks the token spans of each group's turns.
 */
#include "analysis/speaker_profile.h"

#include "analysis/parallel.h"
#include "analysis/speaker_groups.h"
#include "wordlist/word_count.h"

#include <cmath>
#include <limits>
#include <memory>

namespace pelmora {

namespace {

// One row per group, in the same order as groups.groups until the final sort. types, chunk_types
// and chunks start at zero and are filled only by TypeCounter.
struct ProfileRow {
    SpeakerId speaker;
    std::int32_t document;
    std::int64_t tokens;
    std::int64_t all_tokens; // in scope, or in the document's scope: what Share divides by
    std::int32_t turns;
    std::int32_t documents;
    std::int64_t types = 0;
    std::int64_t chunk_types = 0; // summed over the full chunks
    std::int32_t chunks = 0;
};

// Column positions without the Document column. The table lambdas add `shift` when grouping by
// document.
enum Column { Speaker, Tokens, Share, Turns, Mlt, Types, Ttr, Sttr, Documents, ColumnCount };

// Distinct forms in a run of tokens, and per full chunk. A form counts as seen when its stamp is
// the current one, so no set is cleared between speakers or chunks.
class TypeCounter {
public:
    // Both stamp arrays hold one zero per form. The epoch is incremented before every use, so it
    // is never zero and no form begins as seen.
    explicit TypeCounter(int forms) : type_stamp_(static_cast<std::size_t>(forms), 0), chunk_stamp_(type_stamp_) {}

    void count(const TokenLayer& layer, const SpeakerGroups& groups, const SpeakerGroups::Group& group, ProfileRow* row,
               const CancelFlag* cancel) {
        // The type epoch lasts for the whole group. The chunk epoch is renewed after each full
        // chunk, which makes every form unseen again for the next one.
        const std::uint32_t type_epoch = ++epoch_;
        std::uint32_t chunk_epoch = ++epoch_;
        // in_chunk persists across turns and documents, so a chunk may span several turns. A final
        // partial chunk is never added. For example, 2,500 tokens give 2 chunks, and the last 500
        // tokens count only towards `types`.
        int in_chunk = 0;
        std::int64_t chunk_types = 0;
        for (std::int32_t t = group.first_turn; t < group.first_turn + group.turns; ++t) {
            // Checked once per turn. On cancel the row is left partly counted, and speaker_profile
            // drops the whole result.
            if (cancelled(cancel))
                return;
            const SpeakerGroups::TurnSpan& span = groups.turns[static_cast<std::size_t>(t)];
            const DocumentTokens& dt = layer.document(span.document);
            // The token range is [first, last), so `last` itself is not read.
            for (int k = span.first; k < span.last; ++k) {
                const FormId f = dt.form(k);
                if (type_stamp_[f] != type_epoch) {
                    type_stamp_[f] = type_epoch;
                    ++row->types;
                }
                if (chunk_stamp_[f] != chunk_epoch) {
                    chunk_stamp_[f] = chunk_epoch;
                    ++chunk_types;
                }
                if (++in_chunk == kSttrChunk) {
                    row->chunk_types += chunk_types;
                    ++row->chunks;
                    chunk_types = 0;
                    in_chunk = 0;
                    chunk_epoch = ++epoch_;
                }
            }
        }
    }

private:
    std::vector<std::uint32_t> type_stamp_;
    std::vector<std::uint32_t> chunk_stamp_;
    std::uint32_t epoch_ = 0;
};

// Returns NaN when the denominator is zero, for instance MLT with no turns or TTR with no tokens.
double ratio(double a, double b) {
    return b == 0 ? std::numeric_limits<double>::quiet_NaN() : a / b;
}

double value_of(const ProfileRow& r, int column) {
    switch (column) {
    case Tokens:
        return static_cast<double>(r.tokens);
    case Share:
        return 100.0 * ratio(static_cast<double>(r.tokens), static_cast<double>(r.all_tokens));
    case Turns:
        return r.turns;
    case Mlt:
        return ratio(static_cast<double>(r.tokens), r.turns);
    case Types:
        return static_cast<double>(r.types);
    case Ttr:
        return ratio(static_cast<double>(r.types), static_cast<double>(r.tokens));
    case Sttr:
        // The mean number of distinct forms per full chunk, over the chunk size. For example,
        // chunks with 600 and 700 types give 1300 / 2000 = 0.65. With no full chunk this is 0/0,
        // which is NaN.
        return ratio(static_cast<double>(r.chunk_types), static_cast<double>(r.chunks) * kSttrChunk);
    case Documents:
        return r.documents;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// The integer columns reuse value_of and cast back. STTR is blank for a group under kSttrChunk
// tokens.
QString text_of(const TokenLayer& layer, const ProfileRow& r, int column) {
    switch (column) {
    case Speaker:
        return layer.speaker_name(r.speaker);
    case Tokens:
    case Turns:
    case Types:
    case Documents:
        return QString::number(static_cast<qint64>(value_of(r, column)));
    case Share:
    case Mlt:
        return fixed(value_of(r, column), 2);
    case Ttr:
        return fixed(value_of(r, column), 4);
    case Sttr:
        return r.chunks ? fixed(value_of(r, column), 4) : QString();
    default:
        return {};
    }
}

} // namespace

std::optional<ResultTable> speaker_profile(const TokenLayer::Ptr& layer, const ResolvedScope& scope, bool by_document,
                                           const CancelFlag* cancel) {
    // Turns are requested because TypeCounter reads groups.turns.
    const SpeakerGroups groups = group_turns(*layer, scope, by_document, true);
    if (cancelled(cancel))
        return std::nullopt;
    auto rows = std::make_shared<std::vector<ProfileRow>>();
    rows->reserve(groups.groups.size());
    // Share's base depends on the mode. By document, it is the tokens in scope of the group's own
    // document, indexed by g.document. Otherwise it is all tokens in scope. For example, 300 of
    // 1,200 tokens gives a Share of 25.00.
    for (const SpeakerGroups::Group& g : groups.groups)
        rows->push_back(
            {g.speaker, g.document, g.tokens,
             by_document ? groups.document_tokens[static_cast<std::size_t>(g.document)] : groups.total_tokens, g.turns,
             g.documents});

    // The largest groups go first so that the threads finish together.
    std::vector<int> work(rows->size());
    for (std::size_t i = 0; i < work.size(); ++i)
        work[i] = static_cast<int>(i);
    // Only the order of work is sorted. rows stays aligned with groups.groups, so the index g
    // addresses both.
    std::sort(work.begin(), work.end(), [&](int a, int b) {
        return groups.groups[static_cast<std::size_t>(a)].tokens > groups.groups[static_cast<std::size_t>(b)].tokens;
    });
    const int parts = threads_for_work(groups.total_tokens, 1 << 20);
    std::vector<std::unique_ptr<TypeCounter>> counters(static_cast<std::size_t>(parts));
    // Each part creates its counter on its first item, so stamp arrays of form_count() entries are
    // never shared between parts. Each item writes only its own row.
    run_items(parts, static_cast<int>(work.size()), [&](int part, int i) {
        auto& counter = counters[static_cast<std::size_t>(part)];
        if (!counter)
            counter = std::make_unique<TypeCounter>(layer->form_count());
        const auto g = static_cast<std::size_t>(work[static_cast<std::size_t>(i)]);
        counter->count(*layer, groups, groups.groups[g], &(*rows)[g], cancel);
    });
    // A cancel may have left some rows partly counted, so nothing is returned.
    if (cancelled(cancel))
        return std::nullopt;

    // Sorts by document (all rows have -1 when not grouped by document), then by tokens from
    // largest to smallest, then by speaker name compared by code points.
    std::stable_sort(rows->begin(), rows->end(), [&](const ProfileRow& a, const ProfileRow& b) {
        if (a.document != b.document)
            return a.document < b.document;
        if (a.tokens != b.tokens)
            return a.tokens > b.tokens;
        return code_point_less(layer->speaker_name(a.speaker), layer->speaker_name(b.speaker));
    });

    ResultTable table;
    const int shift = by_document ? 1 : 0;
    if (by_document)
        table.captions << QStringLiteral("Document");
    table.captions << QStringLiteral("Speaker") << QStringLiteral("Tokens") << QStringLiteral("Share")
                   << QStringLiteral("Turns") << QStringLiteral("MLT") << QStringLiteral("Types")
                   << QStringLiteral("TTR") << QStringLiteral("STTR") << QStringLiteral("Documents");
    // Every column is flagged numeric except Document and Speaker. When shift is 0, both
    // assignments clear column 0.
    table.numeric.assign(static_cast<std::size_t>(table.captions.size()), 1);
    table.numeric[0] = 0;
    table.numeric[static_cast<std::size_t>(shift)] = 0;
    table.rows = static_cast<int>(rows->size());
    // The closures hold the shared pointers to the layer and the rows, which keeps both alive for
    // as long as the table exists.
    table.text = [layer, rows, shift](int row, int column) {
        const ProfileRow& r = (*rows)[static_cast<std::size_t>(row)];
        if (column < shift)
            return layer->table()->document(r.document).name();
        return text_of(*layer, r, column - shift);
    };
    table.value = [rows, shift](int row, int column) {
        const ProfileRow& r = (*rows)[static_cast<std::size_t>(row)];
        if (column == Sttr + shift && !r.chunks)
            return std::numeric_limits<double>::quiet_NaN();
        // For the Document column, column - shift is -1, which reaches value_of's default and
        // gives NaN.
        return value_of(r, column - shift);
    };
    return table;
}

} // namespace pelmora
