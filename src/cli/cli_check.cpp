// pelmora-cli check: the codes of the transcripts with flags and suggestions, and what each document lacks.

#include "analysis/transcript_check.h"
#include "cli_analysis.h"
#include "cli_commands.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace pelmora;

// Builds the analysis, then times only check_transcripts, not the analysis or the writing. It
// writes the check's tables and reports on stderr the number of distinct codes, how many carry a
// flag, the total of unmatched bracket lines and the seconds. It returns 0 whatever the check
// finds.
int run_check(const CliArgs& a, const LineTable::Ptr& table) {
    const CliAnalysis analysis = cli_analysis(a, table);
    QElapsedTimer timer;
    timer.start();
    const auto check = check_transcripts(analysis.layer);
    const double seconds = timer.nsecsElapsed() / 1e9;
    cli_write_tables(a, check_tables(check));
    int flagged = 0;
    for (const CodeCheck& c : check->codes)
        flagged += c.flag != CodeFlag::None;
    int lines = 0;
    for (const DocumentCheck& d : check->documents)
        lines += static_cast<int>(d.unmatched_bracket_lines.size());
    std::fprintf(stderr, "codes=%zu flagged=%d unmatched_bracket_lines=%d seconds=%.3f\n", check->codes.size(), flagged,
                 lines, seconds);
    return 0;
}
