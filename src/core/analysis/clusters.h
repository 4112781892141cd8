#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/result_table.h"
#include "corpus/cancel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pelmora {

constexpr int kMinClusterLength = 2;
constexpr int kMaxClusterLength = 6;

struct ClusterOptions {
    int shortest = 2;
    int longest = 2;
    /** When not empty, only clusters holding a token of this word (compared as a form). */
    QString word;
    int min_frequency = 2;
    /**
     * Memory a thread's counting table may take before the count starts again with the n-grams
     * seen once sifted out first: exact either way; less memory costs two more scans.
     */
    std::size_t table_bytes = std::size_t(128) << 20;

    bool operator==(const ClusterOptions& o) const {
        return shortest == o.shortest && longest == o.longest && word == o.word && min_frequency == o.min_frequency &&
               table_bytes == o.table_bytes;
    }
};

/** Why the options cannot be used, or nullopt when they can. */
std::optional<QString> check_cluster_options(const ClusterOptions& options);

/**
 * The clusters of a scope: runs of consecutive tokens of one turn, with their frequency and
 * range. Rows are kept as keys of form ids and become text only when shown.
 */
class Clusters {
public:
    /** Rows shown: frequency descending, then cluster text by code point. */
    int size() const { return static_cast<int>(order_.size()); }
    int length(int row) const { return length_of(index(row)); }
    std::uint32_t frequency(int row) const { return rows_[index(row)].count; }
    /** Documents in which the cluster occurs. */
    std::uint32_t range(int row) const { return rows_[index(row)].range; }
    /** The cluster's forms in order. */
    std::vector<FormId> forms(int row, const TokenLayer& layer) const;
    /** The forms joined by one blank. */
    QString text(int row, const TokenLayer& layer) const;

    std::int64_t tokens_in_scope = 0;
    std::optional<QString> error;
    bool cancelled = false;

private:
    friend class ClusterCounter;

    /** A counted n-gram: its forms packed in the key, or, when they do not fit, where it occurs. */
    struct Row {
        std::uint64_t key; // form ids plus one, the first in the highest bits; or document << 32 | token
        std::uint32_t count;
        std::uint32_t range;
    };

    std::size_t index(int row) const { return order_[static_cast<std::size_t>(row)]; }
    int length_of(std::size_t index) const;
    bool packed(int length) const { return length * bits_ <= 64; }
    /** The forms of the row at `index`; returns the length. */
    int forms_at(std::size_t index, const TokenLayer& layer, FormId* out) const;

    std::vector<Row> rows_; // grouped by length, the shortest first
    std::array<std::size_t, kMaxClusterLength + 2> first_of_length_{};
    std::vector<std::uint32_t> order_;
    int bits_ = 1; // per token in a key
};

/** Checks the options and counts the clusters of the scope. Uses every core. */
Clusters find_clusters(const TokenLayer& layer, const ResolvedScope& scope, const ClusterOptions& options,
                       const CancelFlag* cancel = nullptr);

/** The rows as Cluster, N, Freq, Range. */
ResultTable clusters_table(const TokenLayer::Ptr& layer, const std::shared_ptr<const Clusters>& clusters);

/**
 * The Compound/Multi-word term that finds a cluster's text in the lines: its words with any run of
 * non-word characters between them, since the words of a cluster may stand apart by punctuation
 * ("don't know" holds the cluster "don t know") or by more than one blank.
 */
QString cluster_search_term(const QString& cluster);

} // namespace pelmora
