/*
 * Turns the options of the analysis commands into their shared input. cli_analysis reads the
 * speaker map, builds the token layer from the loaded table under it, warns about map entries that
 * match nothing, and resolves the scope options against that layer. cli_analysis_scope only
 * gathers names, while cli_resolve checks them, so an unknown name ends the program before a
 * command computes anything.
 */
#include "cli_analysis.h"

#include "cli_output.h"

using namespace pelmora;

// With prefix "ref-", the same code reads --ref-docs, --ref-speakers and --ref-except-speakers,
// and the error message then names those options. With neither speaker option, filter keeps
// AnalysisScope's default.
AnalysisScope cli_analysis_scope(const CliArgs& a, const QString& prefix) {
    AnalysisScope scope;
    scope.documents = a.list(prefix + QStringLiteral("docs"));
    const auto only = a.list(prefix + QStringLiteral("speakers"));
    const auto except = a.list(prefix + QStringLiteral("except-speakers"));
    if (only && except)
        cli_fail(QStringLiteral("Give --%1speakers or --%1except-speakers, not both.").arg(prefix));
    if (only) {
        scope.filter = SpeakerFilter::Only;
        scope.speakers = *only;
    } else if (except) {
        scope.filter = SpeakerFilter::Except;
        scope.speakers = *except;
    }
    return scope;
}

ResolvedScope cli_resolve(const TokenLayer& layer, const AnalysisScope& scope) {
    QString error;
    const auto resolved = resolve_scope(layer, scope, &error);
    if (!resolved)
        cli_fail(error);
    return *resolved;
}

CliAnalysis cli_analysis(const CliArgs& a, const LineTable::Ptr& table) {
    SpeakerMap map;
    if (a.has(QStringLiteral("speaker-map"))) {
        const QString path = a.value(QStringLiteral("speaker-map"));
        QString error;
        if (!SpeakerMap::read_file(path, &map, &error))
            cli_fail(QStringLiteral("The speaker map %1 cannot be read: %2").arg(path, error));
    }
    // --notes reaches the map even when no --speaker-map file was read.
    map.set_notes_not_speech(a.has(QStringLiteral("notes")));
    CliAnalysis analysis;
    analysis.layer = TokenLayer::build(table, map);
    // The warnings come after the layer is built because the codes that occur are taken from it.
    // They are notes only and never stop the command.
    for (const QString& code : map.codes_not_in(analysis.layer->codes()))
        cli_note(
            QStringLiteral("Warning: the speaker map has an entry for %1, which occurs in no document.").arg(code));
    QStringList documents;
    for (int d = 0; d < table->document_count(); ++d)
        documents.append(table->document(d).name());
    for (const QString& document : map.documents_not_in(documents))
        cli_note(QStringLiteral("Warning: the speaker map has an entry for the document %1, which is not loaded.")
                     .arg(document));
    // Resolved against the layer built under the map, so speaker names are checked as the map
    // names them.
    analysis.scope = cli_resolve(*analysis.layer, cli_analysis_scope(a));
    return analysis;
}

void cli_write_tables(const CliArgs& a, const std::vector<ResultTable>& tables) {
    CliOutput output(a.value(QStringLiteral("o")));
    write_tables(tables, output.device());
    output.commit();
}
