// pelmora-cli: the window's computations without the window, for scripts and checks.

#include "app/cli_commands.h"
#include "app/cli_project.h"
#include "corpus/ingestion.h"

#include <QCoreApplication>
#include <QFile>

using namespace pelmora;

namespace {

const char* kUsage = R"(Usage: pelmora-cli COMMAND [OPTIONS] FILE...

Loads transcripts exactly as the Pelmora window does (Add File for each FILE, the Import Text
page for each --paste NAME=FILE, in argument order) and runs one of its computations.

Commands:
  lines [--count]
      Print the corpus line table as JSON Lines, one object per row with the keys
      file_name, line_number, speaker_name (array; null entries as null), pre_line,
      current_line and next_line (null where there is no such line).
      --count prints only the number of rows.
  concordance --term T [--multi] [--match equals|starts|ends|anywhere]
              [--docs a,b | --speakers A,B] [-o FILE]
      Write the concordance as CSV (columns Code, Line, Left Context, Token,
      Right Context, Source). --multi is Compound/Multi-word, which searches with
      the Equals shape. A term that does not fit the word mode gets the window's
      help note on stderr and the same switch of word mode. The count and the
      seconds go to stderr.
  wordlist [--freq] [--docs a,b | --speakers A,B] [-o FILE]
      Write the word list as CSV (Word, Frequency), alphabetical or by frequency.
      The totals and the seconds go to stderr.
  fileview --doc NAME
      Print lines=N, words=N and speakers=[...] (sorted), each on its own line,
      then the document's text.
  collocates --term T [--multi] [--match equals|starts|ends|anywhere]
             [--span L,R] [--across-turns] [--min N] [--docs a,b]
             [--speakers A,B | --except-speakers A,B] [--speaker-map FILE] [-o FILE]
      Write the words found near the hits of the term (read as by concordance) as
      CSV: Word, Freq, FreqL, FreqR, Freq in scope, MI, T, LL, logDice, by LL
      descending. The window is L words to the left and R to the right (each 0 to
      10, not both 0; default 5,5) and stops at the first word of another speaker;
      --across-turns lets it run to the document's limits, where words of speakers
      out of scope take their place but are not counted. A row needs at least N
      occurrences in the windows (default 3). A term without hits gives the header
      only and "0 hits" on stderr.
  clusters --n A[-B] [--term W] [--min N] [--docs a,b]
           [--speakers A,B | --except-speakers A,B] [--speaker-map FILE] [-o FILE]
      Write the runs of A to B consecutive words (2 to 6) within one speaker's turn
      as CSV: Cluster, N, Freq, Range (the documents where it occurs), by Freq
      descending. A line end inside a turn does not break a run. --term keeps the
      clusters holding the word W (one word, compared lower-cased; not a pattern);
      a row needs at least N occurrences (default 2).
  project FILE.pmr [--full]
      Print what a project file holds as JSON, keys in stored order. The line table
      is summarised as counts unless --full gives its rows as `lines` prints them.
      A file that is not a valid project gives the reason and exit status 1.

Options for every command:
  --paste NAME=FILE   load FILE's text as if pasted under the name NAME
  -o FILE             write the output to FILE, replaced only once it is complete
                      (default, or -o -: standard output)
  -h, --help          show this help
  --version           show the version

Options of the analysis commands (collocates, clusters):
  --docs a,b                 only these documents (default: all)
  --speakers A,B             only these speakers, by their mapped names
  --except-speakers A,B      every speaker but these (the text before a document's
                             first speaker tag, speaker None, stays in)
  --speaker-map FILE         CSV of code,speaker: an alias, or an empty speaker for
                             an annotation tag that changes no speaker
The totals and the seconds go to stderr.

Every option that takes a value also takes it as --option=value. A name in --docs or
--speakers that is not loaded ends the command with a message and exit status 1, as do
an unknown option and a failed write (an existing output file then stays as it was).
Loading stops at a name that is already loaded, or at a file that cannot be read, with
the window's message on stderr and exit status 2.

Examples:
  pelmora-cli lines samples/*.txt
  pelmora-cli concordance --term walk --match starts samples/*.txt
  pelmora-cli wordlist --freq --speakers INT samples/*.txt -o words.csv
  pelmora-cli fileview --doc interview_rosa samples/*.txt
  pelmora-cli collocates --term precedent --span 4,4 samples/*.txt
  pelmora-cli clusters --n 2-4 --speakers INT samples/*.txt -o clusters.csv
  pelmora-cli project my-work.pmr
)";

// Loads every source in argument order; consecutive files form one batch, as in one Add File.
LineTable::Ptr load(const QStringList& sources) {
    LineTable::Ptr table = LineTable::empty();
    QStringList names;
    QStringList batch;
    auto apply = [&](const LoadOutcome& outcome) {
        table = outcome.table;
        names += outcome.loaded_names;
        if (outcome.stop_message) {
            cli_note(*outcome.stop_message);
            return false;
        }
        return true;
    };
    auto flush = [&] {
        bool ok = batch.isEmpty() || apply(load_files(table, names, batch));
        batch.clear();
        return ok;
    };
    for (const QString& source : sources) {
        if (source.startsWith(QLatin1String("f:"))) {
            batch.append(source.mid(2));
            continue;
        }
        if (!flush())
            return nullptr;
        const QString paste_arg = source.mid(2);
        const int eq = paste_arg.indexOf(QLatin1Char('='));
        if (eq < 0)
            cli_fail(QStringLiteral("--paste takes NAME=FILE"));
        QFile file(paste_arg.mid(eq + 1));
        if (!file.open(QIODevice::ReadOnly))
            cli_fail(QStringLiteral("Could not read the file %1: %2").arg(file.fileName(), file.errorString()), 2);
        if (!apply(load_pasted(table, names, paste_arg.left(eq), decode_utf8(file.readAll()))))
            return nullptr;
    }
    if (!flush())
        return nullptr;
    return table;
}

struct Command {
    const char* name;
    int (*run)(const CliArgs&, const LineTable::Ptr&);
};

constexpr Command kCommands[] = {
    {"lines", run_lines},       {"concordance", run_concordance}, {"wordlist", run_wordlist},
    {"fileview", run_fileview}, {"collocates", run_collocates},   {"clusters", run_clusters},
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const CliArgs a = parse_cli_args(QCoreApplication::arguments(), kUsage);
    if (a.command == QLatin1String("project")) {
        if (a.sources.size() != 1 || !a.sources.first().startsWith(QLatin1String("f:")))
            cli_fail(QStringLiteral("project takes one project file"));
        return run_project_command(a.sources.first().mid(2), a.has(QStringLiteral("full")));
    }
    for (const Command& command : kCommands) {
        if (a.command != QLatin1String(command.name))
            continue;
        const LineTable::Ptr table = load(a.sources);
        if (!table)
            return 2;
        return command.run(a, table);
    }
    cli_fail(QStringLiteral("Unknown command '%1' (see --help)").arg(a.command));
}
