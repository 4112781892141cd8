#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/result_table.h"
#include "analysis/term_hits.h"
#include "corpus/cancel.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace pelmora {

enum class DispersionBy { Document, Speaker };

/** One part of the corpus a term is spread over: a document or a speaker. */
struct DispersionPart {
    std::int32_t id;     // document index or speaker id
    std::int64_t tokens; // tokens in scope
    /** Its hits are Dispersion::hits[first_hit, first_hit + hits). */
    std::int64_t first_hit;
    std::int64_t hits;
};

/** Range, DP and DPnorm; DP and DPnorm are NaN where they are undefined. */
struct DispersionSummary {
    int range = 0; // parts with hits
    double dp = std::numeric_limits<double>::quiet_NaN();
    double dp_norm = std::numeric_limits<double>::quiet_NaN();
};

struct Dispersion {
    DispersionBy by = DispersionBy::Document;
    /** Documents in load order, or speakers by tokens descending then name. */
    std::vector<DispersionPart> parts;
    /** The hits in parts, grouped by part, in text order within a part. */
    std::vector<TermHit> hits;
    DispersionSummary summary;
    std::optional<QString> error;
    bool cancelled = false;

    /** Where a hit lies in its document: its position over the document's tokens, in [0, 1]. */
    double hit_fraction(const TokenLayer& layer, std::size_t hit) const;
};

/** Gries's DP over parts of tokens[i] tokens holding hits[i] hits, and its normalised form. */
DispersionSummary dispersion_summary(const std::vector<std::int64_t>& tokens, const std::vector<std::int64_t>& hits);

/**
 * How the hits of a search pattern spread over the documents (or speakers) of a scope that hold
 * a token in scope. A term without hits gives parts with no hits, not an error.
 */
Dispersion find_dispersion(const TokenLayer& layer, const QString& pattern, const ResolvedScope& scope, DispersionBy by,
                           const CancelFlag* cancel = nullptr);

/** The name a part shows: its document or speaker. */
QString dispersion_part_name(const TokenLayer& layer, const Dispersion& dispersion, std::size_t part);

/**
 * The most parts a dispersion plot shows. Each is a row of 22 pixels, so the largest plot is
 * about 22,000 pixels high, within what image formats and viewers take; more rows than that
 * could not be read anyway.
 */
constexpr std::size_t kMaxPlotParts = 1000;

/** Why a dispersion of this many parts gets no plot, or nullopt when it can have one. */
std::optional<QString> plot_parts_refusal(std::size_t parts);

/** The per-part table, then the Range, DP, DPnorm table. */
std::vector<ResultTable> dispersion_tables(const TokenLayer::Ptr& layer,
                                           const std::shared_ptr<const Dispersion>& dispersion);

} // namespace pelmora
