// The CSV dialect of every export, and exports that fail without touching the disk.

#include "concordance/engine.h"
#include "export/csv.h"
#include "table_helpers.h"
#include "wordlist/word_count.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include <unistd.h>

using namespace pelmora;
using namespace test_helpers;

namespace {

// Builds a TableSnapshot from literal captions and rows. The cell callback captures a copy of
// rows, so it stays valid after the caller's list is gone. Each '1' in checked marks that row
// checked and any other byte leaves it unchecked; for example, "010" checks row 1 alone.
TableSnapshot snapshot_of(const QStringList& captions, const QList<QStringList>& rows, const QByteArray& checked = {}) {
    TableSnapshot s;
    s.has_model = true;
    s.captions = captions;
    s.rows = rows.size();
    s.cell = [rows](int row, int column) { return rows[row][column]; };
    for (const char c : checked)
        s.checked.push_back(c == '1');
    return s;
}

// Returns the file's bytes, or the marker "(unreadable)" if it can't be opened, so a failing
// comparison shows a readable value rather than an empty array.
QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.readAll();
}

// Exports into a fresh temporary folder and returns the bytes written, or "(failed)" when
// export_csv returns false. The bytes are read before dir goes out of scope.
QByteArray exported(const TableSnapshot& snapshot, ExportChoice choice) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    if (!export_csv(snapshot, path, choice))
        return "(failed)";
    return read_all(path);
}

// Lists every entry, hidden ones included, sorted by name, so any extra file the export leaves
// behind, even a dot-prefixed one, shows up as a difference.
QStringList entries_of(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class TestCsv : public QObject {
    Q_OBJECT

private slots:
    void field_quoting_data();
    void field_quoting();
    void records_end_with_crlf();
    void export_choice_data();
    void export_choice();
    void zero_columns_write_one_empty_line();
    void concordance_and_word_list_exports();
    void failure_leaves_disk_alone_data();
    void failure_leaves_disk_alone();
};

// Each row gives one field and the bytes expected between the fixed fields x and y. Commas, double
// quotes, CR and LF cause quoting, and a double quote is doubled inside the quotes. Blanks,
// semicolons, tabs and single quotes pass through unchanged, and non-ASCII text is written as
// UTF-8 with no byte-order mark.
void TestCsv::field_quoting_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "plain" << QByteArray("plain");
    QTest::newRow("comma") << "a,b" << QByteArray("\"a,b\"");
    QTest::newRow("double quote doubled") << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("carriage return") << "a\rb" << QByteArray("\"a\rb\"");
    QTest::newRow("line feed") << "a\nb" << QByteArray("\"a\nb\"");
    QTest::newRow("leading and trailing blanks as they are") << "  a  " << QByteArray("  a  ");
    QTest::newRow("semicolon as it is") << "a;b" << QByteArray("a;b");
    QTest::newRow("tab as it is") << "a\tb" << QByteArray("a\tb");
    QTest::newRow("single quote as it is") << "it's" << QByteArray("it's");
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUcs4(U"été \U0001F600")
                                        << QByteArray("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
}

// The writer lives in its own scope, so it is gone before buffer.data() is read, and flush must
// report success. For example, the field a,b yields x,"a,b",y followed by CRLF.
void TestCsv::field_quoting() {
    QFETCH(QString, field);
    QFETCH(QByteArray, written);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CsvWriter writer(&buffer);
        writer.write_record({QStringLiteral("x"), field, QStringLiteral("y")});
        QVERIFY(writer.flush());
    }
    QCOMPARE(buffer.data(), "x," + written + ",y\r\n");
}

// There is no flush call here, so the expected bytes depend on the writer's destruction at the
// closing brace writing out what it buffered. An empty QString becomes an empty field between two
// commas, and an empty record becomes a bare CRLF.
void TestCsv::records_end_with_crlf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CsvWriter writer(&buffer);
        writer.write_record({QStringLiteral("é"), QString(), QStringLiteral("b")});
        writer.write_record(QStringList());
        writer.write_record({QStringLiteral("last")});
    }
    QCOMPARE(buffer.data(), QByteArray("\xC3\xA9,,b\r\n\r\nlast\r\n")); // no byte-order mark
}

// The snapshot's third column is captioned U+2611 and has empty cells. It is left out by default,
// and all_columns keeps it as an empty trailing field. only_checked keeps only the rows whose byte
// in checked is '1': "101" leaves rows A and C, and "000" leaves the header alone.
void TestCsv::export_choice_data() {
    QTest::addColumn<bool>("all_columns");
    QTest::addColumn<bool>("only_checked");
    QTest::addColumn<QByteArray>("checked");
    QTest::addColumn<QByteArray>("written");
    // These are the expected records for rows A, B and C: the comma in "x, y" and the quotes in
    // say "hi" force quoting, and é becomes two UTF-8 bytes.
    const QByteArray a = "A,\"x, y\"";
    const QByteArray b = "B,\"say \"\"hi\"\"\"";
    const QByteArray c = "C,\xC3\xA9";
    QTest::newRow("all but the last column")
        << false << false << QByteArray("010") << "Code,Text\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n";
    QTest::newRow("all columns") << true << false << QByteArray("010")
                                 << "Code,Text,\xE2\x98\x91\r\n" + a + ",\r\n" + b + ",\r\n" + c + ",\r\n";
    QTest::newRow("checked rows only") << false << true << QByteArray("101")
                                       << "Code,Text\r\n" + a + "\r\n" + c + "\r\n";
    QTest::newRow("nothing checked: header alone") << false << true << QByteArray("000") << QByteArray("Code,Text\r\n");
}

void TestCsv::export_choice() {
    QFETCH(bool, all_columns);
    QFETCH(bool, only_checked);
    QFETCH(QByteArray, checked);
    QFETCH(QByteArray, written);
    // Three rows whose Text cells match the records a, b and c in export_choice_data.
    const auto snapshot = snapshot_of({QStringLiteral("Code"), QStringLiteral("Text"), QString(QChar(0x2611))},
                                      {{"A", "x, y", ""}, {"B", "say \"hi\"", ""}, {"C", "é", ""}}, checked);
    ExportChoice choice;
    choice.all_columns = all_columns;
    choice.only_checked = only_checked;
    QCOMPARE(exported(snapshot, choice), written);
}

// A snapshot with a model but no captions and no rows still yields one line, an empty header
// record ending in CRLF, whether or not all_columns is set.
void TestCsv::zero_columns_write_one_empty_line() {
    const auto empty_model = snapshot_of({}, {});
    QCOMPARE(exported(empty_model, {}), QByteArray("\r\n"));
    ExportChoice all;
    all.all_columns = true;
    QCOMPARE(exported(empty_model, all), QByteArray("\r\n"));
}

// The single line has a comma before the match and quotes after it. In the expected record, the
// left context "[A] well, " is quoted because of its comma, and the right context has its quotes
// doubled.
void TestCsv::concordance_and_word_list_exports() {
    const auto table = file_table({{QStringLiteral("talk"), QStringLiteral("[A] well, yes \"quite\"")}});
    const auto found = run_concordance(table, QStringLiteral("\\byes\\b"), Scope::all());
    QCOMPARE(exported(concordance_snapshot(found.result), {}),
             QByteArray("Code,Line,Left Context,Token,Right Context,Source\r\n"
                        "A,1,\"[A] well, \",yes,\" \"\"quite\"\"\",talk\r\n"));

    // A pattern with no match still writes the header row.
    const auto none = run_concordance(table, QStringLiteral("\\bno\\b"), Scope::all());
    QCOMPARE(exported(concordance_snapshot(none.result), {}),
             QByteArray("Code,Line,Left Context,Token,Right Context,Source\r\n"));

    // Scoping the search to a file absent from the table gives a single empty line, without the
    // header that the no-match case writes.
    const auto bare = run_concordance(table, QStringLiteral("\\byes\\b"), Scope::of_files({QStringLiteral("nope")}));
    QCOMPARE(exported(concordance_snapshot(bare.result), {}), QByteArray("\r\n"));

    // The word-list export writes the Word column alone.
    const auto words = std::make_shared<const WordList>(count_words(*table, Scope::all(), false));
    // The words come out sorted, and the bracketed [A] is not among them.
    QCOMPARE(exported(word_list_snapshot(words), {}), QByteArray("Word\r\nquite\r\nwell\r\nyes\r\n"));
}

// Each row names one way export_csv must fail. The test body builds that case from the cause
// string.
void TestCsv::failure_leaves_disk_alone_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("no model, existing file") << "no model, existing";
    QTest::newRow("no model, new file") << "no model, new";
    QTest::newRow("missing folder") << "missing folder";
    QTest::newRow("parent is a file") << "parent is a file";
    QTest::newRow("target is a folder") << "target is a folder";
    QTest::newRow("read-only folder, existing file") << "read-only folder";
    QTest::newRow("disk full, existing file") << "disk full";
}

// Setup comes first, then the folder listing, then an export that must return false. Afterwards an
// existing target must still hold old_bytes, a new target must not be a file, and the listing must
// be unchanged.
void TestCsv::failure_leaves_disk_alone() {
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QByteArray old_bytes = "old,content\r\n";
    // A QVERIFY inside this lambda returns only from the lambda, so a failed open does not end the
    // test at that point.
    auto make_file = [&](const QString& path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old_bytes);
    };
    TableSnapshot snapshot = snapshot_of({QStringLiteral("Word")}, {{"new"}});
    QString folder = dir.path();
    QString target = dir.filePath(QStringLiteral("out.csv"));
    bool existing = false;
    if (cause == QLatin1String("no model, existing")) {
        make_file(target);
        existing = true;
        snapshot = TableSnapshot();
    } else if (cause == QLatin1String("no model, new")) {
        snapshot = TableSnapshot();
    } else if (cause == QLatin1String("missing folder")) {
        target = dir.filePath(QStringLiteral("missing/out.csv"));
    } else if (cause == QLatin1String("parent is a file")) {
        make_file(dir.filePath(QStringLiteral("plain.txt")));
        target = dir.filePath(QStringLiteral("plain.txt/out.csv"));
    } else if (cause == QLatin1String("target is a folder")) {
        // A folder named out.csv occupies the target path, so the export has no file to write.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("out.csv")));
    } else if (cause == QLatin1String("disk full")) {
        make_file(target);
        existing = true;
    } else {
        // This is the read-only folder case: the target is created first, then the owner keeps
        // only read and execute on the folder.
        folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        target = folder + QStringLiteral("/out.csv");
        make_file(target);
        existing = true;
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // A user who can still write here would let the export succeed, so the permissions are
        // restored and the case is skipped.
        if (::access(qPrintable(folder), W_OK) == 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user may write into read-only folders");
        }
    }
    // The listing is taken after setup, so only entries the export creates count as changes.
    const QStringList before = entries_of(folder);

    if (cause == QLatin1String("disk full")) {
        // Files may not grow past a few bytes, as on a full disk: the buffered tail fails to write.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit saved;
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // The soft limit drops to 2 bytes and the hard limit is kept. The header "Word\r\n" alone
        // is 6 bytes, so it cannot all be written.
        const rlimit tiny{2, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        // The result is saved and the limit restored before QVERIFY, so a failed check cannot
        // leave the process limited.
        const bool written = export_csv(snapshot, target, {});
        ::setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!written);
    } else {
        QVERIFY(!export_csv(snapshot, target, {}));
    }

    if (existing)
        QCOMPARE(read_all(target), old_bytes);
    else
        QVERIFY(!QFileInfo(target).isFile());
    QCOMPARE(entries_of(folder), before); // no temporary file left behind
    // This gives the owner write access again, so the temporary folder and the locked folder
    // inside it can be removed. In the other cases, folder is the temporary folder itself.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
