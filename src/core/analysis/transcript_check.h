#pragma once

#include "analysis/result_table.h"
#include "analysis/speaker_map.h"
#include "analysis/token_layer.h"
#include "corpus/cancel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pelmora {

/** What may be wrong with a tag code, the first that applies. */
enum class CodeFlag { None, Empty, Annotation, Variant, Typo, Similar };

/** One distinct code, counted as if the speaker map were empty. */
struct CodeCheck {
    std::int32_t code; // into TokenLayer::codes()
    std::int32_t lines;
    std::int32_t documents;
    std::int64_t tokens;
    CodeFlag flag = CodeFlag::None;
    std::int32_t suggestion = -1; // the code a Variant, Typo or Similar should be an alias of
};

struct DocumentCheck {
    std::int32_t tokens_before_first_speaker_tag;      // under the layer's speaker map
    std::vector<std::int32_t> unmatched_bracket_lines; // line numbers (1-based) with a '[' or ']' outside every tag
};

/** The codes of a transcript set with flags and suggestions, and what each document lacks. */
struct TranscriptCheck {
    TokenLayer::Ptr layer;
    std::vector<CodeCheck> codes;         // Lines descending, then Code by code point
    std::vector<DocumentCheck> documents; // in load order
};

/** Checks every code and document of the layer; nullptr when cancelled. */
std::shared_ptr<const TranscriptCheck> check_transcripts(const TokenLayer::Ptr& layer,
                                                         const CancelFlag* cancel = nullptr);

/**
 * The two tables: Code, Lines, Documents, Tokens, Flag, Suggestion, Mapped to (what the layer's
 * speaker map makes of the code); then one row per document.
 */
std::vector<ResultTable> check_tables(const std::shared_ptr<const TranscriptCheck>& check);

/**
 * The speaker-map entries that carry out the suggestions of the chosen rows of the code table
 * (indexes into TranscriptCheck::codes): an annotation entry, or an alias of the suggested code.
 * Rows without a suggestion give nothing.
 */
std::vector<SpeakerMap::Entry> suggested_entries(const TranscriptCheck& check, const std::vector<int>& rows);

/** The flag as the table writes it ("" for none). */
QString flag_name(CodeFlag flag);

/** What spellings of one code share: upper-cased, letters and decimal digits only. */
QString code_key(const QString& code);

/** The code's last run of letters and decimal digits, upper-cased: JUDGE_ALITO gives ALITO. */
QString last_name_part(const QString& code);

/**
 * Optimal-string-alignment distance over code points: insertions, deletions, substitutions and
 * transpositions of adjacent characters, no substring edited twice.
 */
int osa_distance(const QString& a, const QString& b);

/** A code that reads as a note: lower-case letters and no upper-case one, or a time stamp. */
bool looks_like_annotation(const QString& code);

} // namespace pelmora
