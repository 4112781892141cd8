#pragma once

#include "analysis/token_layer.h"
#include "concordance/result_rows.h"
#include "corpus/cancel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora {

/** What concordance rows can be sorted by: context words, the match, and three columns. */
enum class KwicKey { L3, L2, L1, Node, R1, R2, R3, Code, Source, Line };

constexpr int kKwicKeyCount = 10;
constexpr int kMaxKwicKeys = 3;

/** The key as the user writes it: "L3" … "R3", "Node", "Code", "Source", "Line". */
QString kwic_key_name(KwicKey key);

/** Keys as parse_kwic_keys() reads them: names joined by commas. */
QString kwic_keys_text(const std::vector<KwicKey>& keys);

/**
 * Reads a comma-separated list of up to three keys ("R1,R2"); an empty text is no key. On an
 * unknown key or more than three returns nullopt with the reason in *error.
 */
std::optional<std::vector<KwicKey>> parse_kwic_keys(const QString& text, QString* error);

struct KwicOrder {
    std::vector<std::int32_t> rows; // rows[i]: the concordance row shown at place i
    std::optional<QString> error;
    bool cancelled = false;
};

/**
 * The order of a concordance's rows by the keys, first key first; ties keep the table order.
 * Context words compare by code point on their forms, a missing word (the empty text) first;
 * Code and Source by code point; Line by number. `layer` must be built on the concordance's table.
 */
KwicOrder kwic_order(const Concordance& concordance, const TokenLayer& layer, const std::vector<KwicKey>& keys,
                     const CancelFlag* cancel = nullptr);

/** Where a word stands in its document: line and offsets in the trimmed line. */
struct TokenSpan {
    std::int32_t line;
    std::int32_t start;
    std::int32_t end;
    bool operator==(const TokenSpan& o) const { return line == o.line && start == o.start && end == o.end; }
};

/**
 * The word a key reads for a row, for colouring it: the Ln or Rn token, or the match for Node;
 * nullopt for a missing token and for Code, Source and Line.
 */
std::optional<TokenSpan> kwic_key_span(const Concordance& concordance, const TokenLayer& layer, int row, KwicKey key);

/** Part of a cell's text: the column (ColLeft, ColToken or ColRight) and a range in UTF-16 units. */
struct CellSpan {
    int column;
    int start;
    int end;
    bool operator==(const CellSpan& o) const { return column == o.column && start == o.start && end == o.end; }
};

/**
 * Where a word of a row (a kwic_key_span()) shows in the row's context cells, cut to what the
 * cell shows; nullopt when it lies outside the shown context.
 */
std::optional<CellSpan> kwic_cell_span(const Concordance& concordance, int row, const TokenSpan& span);

} // namespace pelmora
