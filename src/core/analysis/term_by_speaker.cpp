/*
 * Counts how often each speaker, or each document-speaker pair, says a term. The rows come from
 * group_turns without turn spans and carry the token counts of the groups. A slot table maps a
 * speaker id to its row. When grouping by document, the slots are rebuilt each time the hits move
 * to another document. This relies on the groups arriving document by document and the hits
 * arriving in corpus order. The sorted rows are exposed through closures that share ownership of
 * the rows and the layer.
 */
#include "analysis/term_by_speaker.h"

#include "analysis/speaker_groups.h"
#include "wordlist/word_count.h"

#include <limits>
#include <memory>

namespace pelmora {

namespace {

// per_1000 and range divide by tokens and documents as given. For example, 12 hits in 4,000 tokens
// give 3.000, and hits in 3 of 4 documents give 75.00.
struct TermRow {
    SpeakerId speaker;
    std::int32_t document;
    std::int64_t hits = 0;
    std::int64_t tokens;
    std::int32_t documents_with_hits = 0;
    std::int32_t documents;
    // Since a row's hits arrive document by document, comparing with the last document seen counts
    // each document once.
    std::int32_t last_hit_document = -1;

    double per_1000() const { return 1000.0 * static_cast<double>(hits) / static_cast<double>(tokens); }
    double range() const { return 100.0 * documents_with_hits / documents; }
};

enum Column { Speaker, Hits, Tokens, Per1000, DocumentsWithHits, Documents, Range };

} // namespace

std::optional<ResultTable> term_by_speaker(const TokenLayer::Ptr& layer, const ResolvedScope& scope,
                                           const std::vector<TermHit>& hits, bool by_document,
                                           const CancelFlag* cancel) {
    const SpeakerGroups groups = group_turns(*layer, scope, by_document, false);
    auto rows = std::make_shared<std::vector<TermRow>>();
    rows->reserve(groups.groups.size());
    for (const SpeakerGroups::Group& g : groups.groups)
        rows->push_back({g.speaker, g.document, 0, g.tokens, 0, g.documents});

    // Each speaker's row; by document, the rows of the hit's document. Groups come document by
    // document and hits in corpus order, so one pass sets each document's rows in turn.
    std::vector<std::int32_t> slot(static_cast<std::size_t>(layer->speaker_names().size()), -1);
    std::size_t first = 0, last = 0; // the rows of the current document
    std::int32_t current = -1;
    // Clears the slots of the previous document's rows, then skips rows of earlier documents and
    // marks the rows of d. For example, with row documents [0, 0, 2, 2, 3] and a hit in document
    // 2, the rows become first = 2 and last = 4. Documents without hits are simply passed over.
    auto enter_document = [&](std::int32_t d) {
        for (std::size_t g = first; g < last; ++g)
            slot[static_cast<std::size_t>((*rows)[g].speaker)] = -1;
        first = last;
        while (first < rows->size() && (*rows)[first].document < d)
            ++first;
        for (last = first; last < rows->size() && (*rows)[last].document == d; ++last)
            slot[static_cast<std::size_t>((*rows)[last].speaker)] = static_cast<std::int32_t>(last);
        current = d;
    };
    // Without documents, each speaker has one row, so the slots are set once and never change.
    if (!by_document)
        for (std::size_t g = 0; g < rows->size(); ++g)
            slot[static_cast<std::size_t>((*rows)[g].speaker)] = static_cast<std::int32_t>(g);

    for (std::size_t i = 0; i < hits.size(); ++i) {
        // Checks for cancel once every 4,096 hits.
        if ((i & 4095) == 0 && cancelled(cancel))
            return std::nullopt;
        const TermHit& h = hits[i];
        if (by_document && h.document != current)
            enter_document(h.document);
        const std::int32_t g = slot[static_cast<std::size_t>(h.speaker)];
        if (g < 0)
            continue; // a match without a word of its own, by a speaker who has none in scope
        TermRow& row = (*rows)[static_cast<std::size_t>(g)];
        ++row.hits;
        // Counts documents with hits, which the Range column uses.
        if (row.last_hit_document != h.document) {
            row.last_hit_document = h.document;
            ++row.documents_with_hits;
        }
    }

    // Sorts by document, then hits from most to fewest, then rate per 1,000 from highest to
    // lowest, then speaker name compared by code points.
    std::stable_sort(rows->begin(), rows->end(), [&](const TermRow& a, const TermRow& b) {
        if (a.document != b.document)
            return a.document < b.document;
        if (a.hits != b.hits)
            return a.hits > b.hits;
        if (a.per_1000() != b.per_1000())
            return a.per_1000() > b.per_1000();
        return code_point_less(layer->speaker_name(a.speaker), layer->speaker_name(b.speaker));
    });

    ResultTable table;
    const int shift = by_document ? 1 : 0;
    if (by_document)
        table.captions << QStringLiteral("Document");
    table.captions << QStringLiteral("Speaker") << QStringLiteral("Hits") << QStringLiteral("Tokens")
                   << QStringLiteral("Per 1,000");
    // The document-count columns exist only without grouping by document, so those cases of the
    // switch are never reached per pair.
    if (!by_document)
        table.captions << QStringLiteral("Documents with hits") << QStringLiteral("Documents")
                       << QStringLiteral("Range");
    table.numeric.assign(static_cast<std::size_t>(table.captions.size()), 1);
    table.numeric[0] = 0;
    table.numeric[static_cast<std::size_t>(shift)] = 0;
    table.rows = static_cast<int>(rows->size());
    // Shared by table.value and table.text. For the Document column, column - shift is -1, which
    // falls to the default and gives NaN.
    auto value = [rows, shift](int row, int column) -> double {
        const TermRow& r = (*rows)[static_cast<std::size_t>(row)];
        switch (column - shift) {
        case Hits:
            return static_cast<double>(r.hits);
        case Tokens:
            return static_cast<double>(r.tokens);
        case Per1000:
            return r.per_1000();
        case DocumentsWithHits:
            return r.documents_with_hits;
        case Documents:
            return r.documents;
        case Range:
            return r.range();
        default:
            return std::numeric_limits<double>::quiet_NaN();
        }
    };
    table.value = value;
    table.text = [layer, rows, shift, value](int row, int column) {
        const TermRow& r = (*rows)[static_cast<std::size_t>(row)];
        switch (column - shift) {
        case Speaker:
            return layer->speaker_name(r.speaker);
        case Per1000:
            return fixed(value(row, column), 3);
        case Range:
            return fixed(value(row, column), 2);
        default:
            // The Document column also lands here, since -1 matches no case. Every other count is
            // printed as an integer.
            if (column < shift)
                return layer->table()->document(r.document).name();
            return QString::number(static_cast<qint64>(value(row, column)));
        }
    };
    return table;
}

} // namespace pelmora
