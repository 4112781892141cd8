// Every writer of the core on a file system that takes part of a write and then reports it full:
// each fails with the system's reason and leaves the old file whole, with nothing beside it.

#include "../small_file_system.h"
#include "analysis/result_table.h"
#include "analysis/speaker_map.h"
#include "export/csv.h"
#include "project/project_file.h"
#include "table_helpers.h"

#include <QtTest>

using namespace pelmora;

namespace {

constexpr int kRows = 20000; // about 300 KB of output, far more than the room left

// Serves as the cell callback for both TableSnapshot and ResultTable, giving every cell a distinct
// text.
QString row_text(int row, int column) {
    return QStringLiteral("row %1 column %2").arg(row).arg(column);
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as "(unreadable)", which never equals the old content the
    // case expects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestOutputFile : public QObject {
    Q_OBJECT

private slots:
    void short_write_keeps_old_file_data();
    void short_write_keeps_old_file();
    void full_device();
};

void TestOutputFile::short_write_keeps_old_file_data() {
    QTest::addColumn<QString>("writer");
    QTest::newRow("CSV export") << "csv";
    QTest::newRow("result tables") << "tables";
    QTest::newRow("project") << "project";
    QTest::newRow("speaker map") << "map";
}

void TestOutputFile::short_write_keeps_old_file() {
    QFETCH(QString, writer);
    const test_helpers::SmallFileSystem fs(8192);
    // Skips the case, with the reason given, when the small file system cannot be set up here.
    if (!fs.why_not().isEmpty())
        QSKIP(qPrintable(fs.why_not()));
    const QString path = fs.path(QStringLiteral("out"));
    QFile old(path);
    // The old file must exist first, so the case can check that it survives the failed write.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("yesterday\n") > 0);
    old.close();

    QString error;
    bool written = true;
    if (writer == QLatin1String("csv")) {
        TableSnapshot snapshot;
        snapshot.has_model = true;
        snapshot.captions = QStringList{QStringLiteral("A"), QStringLiteral("B")};
        snapshot.rows = kRows;
        snapshot.cell = row_text;
        written = export_csv(snapshot, path, {true, false}, &error);
    } else if (writer == QLatin1String("tables")) {
        ResultTable table;
        table.captions = QStringList{QStringLiteral("A"), QStringLiteral("B")};
        table.rows = kRows;
        table.text = row_text;
        written = write_file_atomically(
            path, [&](QIODevice* out) { return write_tables({table}, out); }, &error);
    } else if (writer == QLatin1String("project")) {
        QString text;
        for (int r = 0; r < kRows; ++r)
            text += row_text(r, 0) + QLatin1Char('\n');
        ProjectRecord record;
        // The project holds a single document of kRows lines.
        record.combined_files_lines = test_helpers::file_table({{QStringLiteral("doc"), text}});
        written = write_project(record, path, &error);
    } else {
        SpeakerMap map;
        for (int r = 0; r < kRows; ++r)
            map.set(row_text(r, 0), row_text(r, 1));
        const QByteArray csv = map.to_csv();
        // A short write makes the lambda return false.
        written = write_file_atomically(
            path, [&](QIODevice* out) { return out->write(csv) == csv.size(); }, &error);
    }
    // Every writer must report failure with the system's message, leave "yesterday\n" in place,
    // and leave no other file beside it.
    QVERIFY(!written);
    QCOMPARE(error, QStringLiteral("No space left on device"));
    QCOMPARE(read_all(path), QByteArray("yesterday\n"));
    QCOMPARE(fs.files(), QStringList{QStringLiteral("out")});
}

// A device cannot be replaced by a file: it is written in place, and its failure is reported.
void TestOutputFile::full_device() {
    // /dev/full opens for writing, but every write to it fails with ENOSPC.
    OutputFile out(QStringLiteral("/dev/full"));
    QVERIFY(out.ok());
    out.device()->write("a few bytes");
    // The failure is reported at commit.
    QVERIFY(!out.commit());
    QCOMPARE(out.error(), QStringLiteral("No space left on device"));
    // The device must still exist and must not have been turned into a regular file.
    QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists() && !QFileInfo(QStringLiteral("/dev/full")).isFile());
}

QTEST_GUILESS_MAIN(TestOutputFile)
#include "test_output_file.moc"
