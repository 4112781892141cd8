// pelmora-cli: the window's computations without the window, for scripts and checks.

#include "app/cli_commands.h"
#include "app/cli_output.h"
#include "app/cli_project.h"
#include "corpus/ingestion.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <memory>

using namespace pelmora;

namespace {

// Usage text handed to parse_cli_args. It prints the text on standard output for -h or --help.
// When no argument follows the program name, it prints the text on stderr and exits with status 1.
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
  fileview --doc NAME
      Print lines=N, words=N and speakers=[...] (sorted), each on its own line,
      then the document's text.
  speakers [--term T [--multi] [--match equals|starts|ends|anywhere]]
           [--by-document] [--docs a,b] [--speakers A,B | --except-speakers A,B]
           [--speaker-map FILE] [-o FILE]
      Without --term, the talk profile: one row per speaker with words in scope,
      columns Speaker, Tokens, Share (% of the words in scope), Turns, MLT (mean
      length of turn in words), Types, TTR, STTR (mean TTR of full 1,000-word
      chunks; empty below 1,000 words) and Documents, most words first.
      With --term (read as concordance reads it), one row per speaker with
      columns Speaker, Hits, Tokens, Per 1,000, Documents with hits, Documents
      and Range (% of the speaker's documents with a hit), most hits first.
      Matches inside tags are not speech and never count.
      --by-document gives one row per document and speaker, documents in load
      order, with a Document column first (with --term: Document, Speaker,
      Hits, Tokens, Per 1,000).
      Speakers are named as the speaker map has them; None is the talk before a
      document's first speaker tag. --docs and the speaker options combine;
      --speakers never includes None, --except-speakers keeps it.
      The number of rows, the totals and the seconds go to stderr.
  check [--speaker-map FILE] [-o FILE]
      Check the tags of every document. First table: one row per distinct code,
      columns Code, Lines, Documents, Tokens (counted as if there were no
      speaker map), Flag and Suggestion, most lines first. Flags: empty (the
      code []), annotation (lower-case letters and no capital, or a time stamp;
      suggestion: annotation), variant (another spelling of a code with more
      lines once case and everything but letters and digits are set aside;
      suggestion: the most used spelling), typo (one letter added, dropped,
      changed or swapped from a code used at least five times as often;
      suggestion: that code). Then, after an empty record, one row per
      document: Document, Tokens Before First Speaker Tag (the speaker map
      decides which tags name speakers), Unmatched Bracket Lines (lines with a
      [ or ] outside every tag) and their Line Numbers.
  keywords [--docs a,b] [--speakers A,B | --except-speakers A,B]
           [--ref-docs a,b] [--ref-speakers A,B | --ref-except-speakers A,B]
           [--min N] [--speaker-map FILE] [-o FILE]
      Write the keywords of the target (the scope of --docs and --speakers or
      --except-speakers) against the reference (the scope of the --ref-* options,
      a part not given meaning all; with no --ref-* option, every token not in the
      target) as CSV: Word, Freq T, Freq R, Per 1,000 T, Per 1,000 R, LL, Log Ratio,
      Sign. A row needs LL >= 3.84 and at least N occurrences (default 3) on the side
      it is key for; positive keywords come first, each sign by LL descending. Scopes
      that overlap are allowed and noted on stderr; a side without tokens is an error.
  dispersion --term T [--multi] [--match equals|starts|ends|anywhere]
             [--by document|speaker] [--docs a,b] [--speakers A,B | --except-speakers A,B]
             [--speaker-map FILE] [--plot FILE.svg|FILE.png] [-o FILE]
      Write how the hits of the term (read as by concordance) spread over the
      documents of the scope, or its speakers with --by speaker, as CSV: Document,
      Tokens, Hits, Per 1,000, Positions (or Speaker, Tokens, Hits, Per 1,000), an
      empty record, then Range, DP and DPnorm. --plot also draws the dispersion plot
      (one bar per part with a tick at each hit) as SVG or PNG, by the file's suffix.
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

Options for every command:
  --paste NAME=FILE   load FILE's text as if pasted under the name NAME
  --tiers NAME[,NAME...]
                      read only these tiers of ELAN and TextGrid files (default:
                      every tier of speech, that is ELAN tiers without a parent
                      and TextGrid interval tiers); a name that the file has no
                      tier of stops loading; other files ignore it
  -o FILE             write the output to FILE, replaced only once it is complete
                      (default, or -o -: standard output)
  -h, --help          show this help
  --version           show the version

Options of the analysis commands (speakers, check, keywords, dispersion, collocates,
clusters):
  --docs a,b                 only these documents (default: all)
  --speakers A,B             only these speakers, by their mapped names
  --except-speakers A,B      every speaker but these (the text before a document's
                             first speaker tag, speaker None, stays in)
  --speaker-map FILE         a CSV file with the header code,speaker and one record
                             per code: the speaker it stands for, or an empty
                             speaker for an annotation tag (a note, no speaker). A
                             code without an entry stands for itself; aliases
                             resolve in one step. An entry for a code that occurs
                             nowhere is kept, with a warning on stderr.

Every option that takes a value also takes it as --option=value. A name in --docs,
--speakers or --except-speakers that is not loaded (for speakers: not a speaker name
under the speaker map) ends the command with a message and exit status 1 before
anything is computed, as do an unknown option or sort key, a speaker map that cannot
be read (the message names the line) and a failed write (an existing output file then
stays as it was). CSV numbers have a full stop and no grouping.
Loading stops at a name that is already loaded, or at a file that cannot be read (or that
its format refuses: the message gives the reason and the line), with the window's message
on stderr and exit status 2.

Examples:
  pelmora-cli lines samples/*.txt
  pelmora-cli concordance --term walk --match starts samples/*.txt
  pelmora-cli wordlist --freq --speakers INT samples/*.txt -o words.csv
  pelmora-cli fileview --doc interview_rosa samples/*.txt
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
    // The table starts empty and is replaced by each load's outcome, so every load builds on all
    // earlier ones and documents appear in argument order.
    LineTable::Ptr table = LineTable::empty();
    // Collects the name of every document loaded so far and goes into each later load_files or
    // load_pasted call, so each load sees all the names before it.
    QStringList names;
    // Holds the paths of consecutive file sources, with their "f:" stripped, until a paste or the
    // end of the list flushes them as one load_files call.
    QStringList batch;
    // Keeps the outcome's table and names even when it carries a stop message. It then prints that
    // message and returns false, which makes load return nullptr and main exit with status 2.
    auto apply = [&](const LoadOutcome& outcome) {
        table = outcome.table;
        names += outcome.loaded_names;
        if (outcome.stop_message) {
            cli_note(*outcome.stop_message);
            return false;
        }
        return true;
    };
    // With --tiers, every path of the batch is mapped to the same tier list; without it the map
    // stays empty. Pasted text never gets a tier choice.
    auto flush = [&] {
        TierChoices chosen;
        if (tiers)
            for (const QString& path : batch)
                chosen.insert(path, *tiers);
        // An empty batch counts as success without calling load_files, as at the start or when a
        // paste directly follows another paste.
        bool ok = batch.isEmpty() || apply(load_files(table, names, batch, nullptr, nullptr, chosen));
        // Cleared whether or not the load stopped, so the next flush starts a fresh batch.
        batch.clear();
        return ok;
    };
    // Example: sources f:a.vtt, f:b.srt, p:notes=n.txt, f:c.txt load as the batch {a.vtt, b.srt},
    // then the paste, then the batch {c.txt}.
    for (const QString& source : sources) {
        // parse_cli_args prefixes every source with "f:" or "p:", so any entry not starting with
        // "f:" is a paste.
        if (source.startsWith(QLatin1String("f:"))) {
            batch.append(source.mid(2));
            continue;
        }
        // The files gathered before the paste are loaded first, so the pasted document lands after
        // them in the table.
        if (!flush())
            return nullptr;
        // Splits at the first '=': "p:notes=n.txt" gives "notes=n.txt", eq 5, the name "notes" and
        // the file "n.txt". Any later '=' stays part of the file path.
        const QString paste_arg = source.mid(2);
        const int eq = paste_arg.indexOf(QLatin1Char('='));
        // A paste without '=' is an argument error and ends with status 1, unlike loading errors,
        // which end with 2.
        if (eq < 0)
            cli_fail(QStringLiteral("--paste takes NAME=FILE"));
        QByteArray bytes;
        QString error;
        // A paste file that cannot be read ends the program at once with read_transcript_bytes'
        // message and status 2.
        if (!read_transcript_bytes(paste_arg.mid(eq + 1), &bytes, &error))
            cli_fail(error, 2);
        // The bytes are decoded as UTF-8 and loaded under the given name, as text pasted on the
        // Import Text page.
        if (!apply(load_pasted(table, names, paste_arg.left(eq), decode_utf8(bytes))))
            return nullptr;
    }
    // Loads the files after the last paste, or every file when there was no paste.
    if (!flush())
        return nullptr;
    // Non-null only when every load finished without a stop message.
    return table;
}

// A command name paired with the function that runs it on the parsed arguments and the loaded
// table; the function's return value becomes the exit status.
struct Command {
    const char* name;
    int (*run)(const CliArgs&, const LineTable::Ptr&);
};

// Searched in order by main. project and import are not listed because main dispatches them before
// any transcript is loaded.
constexpr Command kCommands[] = {
    {"lines", run_lines},       {"concordance", run_concordance}, {"wordlist", run_wordlist},
    {"fileview", run_fileview}, {"speakers", run_speakers},       {"check", run_check},
    {"keywords", run_keywords}, {"dispersion", run_dispersion},   {"collocates", run_collocates},
    {"clusters", run_clusters},
};

// Drawing a plot needs fonts, which need a QGuiApplication; without a display it draws offscreen.
bool wants_drawing(int argc, char* argv[]) {
    // Scans the raw argv before any application object exists, because QGuiApplication or
    // QCoreApplication has to be chosen before construction. "--plot FILE" matches exactly and
    // "--plot=FILE" matches by its first seven characters.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--plot") == 0 || qstrncmp(argv[i], "--plot=", 7) == 0)
            return true;
    return false;
}

} // namespace

// Creates the application object first, because QCoreApplication::arguments reads the command line
// only through it. main then parses the arguments, dispatches project and import, and otherwise
// loads the transcripts before running the matching command.
int main(int argc, char* argv[]) {
    std::unique_ptr<QCoreApplication> app;
    if (wants_drawing(argc, argv)) {
        // The offscreen platform is set only when QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY are
        // all unset or empty. A platform the user chose, or an available display, is used as it
        // is. The variable must be set before QGuiApplication is constructed, since it picks its
        // platform then.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // parse_cli_args exits on its own for help, version and option errors, so past this point the
    // options are known ones with their values.
    const CliArgs a = parse_cli_args(QCoreApplication::arguments(), kUsage);
    // project reads its file directly and loads no transcripts. Exactly one file source is
    // required, so a --paste or a second file is refused with status 1.
    if (a.command == QLatin1String("project")) {
        if (a.sources.size() != 1 || !a.sources.first().startsWith(QLatin1String("f:")))
            cli_fail(QStringLiteral("project takes one project file"));
        // Only status 0 commits the output, so a refused project does not replace the -o file.
        CliOutput output(a.value(QStringLiteral("o")));
        const int status =
            run_project_command(a.sources.first().mid(2), a.has(QStringLiteral("full")), output.device());
        if (status == 0)
            output.commit();
        return status;
    }
    // Handled before load runs, with only the parsed arguments; import reads and writes its files
    // itself.
    if (a.command == QLatin1String("import"))
        return run_import(a);
    // Loading happens only after a name matched, so an unknown command fails without reading any
    // file.
    for (const Command& command : kCommands) {
        if (a.command != QLatin1String(command.name))
            continue;
        // a.list gives nullopt when --tiers was not given, which leaves every batch's tier map
        // empty.
        const LineTable::Ptr table = load(a.sources, a.list(QStringLiteral("tiers")));
        // load has already printed the stop message on stderr; status 2 marks a loading error.
        if (!table)
            return 2;
        return command.run(a, table);
    }
    // cli_fail does not return, so main needs no return after it. A command line made only of
    // options, with an empty command name, also ends here.
    cli_fail(QStringLiteral("Unknown command '%1' (see --help)").arg(a.command));
}
