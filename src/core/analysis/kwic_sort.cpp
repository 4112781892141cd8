/*
 * Orders concordance rows by up to three keys, and finds where a key's word shows in a row's
 * cells. kwic_order turns each key, last key first, into one small integer per row through
 * KeyValues, which ranks texts in code-point order and spreads the work over threads. It then
 * moves the rows with a stable counting sort, so earlier keys decide and later ones break ties.
 * Key names map to KwicKey by their place in one name table, which parse_kwic_keys and
 * kwic_keys_text read and write. kwic_key_span and kwic_cell_span turn a key's token into offsets
 * in the left, match or right cell for colouring.
 */
#include "analysis/kwic_sort.h"

#include "analysis/parallel.h"
#include "wordlist/word_count.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace pelmora {

namespace {

// Indexed by the KwicKey value, so the names must follow the enum's order; the assert catches a
// count mismatch, not a reordering.
constexpr const char* kKeyNames[] = {"L3", "L2", "L1", "Node", "R1", "R2", "R3", "Code", "Source", "Line"};
static_assert(std::size(kKeyNames) == kKwicKeyCount);

// How far left (Ln) or right (Rn) of the match a key reads; 0 for the other keys.
int left_of(KwicKey key) {
    // L3, L2 and L1 are the enum values just before Node, so Node minus the key gives the
    // distance: L3 is 3 - 0 = 3, L1 is 3 - 2 = 1.
    return key <= KwicKey::L1 ? static_cast<int>(KwicKey::Node) - static_cast<int>(key) : 0;
}
int right_of(KwicKey key) {
    // R1 to R3 follow Node, so R2 gives 5 - 3 = 2; Code, Source and Line lie past R3 and give 0.
    return key >= KwicKey::R1 && key <= KwicKey::R3 ? static_cast<int>(key) - static_cast<int>(KwicKey::Node) : 0;
}

// The token index a context key reads for a hit, or -1 when there is none.
int key_token(const TokenLayer& layer, const Hit& h, KwicKey key) {
    const DocumentTokens& dt = layer.document(h.document);
    if (const int n = left_of(key)) {
        // p is the token position the layer reports for the match start, so L1 reads p - 1; near a
        // document's start the result goes negative, which callers treat as missing, like -1.
        const int p = dt.position_at(h.line, h.start, layer.table()->document(h.document));
        return p - n;
    }
    // Counts from the first token at or after the match end, so R1 is that token and R2 the next:
    // with first token 10, R2 reads 10 + 2 - 1 = 11. Past the document's last token gives -1.
    const int k = dt.first_token_from(h.line, h.end) + right_of(key) - 1;
    return k < dt.token_count() ? k : -1;
}

// Ranks of texts in code-point order; equal texts share a rank, so that they tie.
std::vector<std::uint32_t> ranks_of(const std::vector<QString>& texts) {
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices rather than strings, then walks them raising the rank only where the text
    // changes: {"b", "a", "b"} sorts to indices 1, 0, 2 and gets ranks 1, 0, 1. Since equal texts
    // share a rank, the unstable sort cannot change the result.
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return code_point_less(texts[a], texts[b]); });
    std::vector<std::uint32_t> rank(texts.size());
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && texts[order[i]] != texts[order[i - 1]])
            ++r;
        rank[order[i]] = r;
    }
    return rank;
}

// The matched text lower-cased as tokens are, into a buffer kept between calls.
void node_form(QStringView text, QString* out) {
    // Text with any non-ASCII unit goes through token_form; pure ASCII takes the loop below, which
    // maps only A to Z.
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            *out = token_form(text);
            return;
        }
    // Resizing the reused buffer avoids an allocation per row; writing through data() detaches it
    // from any copy already stored as a hash key, so stored keys stay as they were.
    out->resize(static_cast<int>(text.size()));
    QChar* o = out->data();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        *o++ = QChar(static_cast<ushort>(u >= 'A' && u <= 'Z' ? u + 32 : u));
    }
}

// One key's value for every row (small values first in the order), and their bound.
class KeyValues {
public:
    // Holds references only: the concordance, layer and cancel flag must outlive the object.
    KeyValues(const Concordance& concordance, const TokenLayer& layer, const CancelFlag* cancel)
        : c_(concordance), layer_(layer), cancel_(cancel) {}

    /** Fills values[row]; returns the bound of the values, or 0 when cancelled. */
    std::uint32_t fill(KwicKey key, std::vector<std::uint32_t>* values) {
        // Only the Line case reads rows.
        const int rows = c_.row_count();
        switch (key) {
        case KwicKey::Node:
            return node_values(values);
        case KwicKey::Code: {
            // The speaker names plus "None" at index speakers.size(), the slot for hits with a
            // negative speaker id, so "None" sorts among the names by code point.
            std::vector<QString> texts(c_.speakers.begin(), c_.speakers.end());
            texts.push_back(QStringLiteral("None"));
            const auto rank = ranks_of(texts);
            const auto none = static_cast<std::size_t>(c_.speakers.size());
            return in_parallel(
                       values,
                       [&](const Hit& h) { return rank[h.speaker < 0 ? none : static_cast<std::size_t>(h.speaker)]; })
                       ? static_cast<std::uint32_t>(texts.size())
                       : 0;
        }
        case KwicKey::Source: {
            std::vector<QString> names;
            // Ranks documents by name, so rows group by document name rather than table position,
            // and documents with equal names share a rank.
            for (int d = 0; d < c_.table->document_count(); ++d)
                names.push_back(c_.table->document(d).name());
            const auto rank = ranks_of(names);
            return in_parallel(values, [&](const Hit& h) { return rank[static_cast<std::size_t>(h.document)]; })
                       ? static_cast<std::uint32_t>(names.size())
                       : 0;
        }
        case KwicKey::Line: {
            // The bound is the largest line + 1, since the counting sort needs every value below
            // it; lines compare by number, not by rank.
            std::uint32_t bound = 0;
            for (int r = 0; r < rows; ++r)
                bound = std::max(bound, static_cast<std::uint32_t>(c_.hits[static_cast<std::size_t>(r)].line) + 1);
            return in_parallel(values, [](const Hit& h) { return static_cast<std::uint32_t>(h.line); }) ? bound : 0;
        }
        default:
            // A missing token is 0, a form its rank + 1.
            return in_parallel(values,
                               [&](const Hit& h) {
                                   const int k = key_token(layer_, h, key);
                                   // Ranks are shifted up by one so that a missing context word,
                                   // value 0, sorts before every form; hence the bound form_count
                                   // + 1.
                                   return k < 0 ? 0u : layer_.form_rank(layer_.document(h.document).form(k)) + 1;
                               })
                       ? static_cast<std::uint32_t>(layer_.form_count()) + 1
                       : 0;
        }
    }

private:
    template <typename F> bool in_parallel(std::vector<std::uint32_t>* values, F value) {
        const int rows = c_.row_count();
        const int parts = threads_for_work(rows, 1 << 16);
        run_parts(parts, [&](int p) {
            // 64-bit arithmetic because rows * p can pass the int range; parts are contiguous and
            // each writes only its own slots of values, which must already hold row_count entries.
            const int first = static_cast<int>(static_cast<std::int64_t>(rows) * p / parts);
            const int last = static_cast<int>(static_cast<std::int64_t>(rows) * (p + 1) / parts);
            for (int r = first; r < last; ++r) {
                // Looks at the cancel flag once every 65536 rows.
                if ((r & 0xFFFF) == 0 && cancelled(cancel_))
                    return;
                (*values)[static_cast<std::size_t>(r)] = value(c_.hits[static_cast<std::size_t>(r)]);
            }
        });
        // False when cancelled at any point, even after every part finished, so that fill returns
        // 0.
        return !cancelled(cancel_);
    }

    // Runs on one thread, since the hash of distinct forms is shared: each row first gets the id
    // of its form in first-seen order, then ids are replaced by the forms' code-point ranks, so
    // the bound is the number of distinct forms.
    std::uint32_t node_values(std::vector<std::uint32_t>* values) {
        QHash<QString, std::uint32_t> ids;
        std::vector<QString> texts;
        QString form;
        for (int r = 0; r < c_.row_count(); ++r) {
            if ((r & 0xFFFF) == 0 && cancelled(cancel_))
                return 0;
            const Hit& h = c_.hits[static_cast<std::size_t>(r)];
            const QStringRef line = c_.table->document(h.document).line(h.line);
            // start and end are UTF-16 offsets into the hit's line.
            node_form(QStringView(line.constData() + h.start, h.end - h.start), &form);
            auto it = ids.constFind(form);
            if (it == ids.constEnd()) {
                it = ids.insert(form, static_cast<std::uint32_t>(texts.size()));
                texts.push_back(form);
            }
            (*values)[static_cast<std::size_t>(r)] = *it;
        }
        // Forms "the", "a", "the" get ids 0, 1, 0 and then ranks 1, 0, 1.
        const auto rank = ranks_of(texts);
        for (std::uint32_t& v : *values)
            v = rank[v];
        return static_cast<std::uint32_t>(texts.size());
    }

    const Concordance& c_;
    const TokenLayer& layer_;
    const CancelFlag* cancel_;
};

} // namespace

// key must be one of the ten enum values, as it indexes the name table directly.
QString kwic_key_name(KwicKey key) {
    return QLatin1String(kKeyNames[static_cast<int>(key)]);
}

// No keys give an empty text, which parse_kwic_keys reads back as no keys.
QString kwic_keys_text(const std::vector<KwicKey>& keys) {
    QStringList names;
    for (const KwicKey key : keys)
        names.append(kwic_key_name(key));
    return names.join(QLatin1Char(','));
}

// Names match case-sensitively after trimming blanks; an empty part, as in "R1,,R2", is reported
// as an unknown key ''. Repeated keys are accepted. error is written on every failure, so it must
// point somewhere.
std::optional<std::vector<KwicKey>> parse_kwic_keys(const QString& text, QString* error) {
    std::vector<KwicKey> keys;
    if (text.trimmed().isEmpty())
        return keys;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        const auto* found = std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                                         [&](const char* k) { return name == QLatin1String(k); });
        if (found == std::end(kKeyNames)) {
            *error = QStringLiteral("Unknown sort key '%1': the keys are L3, L2, L1, Node, R1, R2, R3, Code, "
                                    "Source and Line.")
                         .arg(name);
            return std::nullopt;
        }
        // The name's place in the table is its enum value.
        keys.push_back(static_cast<KwicKey>(found - std::begin(kKeyNames)));
    }
    // Counted after every name is read, so an unknown name is reported before a too-long list.
    if (keys.size() > static_cast<std::size_t>(kMaxKwicKeys)) {
        *error = QStringLiteral("At most %1 sort keys, not %2.").arg(kMaxKwicKeys).arg(keys.size());
        return std::nullopt;
    }
    return keys;
}

KwicOrder kwic_order(const Concordance& concordance, const TokenLayer& layer, const std::vector<KwicKey>& keys,
                     const CancelFlag* cancel) {
    KwicOrder order;
    // Compares table pointers, so the layer must be built on the very table object the concordance
    // uses.
    if (layer.table() != concordance.table) {
        order.error = QStringLiteral("The concordance and the token layer come from different corpora.");
        return order;
    }
    const auto rows = static_cast<std::size_t>(concordance.row_count());
    order.rows.resize(rows);
    // Rows start in table order; with no keys or no rows that order is the answer.
    std::iota(order.rows.begin(), order.rows.end(), 0);
    if (keys.empty() || rows == 0)
        return order;

    // Least significant key first, each pass a stable counting sort of the order so far: ties
    // keep the order of the later keys and, under all keys, the table order.
    std::vector<std::uint32_t> values(rows);
    std::vector<std::int32_t> next(rows);
    KeyValues maker(concordance, layer, cancel);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const std::uint32_t bound = maker.fill(*key, &values);
        // On cancel the partial order is dropped: callers get either a full order or none.
        if (cancelled(cancel)) {
            order.cancelled = true;
            order.rows.clear();
            return order;
        }
        // Counts land one slot up, so after partial_sum start[v] is the first place for value v:
        // values 2, 0, 2 with bound 3 count to 0, 1, 0, 2, sum to 0, 1, 1, 3 and place the rows as
        // 1, 0, 2. Every value must be below bound.
        std::vector<std::uint32_t> start(static_cast<std::size_t>(bound) + 1, 0);
        for (const std::uint32_t v : values)
            ++start[v + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const std::int32_t r : order.rows)
            next[start[values[static_cast<std::size_t>(r)]]++] = r;
        // After the swap next holds stale rows, which the following pass overwrites completely.
        order.rows.swap(next);
    }
    return order;
}

// row must be a valid index into the concordance's hits.
std::optional<TokenSpan> kwic_key_span(const Concordance& concordance, const TokenLayer& layer, int row, KwicKey key) {
    const Hit& h = concordance.hits[static_cast<std::size_t>(row)];
    if (key == KwicKey::Node)
        return TokenSpan{h.line, h.start, h.end};
    // Code, Source and Line read no token, so they have no span.
    if (!left_of(key) && !right_of(key))
        return std::nullopt;
    const int k = key_token(layer, h, key);
    if (k < 0)
        return std::nullopt;
    const DocumentTokens& dt = layer.document(h.document);
    // A context token may lie on another line than the match, so the line comes from the token.
    const int line = dt.line_of(k);
    const QStringRef text = layer.table()->document(h.document).line(line);
    return TokenSpan{line, dt.start(k), dt.end_in_line(k, QStringView(text.constData(), text.size()))};
}

std::optional<CellSpan> kwic_cell_span(const Concordance& concordance, int row, const TokenSpan& span) {
    const Hit& h = concordance.hits[static_cast<std::size_t>(row)];
    // Only a span equal to the match's is the token cell, shown whole from 0.
    if (span.line == h.line && span.start == h.start && span.end == h.end)
        return CellSpan{ColToken, 0, h.end - h.start};
    const Document& doc = concordance.table->document(h.document);
    // Offsets in the text a context cell is cut from: the previous line, a blank and the text
    // before the match; or the text after the match, a blank and the next line.
    int from, to, shown_from, shown_to, column;
    // A span on an earlier line, or ending at or before the match start on its line, belongs to
    // the left cell.
    if (span.line < h.line || (span.line == h.line && span.end <= h.start)) {
        const auto pre = doc.pre_line(h.line);
        // pre_length covers the previous line and the blank after it, or is 0 when there is no
        // non-empty previous line, so spans on such a line or further up are not shown.
        const int pre_length = pre && !pre->isEmpty() ? pre->size() + 1 : 0;
        if (span.line == h.line) {
            from = pre_length + span.start;
        } else if (span.line == h.line - 1 && pre_length) {
            from = span.start;
        } else {
            return std::nullopt;
        }
        column = ColLeft;
        shown_to = pre_length + h.start;
        // The left cell shows the tail of that text. With a previous line of 4 units, match start
        // 5 and a 6-unit cell: pre_length 5, shown range 4 to 10; a span 0 to 3 on the match line
        // maps to 5 to 8 and comes out as ColLeft 1 to 4.
        shown_from = shown_to - concordance.cell_text(row, ColLeft).size();
    } else {
        // after counts the units from the match end to the end of its line; a next-line span lies
        // past them and one blank.
        const int after = doc.line_length(h.line) - h.end;
        const auto next = doc.next_line(h.line);
        if (span.line == h.line) {
            from = span.start - h.end;
        } else if (span.line == h.line + 1 && next && !next->isEmpty()) {
            from = after + 1 + span.start;
        } else {
            return std::nullopt;
        }
        column = ColRight;
        shown_from = 0;
        // The right cell shows the head of that text from 0. With a 20-unit line and match end 12,
        // after is 8, and a next-line span 0 to 3 maps to 9 to 12; a 10-unit cell cuts it to
        // ColRight 9 to 10.
        shown_to = concordance.cell_text(row, ColRight).size();
    }
    to = from + span.end - span.start;
    // Clipping to the shown range drops what the cell leaves out; if nothing remains the result is
    // nullopt.
    from = std::max(from, shown_from);
    to = std::min(to, shown_to);
    if (from >= to)
        return std::nullopt;
    return CellSpan{column, from - shown_from, to - shown_from};
}

} // namespace pelmora
