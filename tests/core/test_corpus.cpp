// The corpus line table, loading files and pasted text, merge labels and printed lists.

#include "../hostile_files.h"
#include "corpus/file_names.h"
#include "corpus/ingestion.h"
#include "corpus/line_table.h"
#include "corpus/merge_label.h"
#include "table_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace pelmora;
using namespace test_helpers;

namespace {

// Checks the corpus side. This covers turning file bytes and pasted text into documents of trimmed
// lines with speaker lists, naming documents from paths, and stopping a batch at the first
// duplicate, unreadable, oversized or unloadable file. It also covers cancellation, speaker codes
// and scope selection over row labels, removing a document, and the text forms of merge labels and
// printed name lists. Loads go through load_files or load_pasted: each takes the current table and
// the names already present, and returns a LoadOutcome with a new table, the names added, an
// optional stop message and a cancelled flag, leaving the old table as it was. kNull is the text
// speaker_lists gives for a line with a null speaker list.
const QString kNull = QStringLiteral("(null)");

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    // Any open or write failure aborts the whole run through qFatal; the full path returned is
    // what load_files receives.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QStringList document_names(const LineTable& table) {
    QStringList names;
    for (int d = 0; d < table.document_count(); ++d)
        names.append(table.document(d).name());
    return names;
}

// Three documents whose speaker lists mix own, carried and null codes. Labels:
// one: 0 "x" (null), 1 "[A] a" (A), 2 "b" (A)
// two: 3 "[B] c" (B), 4 "[A] [B] d" (A|B), 5 "e" (B)
// three: 6 "f" (null), 7 "[C] g" (C)
LineTable::Ptr three_documents() {
    // Rows are labelled 0 to 7 across the three documents in order, as listed above; rows_in_scope
    // and remove_middle_document rely on these labels.
    return file_table({{QStringLiteral("one"), QStringLiteral("x\n[A] a\nb")},
                       {QStringLiteral("two"), QStringLiteral("[B] c\n[A] [B] d\ne")},
                       {QStringLiteral("three"), QStringLiteral("f\n[C] g")}});
}

} // namespace

class TestCorpus : public QObject {
    Q_OBJECT

private slots:
    void ingestion_data();
    void ingestion();
    void neighbour_lines();
    void document_name_data();
    void document_name();
    void duplicate_message_text_data();
    void duplicate_message_text();
    void batch_stops_at_duplicate();
    void batch_stops_at_loaded_name();
    void unreadable_file_stops_batch_data();
    void unreadable_file_stops_batch();
    void out_of_memory_stops_batch();
    void file_name_bytes_kept_data();
    void file_name_bytes_kept();
    void locale_codec_keeps_bytes();
    void cancelled_load_loads_nothing();
    void pasted_duplicate_is_refused();
    void speaker_codes_data();
    void speaker_codes();
    void rows_in_scope_data();
    void rows_in_scope();
    void remove_middle_document();
    void locate_passes_over_empty_documents();
    void merge_label_round_trip_data();
    void merge_label_round_trip();
    void printed_list_data();
    void printed_list();
};

// The same bytes through Add File and through the Import Text page.
void TestCorpus::ingestion_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("file_lines");
    QTest::addColumn<QStringList>("file_speakers");
    QTest::addColumn<QStringList>("pasted_lines");
    QTest::addColumn<QStringList>("pasted_speakers");

    const QString n = kNull;
    // Fills the file and pasted columns with one expectation, for inputs where both paths agree.
    auto same = [](const char* row, const QByteArray& bytes, const QStringList& lines, const QStringList& speakers) {
        QTest::newRow(row) << bytes << lines << speakers << lines << speakers;
    };

    // Line ends: files split at LF, CR LF and CR; pasted text at LF only.
    QTest::newRow("LF, final line end") << QByteArray("a\nb\n") << QStringList{"a", "b"} << QStringList{n, n}
                                        << QStringList{"a", "b", ""} << QStringList{n, n, n};
    same("LF, no final line end", "a\nb", {"a", "b"}, {n, n});
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << QStringList{n, n}
                           << QStringList{"a", "b", ""} << QStringList{n, n, n};
    // A lone CR splits file lines but stays inside a pasted line as text.
    QTest::newRow("CR only") << QByteArray("a\rb\r") << QStringList{"a", "b"} << QStringList{n, n}
                             << QStringList{"a\rb"} << QStringList{n};
    QTest::newRow("mixed line ends") << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"}
                                     << QStringList{n, n, n, n} << QStringList{"a", "b\rc", "d"}
                                     << QStringList{n, n, n};
    // In a file, CR ends 'a' and CR LF ends an empty line. Pasted text splits only at LF, and
    // trimming removes both CRs from 'a'.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"} << QStringList{n, n, n}
                              << QStringList{"a", "b"} << QStringList{n, n};
    // Blank and whitespace-only lines stay as empty lines rather than being dropped.
    same("blank lines kept", "a\n\n \t\nb", {"a", "", "", "b"}, {n, n, n, n});
    // An empty file has no lines, while empty pasted text has one empty line.
    QTest::newRow("empty text") << QByteArray() << QStringList() << QStringList() << QStringList{""} << QStringList{n};
    QTest::newRow("only a line end") << QByteArray("\n") << QStringList{""} << QStringList{n} << QStringList{"", ""}
                                     << QStringList{n, n};

    // The byte-order mark is text, not white space.
    // (QStringLiteral: converting a narrow literal would drop the mark.)
    const QString bom_line = QStringLiteral("\uFEFF[A] hi");
    // The mark stays at the start of the line, yet [A] is still read as a code; in pasted text the
    // empty second line carries A.
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[A] hi\n") << QStringList{bom_line}
                                          << QStringList{"A"} << QStringList{bom_line, ""} << QStringList{"A", "A"};
    // Trimming stops at the mark, so the blanks after it stay while the trailing ones go.
    same("byte-order mark survives trim", "\xEF\xBB\xBF  x  ", {QStringLiteral("\uFEFF  x")}, {n});

    // Each maximal invalid subsequence becomes one U+FFFD.
    same("truncated sequence", QByteArray("a\xE2\x82") + "b", {"a\uFFFDb"}, {n});
    // An encoded surrogate gives one U+FFFD per byte, as does each overlong or stray byte and a
    // sequence above U+10FFFF.
    same("encoded surrogate", "\xED\xA0\x80", {"\uFFFD\uFFFD\uFFFD"}, {n});
    same("overlong and stray bytes", "\xC0\xAF\x80\xFF", {"\uFFFD\uFFFD\uFFFD\uFFFD"}, {n});
    same("above U+10FFFF", "\xF4\x90\x80\x80", {"\uFFFD\uFFFD\uFFFD\uFFFD"}, {n});
    // A truncated four-byte sequence becomes one U+FFFD, and decoding resumes with the next byte.
    same("truncated four-byte sequence", "\xF0\x9F\x98 \xF0\x9F\x98\x80", {QString::fromUtf8("\uFFFD 😀")}, {n});

    // Trimming uses Unicode white space.
    same("tab, no-break and ideographic space trimmed", "\t\xC2\xA0x\xE3\x80\x80", {"x"}, {n});
    // Zero-width space is not white space, so it survives at both ends.
    same("zero-width space kept", "\xE2\x80\x8Bx\xE2\x80\x8B", {"\u200Bx\u200B"}, {n});
    // Only LF, CR LF and CR end file lines; U+2028 and U+0085 stay inside the line on both paths.
    same("line separator and NEL are no line ends", QByteArray("a\xE2\x80\xA8") + "b\xC2\x85" + "c",
         {"a\u2028b\u0085c"}, {n});

    // Speaker codes: any text between the nearest brackets for files, printable ASCII runs pasted.
    QTest::newRow("[Speaker 1]") << QByteArray("[Speaker 1] hi") << QStringList{"[Speaker 1] hi"}
                                 << QStringList{"Speaker 1"} << QStringList{"[Speaker 1] hi"} << QStringList{n};
    QTest::newRow("[]") << QByteArray("[] hi") << QStringList{"[] hi"} << QStringList{""} << QStringList{"[] hi"}
                        << QStringList{n};
    // In a file each adjacent pair gives its own code; the pasted path reads 'A][B' as one code.
    QTest::newRow("[A][B]") << QByteArray("[A][B] hi") << QStringList{"[A][B] hi"} << QStringList{"A|B"}
                            << QStringList{"[A][B] hi"} << QStringList{"A][B"};
    // File codes run from a '[' to the next ']' without nesting, giving 'a [b' here and '[A'
    // below; the pasted path gives the inner 'b' and '[A]'.
    QTest::newRow("[a [b] c]") << QByteArray("[a [b] c] hi") << QStringList{"[a [b] c] hi"} << QStringList{"a [b"}
                               << QStringList{"[a [b] c] hi"} << QStringList{"b"};
    QTest::newRow("[[A]]") << QByteArray("[[A]] hi") << QStringList{"[[A]] hi"} << QStringList{"[A"}
                           << QStringList{"[[A]] hi"} << QStringList{"[A]"};
    // é is not ASCII, so the pasted path finds no code.
    QTest::newRow("[é]") << QByteArray("[\xC3\xA9] hi") << QStringList{"[é] hi"} << QStringList{"é"}
                         << QStringList{"[é] hi"} << QStringList{n};
    same("[A] x [B]", "[A] x [B]", {"[A] x [B]"}, {"A|B"});
    // Lines split before codes are read, so a bracket left open at a line end is no code on either
    // line.
    same("unclosed bracket", "[A x\ny] z", {"[A x", "y] z"}, {n, n});
    // A code carries onto the following lines until the next code, and lines before the first code
    // stay null.
    same("codes carried, null before the first", "x\n[A] y\nz\n[B] w\nv", {"x", "[A] y", "z", "[B] w", "v"},
         {n, "A", "A", "B", "B"});
    // A line with two codes lists both, and the next line carries only the last one (C).
    same("four-line example", "[A] hello\nmore\n[B] [C] yes\nend", {"[A] hello", "more", "[B] [C] yes", "end"},
         {"A", "A", "B|C", "C"});
    // The pasted path finds no code in '[Speaker 1]', so lines stay null until [A]; the file
    // carries 'Speaker 1'.
    QTest::newRow("code with a blank carried in a file only")
        << QByteArray("[Speaker 1] hi\nno code\n[A] x\ny") << QStringList{"[Speaker 1] hi", "no code", "[A] x", "y"}
        << QStringList{"Speaker 1", "Speaker 1", "A", "A"} << QStringList{"[Speaker 1] hi", "no code", "[A] x", "y"}
        << QStringList{n, n, "A", "A"};
    QTest::newRow("empty code carried") << QByteArray("[] a\nb") << QStringList{"[] a", "b"} << QStringList{"", ""}
                                        << QStringList{"[] a", "b"} << QStringList{n, n};
}

void TestCorpus::ingestion() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, file_lines);
    QFETCH(QStringList, file_speakers);
    QFETCH(QStringList, pasted_lines);
    QFETCH(QStringList, pasted_speakers);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The empty list means no names are loaded yet; the batch has a single path.
    const LoadOutcome file = load_files(LineTable::empty(), {}, {write_file(dir, QStringLiteral("doc.txt"), bytes)});
    QVERIFY2(!file.stop_message, qPrintable(file.stop_message.value_or(QString())));
    QCOMPARE(file.loaded_names, QStringList{"doc"});
    QCOMPARE(file.table->document_count(), 1); // an empty file is still a document
    QCOMPARE(lines_of(file.table->document(0)), file_lines);
    QCOMPARE(speaker_lists(file.table->document(0)), file_speakers);
    // row_count counts lines, so an empty file adds a document but no rows.
    QCOMPARE(file.table->row_count(), file_lines.size());

    // decode_utf8 gives the pasted path the same decoded text as the file, so only splitting and
    // code reading differ.
    const LoadOutcome pasted = load_pasted(LineTable::empty(), {}, QStringLiteral("doc"), decode_utf8(bytes));
    QVERIFY(!pasted.stop_message);
    QCOMPARE(pasted.loaded_names, QStringList{"doc"});
    QCOMPARE(lines_of(pasted.table->document(0)), pasted_lines);
    QCOMPARE(speaker_lists(pasted.table->document(0)), pasted_speakers);
}

void TestCorpus::neighbour_lines() {
    // An empty neighbour is the empty text; only a missing one is null. Lines never reach into
    // the neighbouring document.
    const auto table = file_table(
        {{QStringLiteral("a"), QStringLiteral(" first \n\n  third\t")}, {QStringLiteral("b"), QStringLiteral("only")}});
    const Document& a = table->document(0);
    QVERIFY(!a.pre_line(0));
    QCOMPARE(a.next_line(0)->toString(), QString(""));
    QVERIFY(a.next_line(0)->isEmpty());
    // Neighbours come back trimmed: ' first ' becomes 'first'.
    QCOMPARE(a.pre_line(1)->toString(), QStringLiteral("first"));
    QCOMPARE(a.next_line(1)->toString(), QStringLiteral("third"));
    QVERIFY(a.pre_line(2).has_value());
    QVERIFY(a.pre_line(2)->isEmpty());
    // a's last line has no next line, even though document b follows it in the table.
    QVERIFY(!a.next_line(2));

    const Document& b = table->document(1);
    QVERIFY(!b.pre_line(0));
    QVERIFY(!b.next_line(0));
    // b's first row is label 3, after a's three lines.
    QCOMPARE(table->document_start(1), 3);
}

void TestCorpus::document_name_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("talk.txt") << QStringLiteral("talk");
    // Cut at the first full stop of the file name itself; full stops in folder names do not count.
    QTest::newRow("cut at the first full stop") << QStringLiteral("interview.part2.txt") << QStringLiteral("interview");
    // A name that is only an extension gives an empty document name.
    QTest::newRow("only an extension") << QStringLiteral(".txt") << QString();
    QTest::newRow("folders") << QStringLiteral("/home/user/corpus/rosa.txt") << QStringLiteral("rosa");
    QTest::newRow("full stop in a folder name") << QStringLiteral("/data/v1.2/notes.txt") << QStringLiteral("notes");
    QTest::newRow("no extension") << QStringLiteral("dir/notes") << QStringLiteral("notes");
    QTest::newRow("blanks and non-ASCII kept")
        << QStringLiteral("/x/Entrevista é 1.txt") << QStringLiteral("Entrevista é 1");
}

void TestCorpus::document_name() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(document_name_from_path(path), name);
}

void TestCorpus::duplicate_message_text_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("name") << QStringLiteral("interview")
                          << QStringLiteral(
                                 "The file interview alrady exists in corpus. Please rename it or upload another file");
    // The name is inserted as it is, so an empty name leaves two spaces.
    QTest::newRow("empty name") << QString()
                                << QStringLiteral(
                                       "The file  alrady exists in corpus. Please rename it or upload another file");
}

void TestCorpus::duplicate_message_text() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QCOMPARE(duplicate_message(name), message);
}

void TestCorpus::batch_stops_at_duplicate() {
    // a.b.txt is also named "a": the batch stops there, a stays loaded, c is never read.
    QTemporaryDir dir;
    const QStringList paths{write_file(dir, QStringLiteral("a.txt"), "[A] one"),
                            write_file(dir, QStringLiteral("a.b.txt"), "[B] two"),
                            write_file(dir, QStringLiteral("c.txt"), "[C] three")};
    const LoadOutcome outcome = load_files(LineTable::empty(), {}, paths);
    QCOMPARE(outcome.loaded_names, QStringList{"a"});
    // The message carries the clashing document name, 'a', not the path.
    QCOMPARE(outcome.stop_message.value_or(QString()), duplicate_message(QStringLiteral("a")));
    QCOMPARE(document_names(*outcome.table), QStringList{"a"});
    // Only A is listed, so nothing from a.b.txt or c.txt reached the table.
    QCOMPARE(outcome.table->speaker_codes(), QStringList{"A"});
}

void TestCorpus::batch_stops_at_loaded_name() {
    QTemporaryDir dir;
    const auto before = file_table({{QStringLiteral("a"), QStringLiteral("[A] x")}});
    const QStringList paths{write_file(dir, QStringLiteral("c.txt"), "[C] three"),
                            write_file(dir, QStringLiteral("a.txt"), "[B] other a")};
    // The second argument lists names already in the table; 'a' there makes a.txt a duplicate,
    // while c.txt before it still loads.
    const LoadOutcome outcome = load_files(before, {QStringLiteral("a")}, paths);
    QCOMPARE(outcome.loaded_names, QStringList{"c"});
    QCOMPARE(outcome.stop_message.value_or(QString()), duplicate_message(QStringLiteral("a")));
    // New documents are appended after the existing ones.
    QCOMPARE(document_names(*outcome.table), (QStringList{"a", "c"}));
    // The existing 'a' keeps its own text and is not replaced by the second a.txt.
    QCOMPARE(lines_of(outcome.table->document(0)), QStringList{"[A] x"});
    QCOMPARE(before->document_count(), 1); // the old table is a value and stays as it was
}

// Nothing that is not a regular file is opened (a FIFO would never answer, a device never end),
// nor a file too large to hold; the batch stops there and keeps the files before it.
void TestCorpus::unreadable_file_stops_batch_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "it is a folder.";
    // For a missing file the reason is the operating system's error text.
    QTest::newRow("a missing file") << "missing"
                                    << "No such file or directory";
    QTest::newRow("a FIFO") << "fifo"
                            << "it is not a regular file.";
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "it is not a regular file.";
    // The file is refused by its size, and the message gives both the size and the limit.
    QTest::newRow("a file over the limit") << "sparse"
                                           << "it is too large (1.1 GB; the limit is 1.0 GB).";
}

void TestCorpus::unreadable_file_stops_batch() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString bad = make_hostile_file(dir.path(), kind);
    // The bad entry sits between two good files: the first loads, and the one after it is never
    // reached.
    const QStringList paths{write_file(dir, QStringLiteral("good.txt"), "[A] fine"), bad,
                            write_file(dir, QStringLiteral("later.txt"), "[B] later")};
    const LoadOutcome outcome = load_files(LineTable::empty(), {}, paths);
    QCOMPARE(outcome.stop_message.value_or(QString()),
             QStringLiteral("Could not read the file %1: %2").arg(bad, reason));
    QCOMPARE(outcome.loaded_names, QStringList{"good"});
    QCOMPARE(document_names(*outcome.table), QStringList{"good"});
}

void TestCorpus::out_of_memory_stops_batch() {
    // A file under the size limit that cannot be held all the same is a failed load, not the end
    // of the process. The address space is capped for the load only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizers reserve address space of their own");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    QSKIP("the sanitizers reserve address space of their own");
#endif
#endif
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    QFile file(big);
    // qint64(1000) << 20 is 1000 MiB, under the size limit, so the load must fail on memory, not
    // on size.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1000) << 20));
    file.close();
    const QStringList paths{write_file(dir, QStringLiteral("good.txt"), "[A] fine"), big,
                            write_file(dir, QStringLiteral("later.txt"), "[B] later")};
    rlimit old_limit{};
    QCOMPARE(getrlimit(RLIMIT_AS, &old_limit), 0);
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray vm = status.readAll();
    const int at = vm.indexOf("VmSize:");
    QVERIFY(at >= 0);
    rlimit limit = old_limit;
    // VmSize is given in kB, so the number after the label shifted by 10 is the current address
    // space in bytes. Adding 512 MiB leaves room to keep running but not to hold the 1000 MiB
    // file.
    limit.rlim_cur = (vm.mid(at + 7, vm.indexOf('\n', at) - at - 7).trimmed().split(' ').first().toULongLong() << 10) +
                     (rlim_t(512) << 20);
    QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
    const LoadOutcome outcome = load_files(LineTable::empty(), {}, paths);
    // The old limit is restored before any check, because a failing QCOMPARE returns at once and
    // would leave the cap in place.
    setrlimit(RLIMIT_AS, &old_limit);
    QCOMPARE(outcome.stop_message.value_or(QString()),
             QStringLiteral("Could not read the file %1: there is not enough memory to load it.").arg(big));
    QCOMPARE(outcome.loaded_names, QStringList{"good"});
}

// A file name is bytes: one that is not UTF-8 loads from the very bytes of its name, from a path
// as argv or a folder listing gives it, and its document name shows each bad sequence as U+FFFD.
void TestCorpus::file_name_bytes_kept_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("\xC3\xA9t\xC3\xA9.txt") << QStringLiteral("été");
    QTest::newRow("Latin-1") << QByteArray("caf\xE9.txt") << QStringLiteral("caf\uFFFD");
    QTest::newRow("byte FF") << QByteArray("\xFF\xFE.txt") << QStringLiteral("\uFFFD\uFFFD");
    QTest::newRow("cut sequence") << QByteArray("a\xE2\x82.b.txt") << QStringLiteral("a\uFFFD");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80x.txt") << QStringLiteral("\uFFFD\uFFFD\uFFFDx");
}

void TestCorpus::file_name_bytes_kept() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    // The raw name bytes are joined to the encoded folder path, so they reach the file system
    // unchanged.
    const QByteArray native = QFile::encodeName(dir.path()) + '/' + name;
    // Created through POSIX with the raw bytes, so the name on disk is exactly those bytes.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "[A] hi", 6), ssize_t(6));
    ::close(fd);

    // Decoding the bytes as argv would, then encoding them again, must give back the very same
    // bytes.
    const QString from_argv = QFile::decodeName(native);
    QCOMPARE(QFile::encodeName(from_argv), native);
    QCOMPARE(file_name_from_bytes(native), from_argv);
    // A folder listing must show the same decoded name that argv gives.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).contains(QFile::decodeName(name)));
    const LoadOutcome outcome = load_files(LineTable::empty(), {}, {from_argv});
    QVERIFY2(!outcome.stop_message, qPrintable(outcome.stop_message.value_or(QString())));
    // The shown name replaces each bad sequence with U+FFFD and is still cut at its first full
    // stop, as the 'cut sequence' row shows.
    QCOMPARE(outcome.loaded_names, QStringList{shown});
    QCOMPARE(lines_of(outcome.table->document(0)), QStringList{"[A] hi"});
}

void TestCorpus::locale_codec_keeps_bytes() {
    // The locale's codec now decodes argv, file names and streams: every byte comes back, also
    // when the bytes or the text come piece by piece.
    const QByteArray bytes("caf\xC3\xA9 \xFF \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\xA0\x80 \xE2\x82!");
    // Bytes that do not decode come back one char per byte, as U+DC00 plus the byte value, which
    // lets toLocal8Bit restore them exactly.
    const QString text = QString::fromLocal8Bit(bytes);
    auto escape = [](ushort byte) { return QString(QChar(static_cast<ushort>(0xDC00 + byte))); };
    QCOMPARE(text, QStringLiteral("café ") + escape(0xFF) + QStringLiteral(" € ") + QString::fromUcs4(U"\U0001F600") +
                       QLatin1Char(' ') + escape(0xED) + escape(0xA0) + escape(0x80) + QLatin1Char(' ') + escape(0xE2) +
                       escape(0x82) + QLatin1Char('!'));
    QCOMPARE(text.toLocal8Bit(), bytes);
    // Feeding one byte per call checks that the decoder keeps a partial sequence between calls.
    QTextDecoder decoder(QTextCodec::codecForLocale());
    QString decoded;
    for (const char b : bytes)
        decoded += decoder.toUnicode(&b, 1);
    QCOMPARE(decoded, text);
    // Encoding one UTF-16 unit per call checks that the encoder joins a surrogate pair split
    // across calls.
    QTextEncoder encoder(QTextCodec::codecForLocale());
    QByteArray encoded;
    for (const QChar c : text)
        encoded += encoder.fromUnicode(&c, 1);
    QCOMPARE(encoded, bytes);
}

void TestCorpus::cancelled_load_loads_nothing() {
    QTemporaryDir dir;
    const auto before = file_table({{QStringLiteral("a"), QStringLiteral("[A] x")}});
    // The flag is already set, so both loads see it as cancelled from the start.
    CancelFlag cancel{true};
    const LoadOutcome files =
        load_files(before, {QStringLiteral("a")}, {write_file(dir, QStringLiteral("b.txt"), "[B] y")}, &cancel);
    QVERIFY(files.cancelled);
    // A cancelled load hands back the table it was given, with no names and no stop message.
    QCOMPARE(files.table, before);
    QVERIFY(files.loaded_names.isEmpty());
    QVERIFY(!files.stop_message);
    const LoadOutcome pasted =
        load_pasted(before, {QStringLiteral("a")}, QStringLiteral("c"), QStringLiteral("z"), &cancel);
    QVERIFY(pasted.cancelled);
    QCOMPARE(pasted.table, before);
    QVERIFY(pasted.loaded_names.isEmpty());
}

void TestCorpus::pasted_duplicate_is_refused() {
    // A pasted text may have an empty name, which is recorded as the empty string.
    const LoadOutcome first = load_pasted(LineTable::empty(), {}, QString(), QStringLiteral("[A] x"));
    QCOMPARE(first.loaded_names, QStringList{""});
    QCOMPARE(document_names(*first.table), QStringList{""});

    // The known names hold the empty name, so a second unnamed paste is refused as a duplicate,
    // and the table stays as it was.
    const LoadOutcome second = load_pasted(first.table, {QString()}, QString(), QStringLiteral("[B] y"));
    QCOMPARE(second.stop_message.value_or(QString()),
             QStringLiteral("The file  alrady exists in corpus. Please rename it or upload another file"));
    QVERIFY(second.loaded_names.isEmpty());
    QCOMPARE(second.table, first.table);
}

void TestCorpus::speaker_codes_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("no code anywhere") << QStringList{"plain\ntext"} << QStringList();
    QTest::newRow("each code once across documents")
        << QStringList{"[A] x\n[B] y\nz", "[A] again\n[C] [A] more"} << QStringList{"A", "B", "C"};
    // The empty code from '[]' is listed, while the null list of 'before' adds nothing.
    QTest::newRow("empty code kept, null left out") << QStringList{"before\n[] x"} << QStringList{""};
    // Codes differ by case; after sorting, 'A' comes before 'a'.
    QTest::newRow("case matters") << QStringList{"[a] x\n[A] y"} << QStringList{"A", "a"};
}

void TestCorpus::speaker_codes() {
    QFETCH(QStringList, texts);
    QFETCH(QStringList, codes);
    std::vector<std::pair<QString, QString>> documents;
    for (int i = 0; i < texts.size(); ++i)
        documents.emplace_back(QString::number(i), texts[i]);
    QStringList found = file_table(documents)->speaker_codes();
    found.sort(); // no order is promised
    QCOMPARE(found, codes);
}

void TestCorpus::rows_in_scope_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QList<int>>("labels");
    QTest::newRow("all") << "" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    // An empty list after files= or speakers= selects every row, unlike a list naming something
    // unknown, which selects none.
    QTest::newRow("empty list of documents") << "files=" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("empty list of speakers") << "speakers=" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("one document") << "files=two" << QList<int>{3, 4, 5};
    // Labels come back in table order, whatever order the names are given in.
    QTest::newRow("documents in table order") << "files=three,one" << QList<int>{0, 1, 2, 6, 7};
    QTest::newRow("names compared exactly") << "files=TWO,tw" << QList<int>();
    QTest::newRow("unknown document") << "files=nope" << QList<int>();
    // Label 4 lists A and B, so it is in both scopes; labels 2 and 5 carry A and B from the line
    // before them.
    QTest::newRow("own and carried codes") << "speakers=A" << QList<int>{1, 2, 4};
    QTest::newRow("last code carried on") << "speakers=B" << QList<int>{3, 4, 5};
    // Label 6 has a null list and is never in a speaker scope, even though C follows it.
    QTest::newRow("null lines never selected") << "speakers=C" << QList<int>{7};
    QTest::newRow("several codes") << "speakers=C,A" << QList<int>{1, 2, 4, 7};
    QTest::newRow("codes compared exactly") << "speakers=a" << QList<int>();
    QTest::newRow("unknown code") << "speakers=None" << QList<int>();
}

void TestCorpus::rows_in_scope() {
    QFETCH(QString, scope);
    QFETCH(QList<int>, labels);
    QCOMPARE(labels_in_scope(*three_documents(), scope_from(scope)), labels);
}

void TestCorpus::remove_middle_document() {
    const auto full = three_documents();
    const auto table = full->without_document(QStringLiteral("two"));
    QCOMPARE(document_names(*table), (QStringList{"one", "three"}));
    // Eight rows minus the three of 'two' leave five, relabelled 0 to 4.
    QCOMPARE(table->row_count(), 5);
    QCOMPARE(labels_in_scope(*table, Scope::all()), (QList<int>{0, 1, 2, 3, 4}));
    // Labels are positions again: each row is found where it stands, and the row before a
    // row that is not its document's first is its previous line.
    const QList<QPair<int, int>> expected{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}};
    for (int label = 0; label < table->row_count(); ++label) {
        // locate gives the document index and the line within it for a label.
        const auto [d, line] = table->locate(label);
        QCOMPARE(qMakePair(d, line), expected[label]);
        if (line > 0) {
            const auto [pd, pline] = table->locate(label - 1);
            QCOMPARE(table->document(pd).line(pline), *table->document(d).pre_line(line));
        }
    }
    // The C line, label 7 before the removal, is label 4 now.
    QCOMPARE(labels_in_scope(*table, scope_from(QStringLiteral("speakers=C"))), QList<int>{4});
    QCOMPARE(full->row_count(), 8); // the old table is unchanged
    // Removing a name that is not present gives a table with all 8 rows.
    QCOMPARE(full->without_document(QStringLiteral("nope"))->row_count(), 8);
}

void TestCorpus::locate_passes_over_empty_documents() {
    const auto table = file_table({{QStringLiteral("a"), QStringLiteral("1\n2")},
                                   {QStringLiteral("empty"), QString()},
                                   {QStringLiteral("also empty"), QString()},
                                   {QStringLiteral("b"), QStringLiteral("3\n4")}});
    QCOMPARE(table->row_count(), 4);
    QCOMPARE(table->locate(1), std::make_pair(0, 1));
    // Label 2 belongs to b at index 3, because the two empty documents own no rows.
    QCOMPARE(table->locate(2), std::make_pair(3, 0));
    QCOMPARE(table->locate(3), std::make_pair(3, 1));
    // A document with no lines contributes no labels, even when scoped by name.
    QCOMPARE(labels_in_scope(*table, scope_from(QStringLiteral("files=empty"))), QList<int>());
}

void TestCorpus::merge_label_round_trip_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("read_back");
    QTest::newRow("plain names") << QStringList{"a", "b"} << "Merge of: 'a' 'b'" << QStringList{"a", "b"};
    QTest::newRow("order kept") << QStringList{"b", "a", "c"} << "Merge of: 'b' 'a' 'c'" << QStringList{"b", "a", "c"};
    QTest::newRow("non-ASCII") << QStringList{"é", "Ω1"} << "Merge of: 'é' 'Ω1'" << QStringList{"é", "Ω1"};
    // The label is read back by splitting on white space, so a name with a blank comes back as
    // several names.
    QTest::newRow("blank splits a name") << QStringList{"my file", "b"} << "Merge of: 'my file' 'b'"
                                         << QStringList{"my", "file", "b"};
    QTest::newRow("no-break space splits too")
        << QStringList{"a\u00A0b"} << "Merge of: 'a\u00A0b'" << QStringList{"a", "b"};
    // Reading starts after the last colon, so 'x' and the 'a' of 'a:b' are lost.
    QTest::newRow("colon cuts the label")
        << QStringList{"x", "a:b", "c"} << "Merge of: 'x' 'a:b' 'c'" << QStringList{"b", "c"};
    // Quotes are removed rather than parsed, so "it's" reads back as 'its'.
    QTest::newRow("single quote removed") << QStringList{"it's"} << "Merge of: 'it's'" << QStringList{"its"};
    QTest::newRow("empty name") << QStringList{"", "a"} << "Merge of: '' 'a'" << QStringList{"", "a"};
    // With no names the label ends at the colon, with no trailing space.
    QTest::newRow("no names") << QStringList() << "Merge of:" << QStringList();
}

void TestCorpus::merge_label_round_trip() {
    QFETCH(QStringList, names);
    QFETCH(QString, label);
    QFETCH(QStringList, read_back);
    QCOMPARE(merge_label(names), label);
    QCOMPARE(names_in_merge_label(label), read_back);
}

void TestCorpus::printed_list_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("printed");
    QTest::newRow("empty") << QStringList() << "[]";
    QTest::newRow("two names") << QStringList{"a", "b"} << "['a', 'b']";
    // Names go in single quotes unless they contain a single quote and no double quote, in which
    // case double quotes are used; with both kinds, single quotes are used and the inner one is
    // escaped.
    QTest::newRow("single quote: double quotes") << QStringList{"it's"} << "[\"it's\"]";
    QTest::newRow("double quote: single quotes") << QStringList{"say \"hi\""} << "['say \"hi\"']";
    QTest::newRow("both quotes: escaped single quote") << QStringList{"it's \"x\""} << "['it\\'s \"x\"']";
    // A backslash is always doubled, whichever quotes are chosen.
    QTest::newRow("backslash doubled") << QStringList{"a\\b"} << "['a\\\\b']";
    QTest::newRow("backslash in double quotes") << QStringList{"a\\'b"} << "[\"a\\\\'b\"]";
    QTest::newRow("tab, line feed, carriage return") << QStringList{"t\tn\nr\r"} << "['t\\tn\\nr\\r']";
    // Control characters print as \x with two lower-case hex digits.
    QTest::newRow("control characters") << QStringList{QStringLiteral("\u0001\u007F\u0085")} << "['\\x01\\x7f\\x85']";
    QTest::newRow("separators other than the space")
        << QStringList{"a b\u00A0c\u2028\u3000"} << "['a b\\xa0c\\u2028\\u3000']";
    QTest::newRow("format, private use, unassigned")
        << QStringList{"\u200B\uE000\u0378"} << "['\\u200b\\ue000\\u0378']";
    // Beyond the BMP, an unprintable code point gets \U with eight digits, while a printable one
    // stays as it is.
    QTest::newRow("outside the BMP") << QStringList{QString::fromUcs4(U"\U000F0000\U0001F600")}
                                     << QString::fromUcs4(U"['\\U000f0000\U0001F600']");
    // A lone surrogate is escaped as its own code unit.
    QTest::newRow("lone surrogate") << QStringList{QString(QChar(0xD800))} << "['\\ud800']";
    QTest::newRow("letters as they are") << QStringList{"été", "Ω"} << "['été', 'Ω']";
}

void TestCorpus::printed_list() {
    QFETCH(QStringList, names);
    QFETCH(QString, printed);
    QCOMPARE(pelmora::printed_list(names), printed);
}

QTEST_GUILESS_MAIN(TestCorpus)
#include "test_corpus.moc"
