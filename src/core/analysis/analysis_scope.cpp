/*
 * Turns a scope given by names into one flag per document id and per speaker id of a token layer,
 * and pairs a cached layer with the scope resolved in it. resolve_scope fills the flags with their
 * default and then sets or clears them for each listed name, stopping at the first unknown name
 * with a message in *error. layer_in_scope gets or builds the layer first, so a cancelled build
 * returns before any name is checked.
 */
#include "analysis/analysis_scope.h"

namespace pelmora {

std::optional<ResolvedScope> resolve_scope(const TokenLayer& layer, const AnalysisScope& scope, QString* error) {
    ResolvedScope resolved;
    const int docs = layer.document_count();
    // With no document list every flag starts at 1; with a list all start at 0 and only named
    // documents are set, so naming one twice changes nothing.
    resolved.document.assign(static_cast<std::size_t>(docs), scope.documents ? 0 : 1);
    if (scope.documents)
        for (const QString& name : *scope.documents) {
            const int d = layer.table()->find_document(name);
            if (d < 0) {
                *error = QStringLiteral("No document named %1 is loaded.").arg(name);
                return std::nullopt;
            }
            resolved.document[static_cast<std::size_t>(d)] = 1;
        }
    const auto speakers = static_cast<std::size_t>(layer.speaker_names().size());
    // A list of speakers never holds the null speaker; a list of exceptions keeps it.
    resolved.speaker.assign(speakers, scope.filter == SpeakerFilter::Only ? 0 : 1);
    if (scope.filter != SpeakerFilter::All)
        for (const QString& name : scope.speakers) {
            const SpeakerId s = layer.find_speaker(name);
            // A name that matches no speaker id but equals the null speaker's displayed name gets
            // its own message instead of "no speaker named".
            if (s < 0 && name == layer.speaker_name(kNoSpeaker)) {
                *error = QStringLiteral("%1 is the talk before a document's first speaker tag, not a speaker name: "
                                        "a list of speakers never holds it, a list of exceptions always keeps it.")
                             .arg(name);
                return std::nullopt;
            }
            if (s < 0) {
                *error = QStringLiteral("No speaker named %1 in the loaded documents.").arg(name);
                return std::nullopt;
            }
            // Only sets the listed speaker's flag to 1; Except clears it to 0.
            resolved.speaker[static_cast<std::size_t>(s)] = scope.filter == SpeakerFilter::Only;
        }
    return resolved;
}

std::optional<LayerInScope> layer_in_scope(TokenLayerCache& cache, const LineTable::Ptr& table, const SpeakerMap& map,
                                           const AnalysisScope& scope, const CancelFlag* cancel, QString* error) {
    TokenLayer::Ptr layer = cache.get(table, map, cancel);
    // A null layer means the build was cancelled, so *error is left as it was.
    if (!layer)
        return std::nullopt;
    std::optional<ResolvedScope> resolved = resolve_scope(*layer, scope, error);
    if (!resolved)
        return std::nullopt;
    return LayerInScope{std::move(layer), std::move(*resolved)};
}

} // namespace pelmora
