// pelmora-cli dispersion: where a term comes up across documents or speakers, as figures and a plot.

#include "analysis/dispersion.h"
#include "cli_analysis.h"
#include "cli_commands.h"
#include "cli_output.h"
#include "dispersion_plot.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace pelmora;

int run_dispersion(const CliArgs& a, const LineTable::Ptr& table) {
    if (!a.has(QStringLiteral("term")))
        cli_fail(QStringLiteral("dispersion needs --term"));
    // --by defaults to document, and any value other than the two names ends the command.
    const QString by_name = a.value(QStringLiteral("by"), QStringLiteral("document"));
    if (by_name != QLatin1String("document") && by_name != QLatin1String("speaker"))
        cli_fail(QStringLiteral("--by takes document or speaker"));
    const DispersionBy by = by_name == QLatin1String("speaker") ? DispersionBy::Speaker : DispersionBy::Document;
    std::optional<PlotFormat> plot_format;
    // The path is read before --plot is known to be given, so it is empty when --plot is absent.
    // It is used only when plot_format is set.
    const QString plot_path = a.value(QStringLiteral("plot"));
    if (a.has(QStringLiteral("plot"))) {
        // The format comes from the file name alone, and an unrecognised name ends the command
        // before the term or the corpus is touched.
        plot_format = plot_format_for(plot_path);
        if (!plot_format)
            cli_fail(QStringLiteral("--plot takes a file name ending in .svg or .png"));
    }
    const CliTerm term = cli_term(a);
    const CliAnalysis analysis = cli_analysis(a, table);

    QElapsedTimer timer;
    timer.start();
    auto dispersion =
        std::make_shared<const Dispersion>(find_dispersion(*analysis.layer, term.pattern, analysis.scope, by));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (dispersion->error)
        cli_fail(*dispersion->error);
    // The part count is checked before cli_write_tables, so a plot with too many parts ends the
    // command with neither the CSV nor the plot written.
    if (plot_format)
        if (const auto refusal = plot_parts_refusal(dispersion->parts.size()))
            cli_fail(*refusal);
    cli_write_tables(a, dispersion_tables(analysis.layer, dispersion));
    if (plot_format) {
        // The plot's label is the --term text as given, trimmed, not the compiled pattern.
        const DispersionPlot plot(analysis.layer, dispersion, a.value(QStringLiteral("term")).trimmed());
        CliOutput output(plot_path);
        // The plot file is committed only after write_plot succeeds. On failure output.fail
        // reports the message instead.
        if (!write_plot(plot, *plot_format, output.device()))
            output.fail(QStringLiteral("The plot could not be drawn."));
        output.commit();
    }
    // The counts are parts and hits of the whole result, printed after both outputs.
    std::fprintf(stderr, "parts=%zu hits=%zu seconds=%.3f\n", dispersion->parts.size(), dispersion->hits.size(),
                 seconds);
    return 0;
}
