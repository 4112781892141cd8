// pelmora-cli: the window's computations without the window, for scripts and checks.

#include "app/cli_project.h"
#include "concordance/engine.h"
#include "concordance/search_term.h"
#include "corpus/ingestion.h"
#include "corpus/line_table_json.h"
#include "corpus/merge_label.h"
#include "export/csv.h"
#include "wordlist/file_view.h"
#include "wordlist/word_count.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <optional>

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
  project FILE.pmr [--full]
      Print what a project file holds as JSON, keys in stored order. The line table
      is summarised as counts unless --full gives its rows as `lines` prints them.
      A file that is not a valid project gives the reason and exit status 1.

Options for every command:
  --paste NAME=FILE   load FILE's text as if pasted under the name NAME
  -h, --help          show this help

Loading stops at a name that is already loaded, or at a file that cannot be read, with
the window's message on stderr and exit status 2.

Examples:
  pelmora-cli lines samples/*.txt
  pelmora-cli concordance --term walk --match starts samples/*.txt
  pelmora-cli wordlist --freq --speakers INT samples/*.txt -o words.csv
  pelmora-cli fileview --doc interview_rosa samples/*.txt
  pelmora-cli project my-work.pmr
)";

struct Args {
    QString command;
    QStringList sources; // "f:" + path or "p:" + NAME=FILE, in argument order
    QString term, match = QStringLiteral("equals"), output, doc;
    std::optional<QStringList> docs, speakers;
    bool multi = false, count = false, freq = false, full = false;
};

[[noreturn]] void fail(const QString& message, int status = 1) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::exit(status);
}

Args parse(const QStringList& argv) {
    Args a;
    if (argv.size() < 2)
        fail(QString::fromUtf8(kUsage));
    for (int i = 1; i < argv.size(); ++i) {
        const QString& s = argv[i];
        auto value = [&]() -> QString {
            if (i + 1 >= argv.size())
                fail(QStringLiteral("%1 needs a value").arg(s));
            return argv[++i];
        };
        if (s == QLatin1String("-h") || s == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a.command.isEmpty() && !s.startsWith(QLatin1Char('-'))) {
            a.command = s;
        } else if (s == QLatin1String("--paste")) {
            a.sources.append(QStringLiteral("p:") + value());
        } else if (s == QLatin1String("--count")) {
            a.count = true;
        } else if (s == QLatin1String("--term")) {
            a.term = value();
        } else if (s == QLatin1String("--multi")) {
            a.multi = true;
        } else if (s == QLatin1String("--match")) {
            a.match = value();
        } else if (s == QLatin1String("--docs")) {
            a.docs = value().split(QLatin1Char(','));
        } else if (s == QLatin1String("--speakers")) {
            a.speakers = value().split(QLatin1Char(','));
        } else if (s == QLatin1String("-o")) {
            a.output = value();
        } else if (s == QLatin1String("--freq")) {
            a.freq = true;
        } else if (s == QLatin1String("--full")) {
            a.full = true;
        } else if (s == QLatin1String("--doc")) {
            a.doc = value();
        } else if (s.startsWith(QLatin1Char('-')) && s != QLatin1String("-")) {
            fail(QStringLiteral("Unknown option %1 (see --help)").arg(s));
        } else {
            a.sources.append(QStringLiteral("f:") + s);
        }
    }
    if (a.docs && a.speakers)
        fail(QStringLiteral("Give --docs or --speakers, not both."));
    return a;
}

// Loads every source in argument order; consecutive files form one batch, as in one Add File.
LineTable::Ptr load(const QStringList& sources) {
    LineTable::Ptr table = LineTable::empty();
    QStringList names;
    QStringList batch;
    auto apply = [&](const LoadOutcome& outcome) {
        table = outcome.table;
        names += outcome.loaded_names;
        if (outcome.stop_message) {
            std::fprintf(stderr, "%s\n", outcome.stop_message->toLocal8Bit().constData());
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
            fail(QStringLiteral("--paste takes NAME=FILE"));
        QFile file(paste_arg.mid(eq + 1));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Could not read the file %1: %2").arg(file.fileName(), file.errorString()), 2);
        if (!apply(load_pasted(table, names, paste_arg.left(eq), decode_utf8(file.readAll()))))
            return nullptr;
    }
    if (!flush())
        return nullptr;
    return table;
}

class Output {
public:
    explicit Output(const QString& path) {
        if (path.isEmpty()) {
            ok_ = file_.open(stdout, QIODevice::WriteOnly);
        } else {
            file_.setFileName(path);
            ok_ = file_.open(QIODevice::WriteOnly);
        }
        if (!ok_)
            fail(QStringLiteral("Could not write %1: %2").arg(path, file_.errorString()));
    }
    QIODevice* device() { return &file_; }

private:
    QFile file_;
    bool ok_ = false;
};

int run_lines(const Args& a, const LineTable& table) {
    Output output(a.output);
    if (a.count) {
        output.device()->write(QByteArray::number(table.row_count()) + '\n');
        return 0;
    }
    write_json_lines(table, output.device());
    return 0;
}

Scope scope_of(const Args& a) {
    return {a.docs, a.speakers};
}

int run_concordance(const Args& a, const LineTable::Ptr& table) {
    WordMode mode = a.multi ? WordMode::Multi : WordMode::Single;
    MatchMode match = MatchMode::Equals;
    if (a.match == QLatin1String("starts"))
        match = MatchMode::StartsWith;
    else if (a.match == QLatin1String("ends"))
        match = MatchMode::EndsWith;
    else if (a.match == QLatin1String("anywhere"))
        match = MatchMode::Anywhere;
    else if (a.match != QLatin1String("equals"))
        fail(QStringLiteral("--match takes equals, starts, ends or anywhere"));
    const TermCheck check = check_term(a.term, mode);
    if (check.help_message) {
        std::fprintf(stderr, "Help: %s\n", check.help_message->toLocal8Bit().constData());
        mode = check.suggested;
    }
    // Compound/Multi-word turns Equals on, and it stays on after a switch back to Single Word.
    if (a.multi || mode == WordMode::Multi)
        match = MatchMode::Equals;
    const ConcordanceOutcome outcome = pelmora::run_concordance(table, pattern_for(check.token, match), scope_of(a));
    if (outcome.error)
        fail(*outcome.error);
    Output output(a.output);
    write_snapshot(concordance_snapshot(outcome.result), output.device(), {false, false});
    std::fprintf(stderr, "count=%d seconds=%.3f\n", outcome.result->row_count(), outcome.seconds);
    return 0;
}

int run_wordlist(const Args& a, const LineTable& table) {
    QElapsedTimer timer;
    timer.start();
    auto list = std::make_shared<const WordList>(count_words(table, scope_of(a), a.freq));
    const double seconds = timer.nsecsElapsed() / 1e9;
    Output output(a.output);
    write_snapshot(word_list_snapshot(list), output.device(), {true, false});
    std::fprintf(stderr, "distinct=%d total=%lld seconds=%.3f\n", list->distinct(), static_cast<long long>(list->total),
                 seconds);
    return 0;
}

int run_fileview(const Args& a, const LineTable& table) {
    if (table.find_document(a.doc) < 0)
        fail(QStringLiteral("No document named %1 is loaded.").arg(a.doc));
    FileViewFigures f = file_view_figures(table, a.doc);
    std::sort(f.speakers.begin(), f.speakers.end(), code_point_less);
    Output output(a.output);
    QByteArray out = "lines=" + QByteArray::number(f.lines) + "\nwords=" + QByteArray::number(f.words) +
                     "\nspeakers=" + printed_list(f.speakers).toUtf8() + '\n' + f.text.toUtf8() + '\n';
    output.device()->write(out);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const Args a = parse(QCoreApplication::arguments());
    const QStringList commands{QStringLiteral("lines"), QStringLiteral("concordance"), QStringLiteral("wordlist"),
                               QStringLiteral("fileview"), QStringLiteral("project")};
    if (!commands.contains(a.command))
        fail(QStringLiteral("Unknown command '%1' (see --help)").arg(a.command));
    if (a.command == QLatin1String("project")) {
        if (a.sources.size() != 1 || !a.sources.first().startsWith(QLatin1String("f:")))
            fail(QStringLiteral("project takes one project file"));
        return run_project_command(a.sources.first().mid(2), a.full);
    }
    if (a.command == QLatin1String("concordance") && a.term.isNull())
        fail(QStringLiteral("concordance needs --term"));
    if (a.command == QLatin1String("fileview") && a.doc.isNull())
        fail(QStringLiteral("fileview needs --doc"));
    const LineTable::Ptr table = load(a.sources);
    if (!table)
        return 2;
    if (a.command == QLatin1String("lines"))
        return run_lines(a, *table);
    if (a.command == QLatin1String("concordance"))
        return run_concordance(a, table);
    if (a.command == QLatin1String("wordlist"))
        return run_wordlist(a, *table);
    return run_fileview(a, *table);
}
