// The command lines of pelmora and pelmora-cli: what --help lists is what the manual pages
// document, and pelmora answers its own options before any window opens.

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Outcome of one child process: finished stays false when it ran past the time limit or crashed,
// and then status stays -1 and out and err stay empty.
struct Run {
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A window that opened by mistake would never end on its own: give up after a while.
Run run_program(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    Run run;
    // waitForFinished returns false after 30 seconds, and a crash gives a non-normal exit status,
    // so the exit code and streams are read only after a normal exit.
    run.finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        // Waits for the killed child to end before the QProcess goes out of scope.
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// An unreadable or missing file gives an empty string, which the caller treats as failure.
QString read_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The page's text with the roff escapes it uses for dashes and fonts taken out.
QString plain_roff(const QString& roff) {
    QString text = roff;
    // Removes the font escapes \fB, \fI, \fR and \fP, so that a bold "\fB\-\-help\fR" leaves only
    // the dashes and name.
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    // The page writes each dash as "\-", so "\-\-version" turns into "--version" here.
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    text.remove(QLatin1String("\\&"));
    return text;
}

// Every -x and --name, but not the dash inside a word ("Multi-word", "pelmora-cli", "2-4")
// nor a family of options ("--ref-*").
QStringList option_names(const QString& text) {
    // A name is one or two dashes, then a lowercase letter, ending on a letter or digit. For
    // "--ref-*", every shorter cut is followed by a dash or a word character, so nothing matches;
    // in "pelmora-cli" the lookbehind rejects "-cli".
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z](?:[a-z0-9-]*[a-z0-9])?(?![\\w*-])"));
    QStringList names;
    for (auto it = option.globalMatch(text); it.hasNext();)
        names.append(it.next().captured());
    // Duplicates are removed and the list is sorted, so the help and the page compare with ==
    // whatever the order of mention.
    names.removeDuplicates();
    names.sort();
    return names;
}

// Names of the first list absent from the second, joined by blanks for a failure message.
QString missing_from(const QStringList& names, const QStringList& others) {
    QStringList out;
    for (const QString& name : names)
        if (!others.contains(name))
            out.append(name);
    return out.join(QLatin1Char(' '));
}

// The commands of the help: the lines indented by two spaces under "Commands:".
QStringList help_commands(const QString& help) {
    QStringList names;
    // Keeps only the text after the first "Commands:" line, up to the next blank line; without
    // that heading the block is empty.
    const QString block = help.section(QStringLiteral("\nCommands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    // Exactly two spaces, then a lowercase word, so lines indented deeper do not count.
    static const QRegularExpression command(QStringLiteral("^  ([a-z]+)\\b"), QRegularExpression::MultilineOption);
    for (auto it = command.globalMatch(block); it.hasNext();)
        names.append(it.next().captured(1));
    names.sort();
    return names;
}

// The commands of the page: the tags of the COMMANDS section.
QStringList page_commands(const QString& page) {
    QStringList names;
    // The text from ".SH COMMANDS" up to the next ".SH" heading.
    const QString section = page.section(QStringLiteral("\n.SH COMMANDS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    // A tagged paragraph whose tag line is ".B name"; this needs the raw roff, not the plain text.
    static const QRegularExpression tag(QStringLiteral("^\\.TP\\n\\.B ([a-z]+)\\b"),
                                        QRegularExpression::MultilineOption);
    for (auto it = tag.globalMatch(section); it.hasNext();)
        names.append(it.next().captured(1));
    names.sort();
    return names;
}

} // namespace

class TestProgramOptions : public QObject {
    Q_OBJECT

private slots:
    void help_matches_manual_page_data();
    void help_matches_manual_page();
    void window_command_line_data();
    void window_command_line();
};

void TestProgramOptions::help_matches_manual_page_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("page");
    // PELMORA_CLI, PELMORA_WINDOW and PELMORA_MAN_DIR are macros that the build must define.
    QTest::newRow("pelmora-cli") << QStringLiteral(PELMORA_CLI) << QStringLiteral(PELMORA_MAN_DIR "/pelmora-cli.1");
    QTest::newRow("pelmora") << QStringLiteral(PELMORA_WINDOW) << QStringLiteral(PELMORA_MAN_DIR "/pelmora.1");
}

void TestProgramOptions::help_matches_manual_page() {
    QFETCH(QString, program);
    QFETCH(QString, page);
    const Run run = run_program(program, {QStringLiteral("--help")});
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    const QString help = QString::fromUtf8(run.out);
    const QString roff = read_text(page);
    QVERIFY2(!roff.isEmpty(), qPrintable(page));
    const QString text = plain_roff(roff);

    const QStringList in_help = option_names(help);
    // Both must be present, so an empty or broken help cannot pass by matching a page that also
    // yields nothing.
    QVERIFY(in_help.contains(QStringLiteral("--help")) && in_help.contains(QStringLiteral("--version")));
    const QStringList in_page = option_names(text);
    QVERIFY2(in_page == in_help, qPrintable(QStringLiteral("only in --help: %1; only in the page: %2")
                                                .arg(missing_from(in_help, in_page), missing_from(in_page, in_help))));
    if (help.contains(QStringLiteral("\nCommands:\n"))) {
        const QStringList commands = help_commands(help);
        // More than five commands guards against a block cut short by a stray blank line.
        QVERIFY(commands.size() > 5);
        QCOMPARE(page_commands(roff), commands);
    }
}

void TestProgramOptions::window_command_line_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    // An empty expected err matches any error stream, since every byte array contains the empty
    // one.
    QTest::addColumn<QByteArray>("err"); // a line the error stream holds
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("pelmora " PELMORA_VERSION "\n")
                             << QByteArray();
    // Qt's own "-platform offscreen" must not stop --version from being answered.
    QTest::newRow("version after an option of Qt") << QStringList{"-platform", "offscreen", "--version"} << 0
                                                   << QByteArray("pelmora " PELMORA_VERSION "\n") << QByteArray();
    QTest::newRow("unknown option") << QStringList{"-platform", "offscreen", "--bogus", "p.pmr"} << 1 << QByteArray()
                                    << QByteArray("Unknown option --bogus (see --help)\n");
    QTest::newRow("two files") << QStringList{"-platform", "offscreen", "a.pmr", "b.pmr"} << 1 << QByteArray()
                               << QByteArray("Pelmora opens one project file at a time (see --help)\n");
}

void TestProgramOptions::window_command_line() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const Run run = run_program(QStringLiteral(PELMORA_WINDOW), arguments);
    // A run that did not finish means the program waited, as a window would, until it was killed.
    QVERIFY2(run.finished, "the window opened instead");
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    QVERIFY2(run.err.contains(err), run.err.constData());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestProgramOptions)
#include "test_program_options.moc"
