#pragma once

#include "analysis/token_layer.h"
#include "analysis/token_layer_cache.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelmora {

enum class SpeakerFilter { All, Only, Except };

/** What an analysis covers: documents (all, or named) combined with a speaker filter of mapped names. */
struct AnalysisScope {
    std::optional<QStringList> documents; // nullopt: every document
    SpeakerFilter filter = SpeakerFilter::All;
    QStringList speakers;

    bool operator==(const AnalysisScope& o) const {
        return documents == o.documents && filter == o.filter && speakers == o.speakers;
    }
};

/** A scope checked against a token layer: flags per document and per speaker id. */
struct ResolvedScope {
    std::vector<char> document;
    std::vector<char> speaker;

    bool has_document(int d) const { return document[static_cast<std::size_t>(d)]; }
    bool has_speaker(SpeakerId s) const { return speaker[static_cast<std::size_t>(s)]; }
};

/**
 * Checks every name: documents must be loaded, speakers must be mapped names of speaker tags.
 * On an unknown name returns nullopt and says which in *error.
 */
std::optional<ResolvedScope> resolve_scope(const TokenLayer& layer, const AnalysisScope& scope, QString* error);

/** What every analysis of the window starts from: the corpus's token layer and a scope in it. */
struct LayerInScope {
    TokenLayer::Ptr layer;
    ResolvedScope scope;
};

/**
 * The cached layer of the table and map (built if need be) with `scope` resolved in it. Nullopt
 * when cancelled (*error untouched) or when the scope names what the corpus lacks (*error says so).
 */
std::optional<LayerInScope> layer_in_scope(TokenLayerCache& cache, const LineTable::Ptr& table, const SpeakerMap& map,
                                           const AnalysisScope& scope, const CancelFlag* cancel, QString* error);

/** Calls f(document, first, last, speaker) for each turn in scope, in corpus order. */
template <typename F> void for_each_turn_in_scope(const TokenLayer& layer, const ResolvedScope& scope, F f) {
    for (int d = 0; d < layer.document_count(); ++d) {
        if (!scope.has_document(d))
            continue;
        const DocumentTokens& dt = layer.document(d);
        for (int t = 0; t < dt.turn_count(); ++t)
            if (scope.has_speaker(dt.turn_speaker(t)))
                f(d, dt.turn_first(t), dt.turn_first(t + 1), dt.turn_speaker(t));
    }
}

} // namespace pelmora
