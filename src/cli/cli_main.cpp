// pelmora-cli: the window's computations without the window, for scripts and checks.

#include "cli_commands.h"
#include "cli_output.h"
#include "cli_project.h"
#include "corpus/ingestion.h"
#include "corpus/regular_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <csignal>
#include <memory>

using namespace pelmora;

namespace {

// Handed to parse_cli_args with the arguments. The options a command accepts are decided by
// kCommands, not by this text, so an option added to one must be added to the other.
const char* kUsage = R"(Usage: pelmora-cli COMMAND [OPTIONS] FILE...

Loads transcripts exactly as the Pelmora window does (Add File for each FILE, the Import Text
page for each --paste NAME=FILE, in argument order) and runs one of its computations. A FILE
is bracket text, or by its suffix (in any case) WebVTT (.vtt), SRT (.srt), Whisper JSON
(.json), CHAT (.cha), ELAN (.eaf), Praat TextGrid (.TextGrid) or Word (.docx), converted to
bracket text with each line's times.

Commands:
  lines [--count]
      Print the corpus line table as JSON Lines, one object per row with the keys
      file_name, line_number, speaker_name (array; null entries as null), pre_line,
      current_line and next_line (null where there is no such line), then start_ms
      and end_ms (milliseconds) where the line has times.
      --count prints only the number of rows.
  concordance --term T [--multi] [--match equals|starts|ends|anywhere]
              [--docs a,b | --speakers A,B] [--sort K1[,K2[,K3]]] [--times] [-o FILE]
      Write the concordance as CSV (columns Code, Line, Left Context, Token,
      Right Context, Source). --multi is Compound/Multi-word, which searches with
      the Equals shape. A term that does not fit the word mode gets the window's
      help note on stderr and the same switch of word mode. The count and the
      seconds go to stderr.
      --times adds Start and End after Source: the times of the row's line in
      seconds with three decimals, empty where it has none.
      --sort writes the rows sorted by up to three keys, the first deciding first:
      L3, L2, L1 (the third, second, first word left of the match), Node (the
      match, lower-cased), R1, R2, R3 (the words right of it), Code, Source (by
      code point) and Line (by number). Words compare lower-cased by code point;
      a missing word (at a document's edge) comes first; ties keep corpus order.
  wordlist [--freq] [--docs a,b | --speakers A,B] [-o FILE]
      Write the word list as CSV (Word, Frequency), alphabetical or by frequency.
      The totals and the seconds go to stderr.
  fileview --doc NAME [--line N [--context K]] [-o FILE]
      Print lines=N, words=N and speakers=[...] (sorted), each on its own line,
      then the document's text.
      With --line, print instead the lines N-K to N+K of the document (K from
      --context, default 0; cut at its first and last line), one per output line:
      its number (as concordance's Line column counts), a tab and its text
      (trimmed, as the line table holds it).
  speakers [--term T [--multi] [--match equals|starts|ends|anywhere]]
           [--by-document] [--docs a,b] [--speakers A,B | --except-speakers A,B]
           [--speaker-map FILE] [--notes] [-o FILE]
      Without --term, the talk profile: one row per speaker with words in scope,
      columns Speaker, Tokens, Share (% of the words in scope), Turns, MLT (mean
      length of turn in words), Types, TTR, STTR (mean TTR of full 1,000-word
      chunks; empty below 1,000 words) and Documents, most words first.
      With --term (read as concordance reads it), one row per speaker with
      columns Speaker, Hits, Tokens, Per 1,000, Documents with hits, Documents
      and Range (% of the speaker's documents with a hit), most hits first.
      Matches inside tags (and, with --notes, inside notes) are not speech and
      never count.
      --by-document gives one row per document and speaker, documents in load
      order, with a Document column first (with --term: Document, Speaker,
      Hits, Tokens, Per 1,000).
      Speakers are named as the speaker map has them; None is the talk before a
      document's first speaker tag. --docs and the speaker options combine;
      --speakers never includes None, --except-speakers keeps it.
      The number of rows, the totals and the seconds go to stderr.
  check [--speaker-map FILE] [--notes] [-o FILE]
      Check the tags of every document. First table: one row per distinct code,
      columns Code, Lines, Documents, Tokens (counted as if there were no
      speaker map), Flag, Suggestion and Mapped to, most lines first. Flags:
      empty (the code []), annotation (lower-case letters and no capital, or a
      time stamp; suggestion: annotation), variant (another spelling of a code
      with more lines once case and everything but letters and digits are set
      aside; suggestion: the most used spelling), typo (one letter added,
      dropped, changed or swapped from a code used at least five times as
      often; suggestion: that code), similar (the same last name part, of 4 or
      more letters and digits, as another code used at least five times as
      often: JUDGE_ALITO and JUSTICE_ALITO; suggestion: that code). Mapped to is
      what the speaker map's entry for every document makes of the code: a
      speaker, annotation, or "per document" when it has entries for single
      documents only. Then, after an empty record, one row per document:
      Document, Tokens Before First Speaker Tag (the speaker map decides which
      tags name speakers), Unmatched Bracket Lines (lines with a [ or ] outside
      every tag) and their Line Numbers.
  keywords [--docs a,b] [--speakers A,B | --except-speakers A,B]
           [--ref-docs a,b] [--ref-speakers A,B | --ref-except-speakers A,B]
           [--min N] [--speaker-map FILE] [--notes] [-o FILE]
      Write the keywords of the target (the scope of --docs and --speakers or
      --except-speakers) against the reference (the scope of the --ref-* options,
      a part not given meaning all; with no --ref-* option, every token not in the
      target) as CSV: Word, Freq T, Freq R, Per 1,000 T, Per 1,000 R, LL, Log Ratio,
      Sign. A row needs LL >= 3.84 and at least N occurrences (default 3) on the side
      it is key for; positive keywords come first, each sign by LL descending. Scopes
      that overlap are allowed and noted on stderr; a side without tokens is an error.
  dispersion --term T [--multi] [--match equals|starts|ends|anywhere]
             [--by document|speaker] [--docs a,b] [--speakers A,B | --except-speakers A,B]
             [--speaker-map FILE] [--notes] [--plot FILE.svg|FILE.png] [-o FILE]
      Write how the hits of the term (read as by concordance) spread over the
      documents of the scope, or its speakers with --by speaker, as CSV: Document,
      Tokens, Hits, Per 1,000, Positions (or Speaker, Tokens, Hits, Per 1,000), an
      empty record, then Range, DP and DPnorm. --plot also draws the dispersion plot
      (one bar per part with a tick at each hit) as SVG or PNG, by the file's suffix;
      a plot shows at most 1,000 parts, and more end the command before anything
      is written.
  collocates --term T [--multi] [--match equals|starts|ends|anywhere]
             [--span L,R] [--across-turns] [--min N] [--docs a,b]
             [--speakers A,B | --except-speakers A,B] [--speaker-map FILE] [--notes]
             [-o FILE]
      Write the words found near the hits of the term (read as by concordance) as
      CSV: Word, Freq, FreqL, FreqR, Freq in scope, MI, T, LL, logDice, by LL
      descending. The window is L words to the left and R to the right (each 0 to
      10, not both 0; default 5,5) and stops at the first word of another speaker;
      --across-turns lets it run to the document's limits, where words of speakers
      out of scope take their place but are not counted. A row needs at least N
      occurrences in the windows (default 3). A term without hits gives the header
      only and "0 hits" on stderr.
  clusters --n A[-B] [--term W] [--min N] [--docs a,b]
           [--speakers A,B | --except-speakers A,B] [--speaker-map FILE] [--notes]
           [-o FILE]
      Write the runs of A to B consecutive words (2 to 6) within one speaker's turn
      as CSV: Cluster, N, Freq, Range (the documents where it occurs), by Freq
      descending. A line end inside a turn does not break a run. --term keeps the
      clusters holding the word W (one word, compared lower-cased; not a pattern);
      a row needs at least N occurrences (default 2).
  import FILE... [-o OUT] [--tiers NAME[,NAME...]]
      Write each file as the bracket text it loads as (UTF-8, LF line ends, a final
      LF): one file to OUT (default, or -o -: standard output), several files into
      the folder OUT (made if missing), one NAME.txt each, NAME being the document's
      name. A file that cannot be read or converted stops the command with its
      message and exit status 2; the files before it are written.
  project FILE.pmr [--full]
      Print what a project file holds as JSON, keys in stored order. The line table
      is summarised as counts unless --full gives its rows as `lines` prints them.
      A file that is not a valid project gives the reason and exit status 1.

Options for every command (project takes no --paste):
  --paste NAME=FILE   load FILE's text as if pasted under the name NAME
  --tiers NAME[,NAME...]
                      read only these tiers of ELAN and TextGrid files (default:
                      every tier of speech, that is ELAN tiers without a parent
                      and TextGrid interval tiers); a name that the file has no
                      tier of stops loading; other files ignore it
  -o FILE             write the output to FILE, replaced only once every byte of it
                      is written (default, or -o -: standard output); FILE may not
                      be one of the command's input files
  -h, --help          show this help
  --version           show the version

A command takes only the options its entry above shows. Those of the analysis
commands (speakers, check, keywords, dispersion, collocates, clusters) mean:
  --docs a,b                 only these documents (default: all)
  --speakers A,B             only these speakers, by their mapped names
  --except-speakers A,B      every speaker but these (the text before a document's
                             first speaker tag, speaker None, stays in)
  --speaker-map FILE         a CSV file (of at most 64 MB) with the header
                             code,speaker and one record per code: the speaker it stands for, or an empty
                             speaker for an annotation tag (a note, no speaker). A
                             code without an entry stands for itself; aliases
                             resolve in one step. With the header
                             code,speaker,document, an entry with a document
                             holds in that document only, before the code's entry
                             without one. An entry for a code that occurs nowhere,
                             or for a document that is not loaded, is kept, with a
                             warning on stderr.
  --notes                    round-bracket notes such as (Laughter.) are not
                             speech: blanked like tags, they change no speaker
                             and no hit lies in them (check: its token counts).

Every option that takes a value also takes it as --option=value. A name in --docs,
--speakers or --except-speakers that is not loaded (for speakers: not a speaker name
under the speaker map) ends the command with a message and exit status 1 before
anything is computed, as do an unknown option or sort key, an option the command does
not take, an output naming one of the command's input files (the same file by any
name), a speaker map that cannot be read (the message names the line) and a failed
write: an error, or a device that takes only part of the output, such as a full disk
or a closed pipe (an existing output file then stays as it was). CSV numbers have a
full stop and no grouping.
Loading stops at a name that is already loaded, or at a file that cannot be read (or that
its format refuses: the message gives the reason and the line), with the window's message
on stderr and exit status 2.

Examples:
  pelmora-cli lines samples/*.txt
  pelmora-cli concordance --term walk --match starts samples/*.txt
  pelmora-cli wordlist --freq --speakers INT samples/*.txt -o words.csv
  pelmora-cli fileview --doc interview_rosa samples/*.txt
  pelmora-cli fileview --doc interview_rosa --line 12 --context 2 samples/*.txt
  pelmora-cli concordance --term walk --sort R1,L1 samples/*.txt
  pelmora-cli speakers --except-speakers INT --by-document samples/*.txt
  pelmora-cli speakers --term precedent --speaker-map map.csv transcripts/*.txt
  pelmora-cli check --speaker-map map.csv transcripts/*.txt -o check.csv
  pelmora-cli keywords --speakers INT samples/*.txt
  pelmora-cli dispersion --term walk --plot walk.png samples/*.txt -o walk.csv
  pelmora-cli collocates --term walk --match starts --span 3,3 samples/*.txt
  pelmora-cli clusters --n 2-4 --speakers INT samples/*.txt -o clusters.csv
  pelmora-cli import meeting.vtt -o meeting.txt
  pelmora-cli concordance --term budget --times meeting.vtt
  pelmora-cli lines --tiers Anna,Ben session.eaf
  pelmora-cli project my-work.pmr
)";

// Loads every source in argument order; consecutive files form one batch, as in one Add File.
// `tiers` chooses the tiers of every ELAN and TextGrid file.
LineTable::Ptr load(const QStringList& sources, const std::optional<QStringList>& tiers) {
    // Each load step returns a new table built on the previous one. The names list grows with it,
    // so later loads see every name already taken.
    LineTable::Ptr table = LineTable::empty();
    QStringList names;
    QStringList batch;
    // The outcome's table and names are kept even when it stops, so documents loaded before the
    // stop stay in the table. A stop message is noted and turns the result false.
    auto apply = [&](const LoadOutcome& outcome) {
        table = outcome.table;
        names += outcome.loaded_names;
        if (outcome.stop_message) {
            cli_note(*outcome.stop_message);
            return false;
        }
        return true;
    };
    // Every pending file path goes to load_files as one batch. With --tiers, each path in the
    // batch is given the same tier list. An empty batch succeeds without loading.
    auto flush = [&] {
        TierChoices chosen;
        if (tiers)
            for (const QString& path : batch)
                chosen.insert(path, *tiers);
        bool ok = batch.isEmpty() || apply(load_files(table, names, batch, nullptr, nullptr, chosen));
        batch.clear();
        return ok;
    };
    // Consecutive files accumulate, and a --paste flushes them first to keep argument order. For
    // example, a.txt b.txt --paste X=c.txt d.txt loads batch [a, b], then X, then batch [d].
    for (const QString& source : sources) {
        if (source.startsWith(QLatin1String("f:"))) {
            batch.append(source.mid(2));
            continue;
        }
        if (!flush())
            return nullptr;
        // Paste sources carry a two-character prefix like files, which mid(2) drops.
        const QString paste_arg = source.mid(2);
        // The split is at the first '=', so the name cannot hold one but the path can: X=a=b.txt
        // names X and reads a=b.txt.
        const int eq = paste_arg.indexOf(QLatin1Char('='));
        if (eq < 0)
            cli_fail(QStringLiteral("--paste takes NAME=FILE"));
        QByteArray bytes;
        QString error;
        // An unreadable pasted file ends the program with status 2 rather than returning nullptr.
        if (!read_transcript_bytes(paste_arg.mid(eq + 1), &bytes, &error))
            cli_fail(error, 2);
        // The pasted bytes are decoded as UTF-8 and loaded under the given name.
        if (!apply(load_pasted(table, names, paste_arg.left(eq), decode_utf8(bytes))))
            return nullptr;
    }
    // The final flush loads any files after the last paste. A nullptr result tells main that
    // loading stopped.
    if (!flush())
        return nullptr;
    return table;
}

// One entry of the dispatch table: the name matched against the command word, the options it
// accepts, and the function main calls with the loaded table.
struct Command {
    const char* name;
    /** The options it reads besides -o and --paste, separated by spaces; any other is an error. */
    const char* options;
    int (*run)(const CliArgs&, const LineTable::Ptr&); // nullptr: import and project, which load no corpus
};

// import and project are both run from main by name. For the corpus commands, a non-null run also
// grants --tiers in refuse_other_options.
constexpr Command kCommands[] = {
    {"lines", "count", run_lines},
    {"concordance", "term multi match docs speakers sort times", run_concordance},
    {"wordlist", "freq docs speakers", run_wordlist},
    {"fileview", "doc line context", run_fileview},
    {"speakers", "term multi match by-document docs speakers except-speakers speaker-map notes", run_speakers},
    {"check", "speaker-map notes", run_check},
    {"keywords", "min docs speakers except-speakers ref-docs ref-speakers ref-except-speakers speaker-map notes",
     run_keywords},
    {"dispersion", "term multi match by docs speakers except-speakers speaker-map notes plot", run_dispersion},
    {"collocates", "term multi match span across-turns min docs speakers except-speakers speaker-map notes",
     run_collocates},
    {"clusters", "n term min docs speakers except-speakers speaker-map notes", run_clusters},
    {"import", "tiers", nullptr},
    {"project", "full", nullptr},
};

// This is a linear search by exact, case-sensitive name. An unknown name reaches cli_fail, and no
// command is returned after it.
const Command& find_command(const QString& name) {
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name))
            return command;
    cli_fail(QStringLiteral("Unknown command '%1' (see --help)").arg(name));
}

void refuse_other_options(const CliArgs& a, const Command& command) {
    // The space-separated list becomes exact option names, e.g. "speaker-map notes" for check. An
    // option is then accepted only by exact match.
    const QStringList taken = QString::fromLatin1(command.options).split(QLatin1Char(' '));
    for (auto it = a.options.cbegin(); it != a.options.cend(); ++it)
        // -o is every command's; --tiers every one's that reads transcripts.
        if (it.key() != QLatin1String("o") && !(it.key() == QLatin1String("tiers") && command.run) &&
            !taken.contains(it.key()))
            cli_fail(QStringLiteral("The command %1 does not take --%2 (see --help)").arg(a.command, it.key()));
}

// An output written over one of the command's own input files would destroy it: the same file,
// however it is spelt, is refused before anything is read.
void refuse_output_onto_input(const CliArgs& a) {
    // Files are taken from their "f:" sources. For pastes, everything after the first '=' is the
    // file, matching how load splits them. The speaker map is an input too.
    QStringList inputs;
    for (const QString& source : a.sources)
        inputs.append(source.startsWith(QLatin1String("f:")) ? source.mid(2)
                                                             : source.mid(2).section(QLatin1Char('='), 1));
    if (a.has(QStringLiteral("speaker-map")))
        inputs.append(a.value(QStringLiteral("speaker-map")));
    // Both -o and --plot are checked against every input. An empty value or "-" means standard
    // output and is skipped. Whether two spellings name one file is left to same_file.
    for (const QString& option : {QStringLiteral("o"), QStringLiteral("plot")}) {
        const QString output = a.value(option);
        if (output.isEmpty() || output == QLatin1String("-"))
            continue;
        for (const QString& input : inputs)
            if (same_file(output, input))
                cli_fail(
                    QStringLiteral("%1 %2 is one of the command's input files; nothing was written.")
                        .arg(option == QLatin1String("o") ? QStringLiteral("-o") : QStringLiteral("--plot"), output));
    }
}

// Holds the handler that was installed before main put its filter in place, so the filter can pass
// other messages on to it.
QtMessageHandler qt_messages = nullptr;

// Qt warns that XDG_RUNTIME_DIR is unset (as under cron, ssh or su) while it starts the platform
// of a plot drawn without a display: nothing the user can act on, and no part of the output.
void without_runtime_dir_warning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only messages starting with this exact prefix are dropped; every other message goes to the
    // earlier handler unchanged.
    if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        qt_messages(type, context, message);
}

// Drawing a plot needs fonts, which need a QGuiApplication; without a display it draws offscreen.
bool wants_drawing(int argc, char* argv[]) {
    // The raw argv is scanned because the application type must be chosen before Qt is set up, and
    // parsing reads QCoreApplication::arguments. Both --plot FILE and --plot=FILE are recognised.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--plot") == 0 || qstrncmp(argv[i], "--plot=", 7) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    // A closed pipe behind standard output is a failed write to report, not a reason to die unheard.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<QCoreApplication> app;
    // QGuiApplication is built only for a plot, and QCoreApplication otherwise, so the other
    // commands need no display platform.
    if (wants_drawing(argc, argv)) {
        // offscreen is forced only when no platform is chosen and there is neither an X nor a
        // Wayland display. A platform the user set is left alone.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The filter is active only while QGuiApplication starts. The earlier handler is restored
        // right after, so later messages are not filtered.
        qt_messages = qInstallMessageHandler(without_runtime_dir_warning);
        app = std::make_unique<QGuiApplication>(argc, argv);
        qInstallMessageHandler(qt_messages);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Parsing waits until the application exists, since it reads QCoreApplication::arguments.
    const CliArgs a = parse_cli_args(QCoreApplication::arguments(), kUsage);
    // The command, its options and the output-onto-input check are all settled before anything is
    // loaded or read.
    const Command& command = find_command(a.command);
    refuse_other_options(a, command);
    refuse_output_onto_input(a);
    // import is dispatched by name because its run is nullptr. It takes the parsed arguments and
    // no corpus.
    if (a.command == QLatin1String("import"))
        return run_import(a);
    // The only other command without run is project, which must have exactly one source, a file
    // and not a paste.
    if (!command.run) {
        if (a.sources.size() != 1 || !a.sources.first().startsWith(QLatin1String("f:")))
            cli_fail(QStringLiteral("project takes one project file"));
        // The output is committed only on status 0, so a project that fails leaves an existing -o
        // file as it was.
        CliOutput output(a.value(QStringLiteral("o")));
        const int status =
            run_project_command(a.sources.first().mid(2), a.has(QStringLiteral("full")), output.device());
        if (status == 0)
            output.commit();
        return status;
    }
    // Only corpus commands get here. The tier list applies to every file loaded.
    const LineTable::Ptr table = load(a.sources, a.list(QStringLiteral("tiers")));
    // A stop while loading has already been noted on stderr, so only the exit status 2 remains.
    if (!table)
        return 2;
    // The exit status is the command's own.
    return command.run(a, table);
}
