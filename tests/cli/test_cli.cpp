// pelmora-cli on the fixtures of tests/data, compared byte for byte.

#include "../hostile_files.h"
#include "../small_file_system.h"
#include "cli_support.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Returns the text before the first line end. When there is no '\n', indexOf gives -1 and left(-1)
// gives the whole text, so a one-line stderr without a line end is still compared in full.
QByteArray first_line(const QByteArray& text) {
    return text.left(text.indexOf('\n'));
}

// Lines of hostile.txt as loaded: BOM kept, CR LF / CR / LF split, U+FFFD, white space trimmed.
const QByteArray kBom = "\xEF\xBB\xBF";
const QByteArray kE = "\xC3\xA9";       // é
const QByteArray kBad = "\xEF\xBF\xBD"; // U+FFFD
// The three BOM bytes stay at the very start of the first line, ahead of its speaker bracket, in
// every expected output that shows this line.
const QByteArray kL1 = kBom + "[Speaker 1] h" + kE + "llo";
// A line with nested brackets; the speaker codes the command reads from it are the ones spelt out
// in lines_as_json, not parsed here.
const QByteArray kL3 = "[a [b] c] odd";
const QByteArray kL4 = "bad " + kBad + " byte";
const QByteArray kL5 = "[" + kE + "] [A][B] end";
const QByteArray kP3 = "[a [b] c] odd\\u000dbad " + kBad + " byte"; // pasted text splits at LF only

// A transcript of 3,000 lines by 300 speakers, large enough to overflow a small file system.
QString write_big_transcript(const QString& dir) {
    QByteArray text;
    for (int i = 0; i < 3000; ++i) {
        text += "[S" + QByteArray::number(i % 300) + "] the";
        for (int w = 0; w < 8; ++w)
            text += " w" + QByteArray::number((i * 8 + w) % 5000);
        text += '\n';
    }
    // The file goes into the caller's folder, on the ordinary file system; only outputs are placed
    // on a small one.
    const QString path = QDir(dir).filePath(QStringLiteral("big.txt"));
    QFile file(path);
    // A short write also counts as failure. qFatal stops the whole test run, because no later
    // check means anything without the fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A child whose standard output is the given descriptor (when not -1).
class RedirectedProcess : public QProcess {
public:
    // out is a descriptor that the child inherits; -1 leaves standard output to QProcess's own
    // redirection.
    explicit RedirectedProcess(int out) : out_(out) {}

protected:
    // Qt calls this in the child after fork and after it has wired up its own channels, but before
    // exec. dup2 here therefore replaces the child's standard output only, and the parent's
    // descriptors are untouched.
    void setupChildProcess() override {
        if (out_ >= 0)
            ::dup2(out_, STDOUT_FILENO);
    }

private:
    int out_;
};

// A file that cannot be opened yields a marker instead of an empty array, so a vanished file can
// never compare equal to an empty expected content.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QByteArray quoted(const QByteArray& s) {
    return '"' + s + '"';
}

// Builds one JSON Lines record with its fields in the order the command prints them. speakers, pre
// and next must arrive already JSON-encoded (a quoted string, null, or the body of a list); only
// current is quoted here. Nothing is escaped, so callers pass pre-escaped text, as kP3 is.
QByteArray json_row(const char* name, int line, const QByteArray& speakers, const QByteArray& pre,
                    const QByteArray& current, const QByteArray& next) {
    return "{\"file_name\":\"" + QByteArray(name) + "\",\"line_number\":" + QByteArray::number(line) +
           ",\"speaker_name\":[" + speakers + "],\"pre_line\":" + pre + ",\"current_line\":" + quoted(current) +
           ",\"next_line\":" + next + "}\n";
}

// Records end in CR LF, including the header; a field holding a comma or leading and trailing
// spaces around a comma is wrapped in double quotes.
const QByteArray kCsvHeader = "Code,Line,Left Context,Token,Right Context,Source\r\n";
const QByteArray kYesRows = kCsvHeader + "A,1,[A] ,yes,\", we walked more text, yes\",kwic\r\n"
                                         "A,2,\"[A] yes, we walked more text, \",yes,,kwic\r\n"
                                         "A,4,,yes, [B] yes Walking home,kwic\r\n"
                                         "B,4,yes [B] ,yes, Walking home,kwic\r\n";
// When the search mode does not suit the term, this note is the first line of stderr. The rows are
// unaffected by it.
const QByteArray kToSingle = "Help: For single word token(s), select 'Single Word' button";
const QByteArray kToMulti =
    "Help: For multi word token(s) or token(s) with punctuation(s), select 'Compound/Multi Word' button";

} // namespace

// Each slot starts the real command as a child process through run_cli and checks its exit status,
// standard output and standard error. Each *_data slot supplies the rows for the slot of the same
// name.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    void lines_as_json();
    void row_count_data();
    void row_count();
    void load_refusals_data();
    void load_refusals();
    void hostile_files_data();
    void hostile_files();
    void file_name_not_utf8();
    void concordance_data();
    void concordance();
    void invalid_term_fails();
    void word_list();
    void file_view_data();
    void file_view();
    void usage_errors_data();
    void usage_errors();
    void options_a_command_takes_data();
    void options_a_command_takes();
    void failed_write_keeps_old_file_data();
    void failed_write_keeps_old_file();
    void short_write_keeps_old_file_data();
    void short_write_keeps_old_file();
    void failed_standard_output_data();
    void failed_standard_output();
    void devices_are_written_in_place();
    void output_naming_an_input_data();
    void output_naming_an_input();
    void version();
};

void TestCli::lines_as_json() {
    // The same file through Add File and through the Import Text page.
    const QByteArray expected = json_row("hostile", 1, "\"Speaker 1\"", "null", kL1, "\"\"") +
                                json_row("hostile", 2, "\"Speaker 1\"", quoted(kL1), "", quoted(kL3)) +
                                json_row("hostile", 3, "\"a [b\"", "\"\"", kL3, quoted(kL4)) +
                                json_row("hostile", 4, "\"a [b\"", quoted(kL3), kL4, quoted(kL5)) +
                                json_row("hostile", 5, "\"" + kE + "\",\"A\",\"B\"", quoted(kL4), kL5, "null") +
                                json_row("pasted", 1, "null", "null", kL1, "\"\"") +
                                json_row("pasted", 2, "null", quoted(kL1), "", quoted(kP3)) +
                                json_row("pasted", 3, "\"b\"", "\"\"", kP3, quoted(kL5)) +
                                json_row("pasted", 4, "\"A][B\"", quoted(kP3), kL5, "null");
    const Run run = run_cli({"lines", "hostile.txt", "--paste", "pasted=hostile.txt"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, expected);
}

void TestCli::row_count_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("printed");
    // Expected count of 5 in this row: hostile.txt loads as five lines.
    QTest::newRow("hostile file") << QStringList{"lines", "--count", "hostile.txt"} << QByteArray("5\n");
    QTest::newRow("empty file has no rows") << QStringList{"lines", "--count", "empty.txt"} << QByteArray("0\n");
    // Pasted text always yields at least one row, and a final LF adds an empty last row. So empty
    // text gives 1, and cat.txt, which loads as two lines, gives 3.
    QTest::newRow("empty paste has one row")
        << QStringList{"lines", "--count", "--paste", "p=empty.txt"} << QByteArray("1\n");
    QTest::newRow("final line end adds a pasted row")
        << QStringList{"lines", "--count", "--paste", "p=cat.txt"} << QByteArray("3\n");
    // Expected count of 12 in this row: 5 from kwic.txt, 2 from cat.txt and 5 from hostile.txt,
    // summed across documents.
    QTest::newRow("several files") << QStringList{"lines", "--count", "kwic.txt", "cat.txt", "hostile.txt"}
                                   << QByteArray("12\n");
}

void TestCli::row_count() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, printed);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, printed);
}

void TestCli::load_refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("exact"); // else the message need only be contained
    QTest::newRow("same name twice")
        << QStringList{"lines", "kwic.txt", "kwic.txt"}
        << QByteArray("The file kwic alrady exists in corpus. Please rename it or upload another file\n") << true;
    QTest::newRow("pasted under a loaded name")
        << QStringList{"lines", "cat.txt", "--paste", "cat=kwic.txt"}
        << QByteArray("The file cat alrady exists in corpus. Please rename it or upload another file\n") << true;
    // Only the path is required in the message, since the rest of it carries the system's reason.
    QTest::newRow("missing file") << QStringList{"lines", "kwic.txt", "missing.txt"} << QByteArray("missing.txt")
                                  << false;
}

// A refused load exits with 2, unlike the usage and write failures below, which exit with 1, and
// it prints nothing on standard output.
void TestCli::load_refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QFETCH(bool, exact);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    if (exact)
        QCOMPARE(run.err, message);
    else
        QVERIFY2(run.err.contains(message), run.err.constData());
}

// What Add File refuses the command refuses too, without ever waiting on a FIFO or a device.
void TestCli::hostile_files_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "it is a folder.";
    QTest::newRow("a FIFO") << "fifo"
                            << "it is not a regular file.";
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "it is not a regular file.";
    // The reason reports the file's size and the limit, both rounded to one decimal in GB.
    QTest::newRow("a file over the limit") << "sparse"
                                           << "it is too large (1.1 GB; the limit is 1.0 GB).";
}

// The rejected path sits between two good files, so the check requires that one bad input stops
// the whole load, with nothing printed on standard output.
void TestCli::hostile_files() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = test_helpers::make_hostile_file(dir.path(), kind);
    const Run run = run_cli({"lines", "kwic.txt", path, "cat.txt"});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QStringLiteral("Could not read the file %1: %2\n").arg(path, reason).toUtf8());
}

void TestCli::file_name_not_utf8() {
    // The name goes from the shell to the command as bytes; the document name shows U+FFFD.
    QTemporaryDir dir;
    // Byte 0xFF is never valid in UTF-8. Using POSIX open with the raw bytes keeps Qt's file-name
    // encoding out of creating the file.
    const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xFF.txt";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    // This process keeps Qt's own codec, whose folder listings leave such a name out.
    const auto remove = qScopeGuard([&] { ::unlink(name.constData()); });
    QCOMPARE(::write(fd, "[A] hi\n", 7), ssize_t(7));
    ::close(fd);
    // printf's octal 377 produces the raw byte inside the shell, so the argument reaches the
    // command as bytes instead of passing through QProcess's conversion of a QString. $0 is the
    // command's path and $1 is the folder.
    const Run run = run_program(QStringLiteral("/bin/sh"), {"-c", "exec \"$0\" lines \"$1/$(printf 'caf\\377.txt')\"",
                                                            QStringLiteral(PELMORA_CLI), dir.path()});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // The document name is the file name without .txt, with the invalid byte replaced by U+FFFD.
    QCOMPARE(run.out, json_row("caf\xEF\xBF\xBD", 1, "\"A\"", "null", "[A] hi", "null"));
}

void TestCli::concordance_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("help"); // the first line of stderr when a help note is due
    QTest::addColumn<int>("count");

    // Without --match or --multi the term must equal a whole token.
    QTest::newRow("Equals") << QStringList{"concordance", "--term", "yes", "kwic.txt"} << kYesRows << QByteArray() << 4;
    QTest::newRow("single word in Compound")
        << QStringList{"concordance", "--multi", "--term", "yes", "kwic.txt"} << kYesRows << kToSingle << 4;
    QTest::newRow("Compound term in Single Word")
        << QStringList{"concordance", "--term", "of course", "kwic.txt"} << kCsvHeader << kToMulti << 0;
    // "walk" finds both "walked" and "Walking", so the prefix match ignores case.
    QTest::newRow("Starts with") << QStringList{"concordance", "--term", "walk", "--match", "starts", "kwic.txt"}
                                 << kCsvHeader + "A,1,\"[A] yes, we \",walked,\" more text, yes\",kwic\r\n"
                                                 "B,5,yes [B] yes ,Walking, home,kwic\r\n"
                                 << QByteArray() << 2;
    QTest::newRow("speaker scope") << QStringList{"concordance", "--term", "yes", "--speakers", "B", "kwic.txt"}
                                   << kCsvHeader + "B,4,yes [B] ,yes, Walking home,kwic\r\n"
                                   << QByteArray() << 1;
    // The --name=value spelling and "-o -" must behave exactly like the spaced form written to
    // standard output.
    QTest::newRow("option=value, -o -") << QStringList{"concordance", "--term=yes", "--speakers=B",
                                                       "-o",          "-",          "kwic.txt"}
                                        << kCsvHeader + "B,4,yes [B] ,yes, Walking home,kwic\r\n"
                                        << QByteArray() << 1;
    // The scope is a document with no lines, so the output is a bare CR LF with not even a header.
    // The malformed pattern still ends with exit 0 here, whereas invalid_term_fails shows the same
    // term on kwic.txt ending with exit 1.
    QTest::newRow("document without lines, invalid term")
        << QStringList{"concordance", "--multi", "--term", "(yes", "--docs", "empty", "kwic.txt", "empty.txt"}
        << QByteArray("\r\n") << QByteArray() << 0;
}

void TestCli::concordance() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, help);
    QFETCH(int, count);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, csv);
    if (!help.isEmpty())
        QCOMPARE(first_line(run.err), help);
    else
        QVERIFY2(!run.err.contains("Help:"), run.err.constData());
    // The trailing space keeps "count=4" from being satisfied by a summary such as "count=40".
    QVERIFY2(run.err.contains("count=" + QByteArray::number(count) + ' '), run.err.constData());
}

void TestCli::invalid_term_fails() {
    const Run run = run_cli({"concordance", "--multi", "--term", "(yes", "kwic.txt"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("The search term is not a valid pattern: "), run.err.constData());
}

void TestCli::word_list() {
    // cat.txt reads "[A] The cat saw the dog" and "the END". The code A is dropped and case is
    // folded, leaving the×3 plus cat, saw, dog and end once each: 5 distinct words and 7 in total.
    const QByteArray alphabetical = "Word,Frequency\r\ncat,1\r\ndog,1\r\nend,1\r\nsaw,1\r\nthe,3\r\n";
    Run run = run_cli({"wordlist", "cat.txt"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, alphabetical);
    QVERIFY2(run.err.startsWith("distinct=5 total=7 "), run.err.constData());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.csv"));
    // With -o the table goes only to the file, byte for byte the same as the standard-output
    // version.
    run = run_cli({"wordlist", "cat.txt", "-o", path});
    QCOMPARE(run.out, QByteArray());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), alphabetical);

    // By frequency: the first, the rest in an order that is not promised.
    run = run_cli({"wordlist", "--freq", "cat.txt"});
    QCOMPARE(run.status, 0);
    // Splitting on LF leaves each record's CR in place. The header, five rows and the empty piece
    // after the final line end make 7 parts.
    QList<QByteArray> records = run.out.split('\n');
    QCOMPARE(records.size(), 7);
    QCOMPARE(records.takeFirst(), QByteArray("Word,Frequency\r"));
    QCOMPARE(records.takeFirst(), QByteArray("the,3\r"));
    QCOMPARE(records.takeLast(), QByteArray());
    // The frequency-1 rows are sorted before comparing, so the check does not rely on the order of
    // tied entries.
    std::sort(records.begin(), records.end());
    QCOMPARE(records, (QList<QByteArray>{"cat,1\r", "dog,1\r", "end,1\r", "saw,1\r"}));
}

void TestCli::file_view_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("cat") << QStringList{"fileview", "--doc", "cat", "kwic.txt", "cat.txt"}
                         << QByteArray("lines=2\nwords=8\nspeakers=['A']\n[A] The cat saw the dog\nthe END\n");
    // The speaker codes come in code-point order: capitals, then lower case, then é last.
    QTest::newRow("hostile") << QStringList{"fileview", "--doc", "hostile", "hostile.txt"}
                             << "lines=5\nwords=13\nspeakers=['A', 'B', 'Speaker 1', 'a [b', '" + kE + "']\n" + kL1 +
                                    "\n\n" + kL3 + "\n" + kL4 + "\n" + kL5 + "\n";
    // A document without lines still prints the summary followed by one empty line.
    QTest::newRow("empty") << QStringList{"fileview", "--doc", "empty", "empty.txt"}
                           << QByteArray("lines=0\nwords=0\nspeakers=[]\n\n");
    QTest::newRow("a line with its context, a blank one among them")
        << QStringList{"fileview", "--doc", "kwic", "--line", "3", "--context", "1", "kwic.txt"}
        << QByteArray("2\tmore text, yes\n3\t\n4\tyes [B] yes\n");
    QTest::newRow("context cut at the first line")
        << QStringList{"fileview", "--doc=kwic", "--line=1", "--context=2", "kwic.txt"}
        << QByteArray("1\t[A] yes, we walked\n2\tmore text, yes\n3\t\n");
    QTest::newRow("the last line alone") << QStringList{"fileview", "--doc", "kwic", "--line", "5", "kwic.txt"}
                                         << QByteArray("5\tWalking home\n");
    QTest::newRow("trimmed lines, as the concordance numbers them")
        << QStringList{"fileview", "--doc", "hostile", "--line", "4", "--context", "9", "hostile.txt"}
        << "1\t" + kL1 + "\n2\t\n3\t" + kL3 + "\n4\t" + kL4 + "\n5\t" + kL5 + "\n";
}

void TestCli::file_view() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, printed);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, printed);
}

void TestCli::usage_errors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unknown document") << QStringList{"concordance", "--term", "yes", "--docs", "kwic,nope", "kwic.txt"}
                                      << QByteArray("No document named nope is loaded.");
    QTest::newRow("unknown speaker") << QStringList{"wordlist", "--speakers", "A,Z", "kwic.txt"}
                                     << QByteArray("No speaker code Z occurs in the loaded documents.");
    QTest::newRow("unknown option") << QStringList{"wordlist", "--frequency", "kwic.txt"}
                                    << QByteArray("Unknown option --frequency");
    QTest::newRow("switch given a value")
        << QStringList{"wordlist", "--freq=yes", "kwic.txt"} << QByteArray("--freq takes no value");
    QTest::newRow("value missing") << QStringList{"concordance", "kwic.txt", "--term"}
                                   << QByteArray("--term needs a value");
    QTest::newRow("an option the command does not take")
        << QStringList{"wordlist", "--term", "walk", "kwic.txt"}
        << QByteArray("The command wordlist does not take --term (see --help)\n");
    QTest::newRow("a switch the command does not take")
        << QStringList{"concordance", "--term", "yes", "--freq", "kwic.txt"}
        << QByteArray("The command concordance does not take --freq (see --help)\n");
    // The allowed range comes from the document: kwic.txt has 5 lines.
    QTest::newRow("a line past the end") << QStringList{"fileview", "--doc", "kwic", "--line", "6", "kwic.txt"}
                                         << QByteArray("--line takes a whole number from 1 to 5\n");
    QTest::newRow("context without a line") << QStringList{"fileview", "--doc", "kwic", "--context", "1", "kwic.txt"}
                                            << QByteArray("--context goes with --line\n");
    // An empty document gets its own message instead of a range running from 1 to 0.
    QTest::newRow("a line of a document without lines")
        << QStringList{"fileview", "--doc", "empty", "--line", "1", "empty.txt"}
        << QByteArray("The document empty has no lines.\n");
}

void TestCli::usage_errors() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith(message), run.err.constData());
}

// What the help shows for each command is what it takes: every option of every other command is
// refused with the command's name, every option of its own entry is read.
void TestCli::options_a_command_takes_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("takes_value");
    QTest::addColumn<bool>("taken");
    // The CLI is run while the data is being built, so the rows follow whatever --help currently
    // prints.
    const QString help = QString::fromUtf8(run_cli({"--help"}).out);
    // Keeps the text after the "Commands:" heading, up to the first blank line.
    const QString commands = help.section(QStringLiteral("\nCommands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    // An entry starts with two spaces and its name; its synopsis runs on until its description,
    // which is indented by six.
    QMap<QString, QString> synopses;
    QString current;
    // A line with seven leading spaces continues the current synopsis. Any other line, including a
    // description indented by exactly six, ends that entry, so description text never enters a
    // synopsis.
    for (const QString& line : commands.split(QLatin1Char('\n'))) {
        static const QRegularExpression entry(QStringLiteral("^  ([a-z]+)(.*)$"));
        if (const auto m = entry.match(line); m.hasMatch()) {
            current = m.captured(1);
            synopses[current] = m.captured(2);
        } else if (!current.isEmpty() && line.startsWith(QLatin1String("       "))) {
            synopses[current] += line;
        } else {
            current.clear();
        }
    }
    // If the help layout changed and nothing parsed, the data would be empty and the test would
    // pass vacuously; this guard fails it instead.
    QVERIFY(synopses.size() > 10);
    // An option is "-" or "--" plus a name that follows no word character or hyphen. Group 2 marks
    // a value: a space and then a character other than space, bar, bracket or hyphen. In "--term
    // TERM" group 2 matches " T"; in "[--freq]" or "--freq | ..." it does not.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)( [^ |\\[\\]-])?"));
    QMap<QString, bool> all; // every option, and whether it takes a value
    QMap<QString, QStringList> own;
    for (auto it = synopses.cbegin(); it != synopses.cend(); ++it)
        for (auto m = option.globalMatch(it.value()); m.hasNext();) {
            const auto found = m.next();
            // An option listed under several commands keeps the value flag from the last synopsis
            // it is found in.
            all[found.captured(1)] = found.capturedStart(2) >= 0;
            own[it.key()].append(found.captured(1));
        }
    // Both options belong to every command, or every command reading transcripts, so no command
    // can be expected to refuse them.
    all.remove(QStringLiteral("-o"));      // every command's
    all.remove(QStringLiteral("--tiers")); // every command's that reads transcripts
    QVERIFY(all.size() > 20);
    // Every command is crossed with every option, so each command is tested against options of its
    // own as well as others'.
    for (auto command = synopses.cbegin(); command != synopses.cend(); ++command)
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            QTest::addRow("%s %s", qPrintable(command.key()), qPrintable(it.key()))
                << command.key() << it.key() << it.value() << own[command.key()].contains(it.key());
}

void TestCli::options_a_command_takes() {
    QFETCH(QString, command);
    QFETCH(QString, option);
    QFETCH(bool, takes_value);
    QFETCH(bool, taken);
    QStringList arguments{command, option};
    // A value of "1" is given only where the help shows a placeholder, so options that take no
    // value are not refused for having one.
    if (takes_value)
        arguments << QStringLiteral("1");
    const Run run = run_cli(arguments << QStringLiteral("kwic.txt"));
    // Only checks that the option itself is accepted; the run may still fail for other reasons,
    // such as "1" being a poor value for that option.
    if (taken) {
        QVERIFY2(!run.err.contains("does not take") && !run.err.contains("Unknown option"), run.err.constData());
        return;
    }
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("The command %1 does not take %2 (see --help)\n").arg(command, option));
}

void TestCli::failed_write_keeps_old_file_data() {
    QTest::addColumn<bool>("read_only_folder");
    QTest::addColumn<int>("file_size_limit"); // bytes a file may grow to; 0: no limit
    QTest::newRow("read-only folder") << true << 0;
    // A 40-byte limit lets the write begin and then fail partway through the output.
    QTest::newRow("disk full mid-record") << false << 40;
}

void TestCli::failed_write_keeps_old_file() {
    QFETCH(bool, read_only_folder);
    QFETCH(int, file_size_limit);
    // Permission bits do not stop root, so the read-only case could never fail to write.
    if (read_only_folder && ::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.csv"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("yesterday\n") > 0);
    old.close();
    if (read_only_folder)
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A limit of 0 becomes RLIM_INFINITY, which makes LimitedProcess skip setrlimit altogether.
    const Run run = run_cli({"wordlist", "kwic.txt", "cat.txt", "hostile.txt", "-o", path},
                            file_size_limit ? rlim_t(file_size_limit) : RLIM_INFINITY);
    // Write permission is restored before any check, so an early return from a failed QCOMPARE
    // still lets QTemporaryDir delete the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith("Could not write " + path.toUtf8()), run.err.constData());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("yesterday\n"));
    // The folder must hold only the original file: no half-written or temporary file is left
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("words.csv")});
}

// A file system that takes part of a write and then reports it full, behind every kind of output:
// the command fails with the system's reason and the old file stays whole, with nothing beside it.
void TestCli::short_write_keeps_old_file_data() {
    // BIG and OUT are placeholders, replaced by anchored patterns so that only whole arguments are
    // swapped.
    QTest::addColumn<QStringList>("arguments"); // BIG: the transcript; OUT: the output
    QTest::addColumn<QString>("name");
    QTest::newRow("concordance") << QStringList{"concordance", "--term", "the", "BIG", "-o", "OUT"} << "out.csv";
    QTest::newRow("wordlist") << QStringList{"wordlist", "BIG", "-o", "OUT"} << "out.csv";
    QTest::newRow("lines") << QStringList{"lines", "BIG", "-o", "OUT"} << "out.jsonl";
    QTest::newRow("fileview") << QStringList{"fileview", "--doc", "big", "BIG", "-o", "OUT"} << "out.txt";
    QTest::newRow("speakers") << QStringList{"speakers", "BIG", "-o", "OUT"} << "out.csv";
    QTest::newRow("clusters") << QStringList{"clusters", "--n", "2", "--min", "1", "BIG", "-o", "OUT"} << "out.csv";
    // The table goes to /dev/null and only the plot reaches the small file system. The two
    // dispersion rows differ only in the output name.
    QTest::newRow("dispersion plot, PNG")
        << QStringList{"dispersion", "--term", "the", "--by", "speaker", "BIG", "-o", "/dev/null", "--plot", "OUT"}
        << "out.png";
    QTest::newRow("dispersion plot, SVG")
        << QStringList{"dispersion", "--term", "the", "--by", "speaker", "BIG", "-o", "/dev/null", "--plot", "OUT"}
        << "out.svg";
}

void TestCli::short_write_keeps_old_file() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString big = write_big_transcript(dir.path());
    // The check is skipped where no such file system can be provided, and why_not() gives the
    // reason.
    const test_helpers::SmallFileSystem fs(8192);
    if (!fs.why_not().isEmpty())
        QSKIP(qPrintable(fs.why_not()));
    const QString out = fs.path(name);
    QFile old(out);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("yesterday\n") > 0);
    old.close();
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^BIG$")), big);
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), out);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 1);
    // "contains" allows other text around the message, but the system's reason must follow the
    // path exactly.
    QVERIFY2(run.err.contains("Could not write " + out.toUtf8() + ": No space left on device\n"), run.err.constData());
    QCOMPARE(read_all(out), QByteArray("yesterday\n"));
    QCOMPARE(fs.files(), QStringList{name});
}

void TestCli::failed_standard_output_data() {
    QTest::addColumn<bool>("closed_pipe"); // else /dev/full
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("a pipe closed early") << true << QByteArray("Broken pipe");
    QTest::newRow("a full device") << false << QByteArray("No space left on device");
}

void TestCli::failed_standard_output() {
    QFETCH(bool, closed_pipe);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    // Standard output is a pipe whose reader has gone, or /dev/full.
    int pipe_ends[2];
    // The read end is closed at once, so any write to the write end fails with a broken pipe. The
    // guard closes the write end in this process when the slot returns.
    QCOMPARE(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    const auto close_pipe = qScopeGuard([&] { ::close(pipe_ends[1]); });
    // -1 skips dup2, so for /dev/full the QProcess redirection below stays in effect.
    RedirectedProcess process(closed_pipe ? pipe_ends[1] : -1);
    if (!closed_pipe)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(PELMORA_CLI), {"lines", write_big_transcript(dir.path()), "-o", "-"});
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 1 is required, so the command must report the failure instead of
    // being killed by SIGPIPE.
    QCOMPARE(process.exitCode(), 1);
    // Standard error is still QProcess's own channel, so the reason can be read here even though
    // standard output went elsewhere.
    QCOMPARE(process.readAllStandardError(), "Could not write to standard output: " + reason + '\n');
}

void TestCli::devices_are_written_in_place() {
    // A device cannot be replaced by a file: /dev/null stays a device, /dev/full reports failure.
    Run run = run_cli({"wordlist", "kwic.txt", "-o", "/dev/null"});
    QCOMPARE(run.status, 0);
    // /dev/null is still not a regular file afterwards, so the output was written into the device
    // and not replaced by a new file.
    QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());
    run = run_cli({"wordlist", "kwic.txt", "-o", "/dev/full"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith("Could not write /dev/full"), run.err.constData());
}

// The same file by any name: the spelling given, a ./ in the path, a link.
void TestCli::output_naming_an_input_data() {
    QTest::addColumn<QStringList>("arguments"); // {in}: a transcript, {map}: a speaker map, {dir}: their folder
    QTest::addColumn<QString>("output");
    // Each row names an input by a different path; the command must see through the spelling to
    // the same file.
    QTest::newRow("-o the transcript") << QStringList{"wordlist", "{in}", "-o", "{in}"} << "{in}";
    QTest::newRow("-o the transcript, spelt with ./")
        << QStringList{"lines", "{in}", "-o", "{dir}/./in.txt"} << "{dir}/./in.txt";
    QTest::newRow("-o a link to a pasted file")
        << QStringList{"lines", "--paste", "p={in}", "-o", "{dir}/link.txt"} << "{dir}/link.txt";
    QTest::newRow("--plot a link to the transcript")
        << QStringList{"dispersion", "--term", "walk", "{in}", "--plot", "{dir}/plot.svg"} << "{dir}/plot.svg";
    QTest::newRow("-o the speaker map") << QStringList{"check", "{in}", "--speaker-map", "{map}", "-o", "{map}"}
                                        << "{map}";
}

void TestCli::output_naming_an_input() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    const QString map = dir.filePath(QStringLiteral("map.csv"));
    QVERIFY(QFile::copy(QStringLiteral(PELMORA_TEST_DATA "/kwic.txt"), in));
    QVERIFY(QFile::copy(QStringLiteral(PELMORA_TEST_DATA "/speakers_map.csv"), map));
    // Both links point at in.txt, so link.txt and plot.svg are further names for the transcript.
    QVERIFY(QFile::link(in, dir.filePath(QStringLiteral("link.txt"))));
    QVERIFY(QFile::link(in, dir.filePath(QStringLiteral("plot.svg"))));
    // {dir} is replaced first; the paths put in for it contain no braces, so the later
    // replacements cannot match inside them.
    auto fill = [&](QString s) {
        return s.replace(QLatin1String("{dir}"), dir.path())
            .replace(QLatin1String("{in}"), in)
            .replace(QLatin1String("{map}"), map);
    };
    for (QString& argument : arguments)
        argument = fill(argument);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    // The message names the output as it was spelt on the command line, with "./" or the link's
    // name kept.
    QVERIFY2(run.err.endsWith(fill(output).toUtf8() + " is one of the command's input files; nothing was written.\n"),
             run.err.constData());
    // Both inputs must be byte for byte the same as the fixtures they were copied from, so nothing
    // was truncated or overwritten.
    QCOMPARE(read_all(in), read_all(QStringLiteral(PELMORA_TEST_DATA "/kwic.txt")));
    QCOMPARE(read_all(map), read_all(QStringLiteral(PELMORA_TEST_DATA "/speakers_map.csv")));
}

void TestCli::version() {
    const Run run = run_cli({"--version"});
    QCOMPARE(run.status, 0);
    // PELMORA_VERSION is a string literal pasted into the expected text at compile time.
    QCOMPARE(run.out, QByteArray("pelmora-cli " PELMORA_VERSION "\n"));
}

// Provides main() with a QCoreApplication and no GUI, then runs every slot of TestCli.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
