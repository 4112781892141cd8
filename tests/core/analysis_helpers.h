#pragma once

// Renderings of the token layer for the analysis tests.

#include "analysis/analysis_scope.h"
#include "analysis/result_table.h"
#include "analysis/token_layer.h"
#include "table_helpers.h"

#include <QBuffer>
#include <QString>
#include <QStringList>

namespace test_helpers {

/** Documents d1, d2, ... holding the texts. */
inline std::vector<std::pair<QString, QString>> numbered_documents(const QStringList& texts) {
    std::vector<std::pair<QString, QString>> docs;
    for (int i = 0; i < texts.size(); ++i)
        docs.emplace_back(QStringLiteral("d%1").arg(i + 1), texts[i]);
    return docs;
}

/** The whole corpus, or only the given speakers in it. */
inline pelmora::ResolvedScope scope_of(const pelmora::TokenLayer& layer, const QStringList& speakers) {
    pelmora::AnalysisScope scope;
    if (!speakers.isEmpty()) {
        scope.filter = pelmora::SpeakerFilter::Only;
        scope.speakers = speakers;
    }
    QString error;
    const auto resolved = pelmora::resolve_scope(layer, scope, &error);
    if (!resolved)
        qFatal("bad scope in a test: %s", qPrintable(error));
    return *resolved;
}

/** A token layer over documents given as (name, text), with a speaker map in its file form. */
inline pelmora::TokenLayer::Ptr layer_of(const std::vector<std::pair<QString, QString>>& documents,
                                         const QByteArray& map_csv = {}, bool notes_not_speech = false) {
    pelmora::SpeakerMap map;
    QString error;
    if (!map_csv.isEmpty() && !pelmora::SpeakerMap::from_csv(map_csv, &map, &error))
        qFatal("bad map in a test: %s", qPrintable(error));
    map.set_notes_not_speech(notes_not_speech);
    return pelmora::TokenLayer::build(file_table(documents), map);
}

/** Each token of a document as "form/speaker", in order. */
inline QString tokens_of(const pelmora::TokenLayer& layer, int d) {
    QStringList out;
    const pelmora::DocumentTokens& dt = layer.document(d);
    for (int k = 0; k < dt.token_count(); ++k)
        out.append(layer.form_text(dt.form(k)) + QLatin1Char('/') + layer.speaker_name(dt.speaker_of(k)));
    return out.join(QLatin1Char(' '));
}

/** Each turn of a document as "speaker:tokens". */
inline QString turns_of(const pelmora::TokenLayer& layer, int d) {
    QStringList out;
    const pelmora::DocumentTokens& dt = layer.document(d);
    for (int t = 0; t < dt.turn_count(); ++t)
        out.append(layer.speaker_name(dt.turn_speaker(t)) + QLatin1Char(':') +
                   QString::number(dt.turn_first(t + 1) - dt.turn_first(t)));
    return out.join(QLatin1Char(' '));
}

/** Tables as their CSV export, with LF for CR LF so that expectations read as plain lines. */
inline QString csv_of(const std::vector<pelmora::ResultTable>& tables) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    pelmora::write_tables(tables, &buffer);
    return QString::fromUtf8(buffer.data()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace test_helpers
