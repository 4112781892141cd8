/*
 * Tests the project file format: encode_project and decode_project in memory, write_project and
 * read_project on disk, and the JSON exports. The fixture builders make records where every entry
 * differs from its start value, and compare_records checks each entry after a round trip, so an
 * entry the reader drops makes a test fail. Hand-built CBOR helpers (project_of, one_document,
 * raw) produce inputs the writer never makes. These are read both from memory and from a file, and
 * each must fail with a message and leave the target record unchanged. Other tests set process
 * limits (file size, address space, folder permissions) to check that a failed save keeps the old
 * file and that saving streams.
 */
#include "../hostile_files.h"
#include "corpus/ingestion.h"
#include "corpus/line_table_json.h"
#include "project/project_file.h"
#include "project/project_json.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace pelmora;

// Registering ProjectRecord as a metatype lets round_trip_data use it as a QTest data column.
Q_DECLARE_METATYPE(pelmora::ProjectRecord)

namespace {

using Speakers = std::vector<std::optional<QString>>;

// Three documents. The first covers a line without a speaker, a line with two speakers, an empty
// line with an empty code, non-BMP characters and a null beside a real speaker. The second has no
// lines. The third has a non-ASCII name and an astral speaker code. The table has 6 + 0 + 1 = 7
// rows, the count json_summary expects.
LineTable::Ptr fixture_table() {
    Document::Builder rosa(QStringLiteral("interview_rosa"));
    rosa.add_line(u"[INT] so tell me", {QStringLiteral("INT")});
    // A line whose single speaker is null, not an empty code.
    rosa.add_line(u"mm", {std::nullopt});
    rosa.add_line(u"[A] yes [B] no", {QStringLiteral("A"), QStringLiteral("B")});
    // An empty text with an empty speaker code, so empty strings must survive the table encoding
    // too.
    rosa.add_line(u"", {QStringLiteral("")});
    // A line with two speakers, the second null, so the per-line speaker list may mix codes and
    // nulls.
    rosa.add_line(u"école naïve Größe 😀 𝄞", {QStringLiteral("A"), std::nullopt});
    rosa.add_line(u"[INT] again", {QStringLiteral("INT")});
    // Built but given no lines, so compare_tables sees a document that contributes no rows.
    Document::Builder empty(QStringLiteral("empty"));
    Document::Builder astral(QStringLiteral("ünï😀"));
    astral.add_line(u"only line", {QStringLiteral("😀")});
    return LineTable::from_documents({rosa.finish(), empty.finish(), astral.finish()});
}

// Every entry away from its start value, so that an entry the reader drops shows up.
ProjectRecord full_record() {
    // Starts from the start values; each assignment below moves one entry away from them.
    ProjectRecord r;
    r.combined_files_lines = fixture_table();
    r.listview_speaker_code = QStringList{"INT", "A", "B", "", "😀"};
    // An empty list, which must stay distinct from an absent value after a round trip.
    r.listview_files_conc = QStringList{};
    r.listview_files_conc_merged = QStringList{"interview_rosa", "ünï😀"};
    r.listview_speaker_code_merged = QStringList{"INT + A"};
    r.conc_selected_files = QStringList{"interview_rosa", "empty"};
    r.conc_selected_speakers = QStringLiteral("INT");
    // Holds a quote, a backslash, a tab and an emoji, so both the CBOR text and the JSON escaping
    // are tested.
    r.lineEdit = QStringLiteral("walk\"\\\t 😀");
    r.radio_single_wd = false;
    r.radio_multi_wd = true;
    r.radio_equals = false;
    r.radio_starts_with = true;
    r.radio_ends_with = true;
    r.radio_anywhere = true;
    r.label_itm_sel_conc = QStringLiteral("Speakers: INT");
    r.radio_search_all = false;
    r.radio_search_merged = true;
    r.radio_search_selection = true;
    r.radio_sort_alpha = false;
    r.radio_sort_frequency = true;
    r.label_file_name = QStringLiteral("Größe");
    // An unset selection next to an empty-list selection; describe renders them as "null" and
    // "list []", so swapping them is caught.
    r.wordlist_selected_files = std::nullopt;
    r.wordlist_selected_speakers = QStringList{};
    r.label_FileName = QStringLiteral("𝄞");
    // The second row is empty, so the clipboard encoding must keep rows of zero cells.
    r.table_results_to_export_model =
        std::vector<QStringList>{{"INT", "1", "so", "tell", "me", "interview_rosa"}, {}, {"", "😀"}};
    // The misspelled key is deliberate data: a mapping from one code to a corrected one.
    r.speaker_map.set(QStringLiteral("JSUTICE"), QStringLiteral("JUSTICE"));
    // A mapping whose target is null; the rejection tests show a null second element is allowed,
    // while a null code or a null document is not.
    r.speaker_map.set(QStringLiteral("laughs"), std::nullopt);
    // The optional third argument restricts the mapping to one document; in JSON this entry
    // appears as a three-element array.
    r.speaker_map.set(QStringLiteral("INT"), QStringLiteral("Rosa"), QStringLiteral("interview_rosa"));
    r.speaker_map.set(QStringLiteral(""), QStringLiteral("😀"));
    r.kwic_sort = QStringList{QStringLiteral("R1"), QStringLiteral("L2")};
    r.notes_not_speech = true;
    return r;
}

// The fixture with times on its first document: none, negative, large, a start without an end.
ProjectRecord timed_record() {
    // Only the first document gets times; the other two are taken over unchanged, so the times
    // entry covers one document.
    ProjectRecord r = full_record();
    // Taken by reference from the table that the next statement replaces. The new table is built
    // from copies of the shared pointers before the assignment runs.
    const auto& rosa = r.combined_files_lines->document_ptr(0);
    // 2^40 does not fit in 32 bits, so a 32-bit time field would lose it.
    const std::int64_t large = std::int64_t(1) << 40;
    const LineTimes times{{0, kNoTime, -500, 3723000, large, 7}, {1200, kNoTime, 0, kNoTime, large + 1, 8}};
    r.combined_files_lines = LineTable::from_documents(
        {rosa->with_times(times), r.combined_files_lines->document_ptr(1), r.combined_files_lines->document_ptr(2)});
    return r;
}

// Flattens a Selection into readable text so QCOMPARE can print a mismatch; QCOMPARE on the
// variant itself would show nothing useful.
QString describe(const Selection& s) {
    if (!s)
        return QStringLiteral("null");
    // A set Selection holds either a QString or a QStringList; the text case is tried first and
    // anything else is read as a list.
    if (const auto* text = std::get_if<QString>(&*s))
        return QStringLiteral("text ") + *text;
    return QStringLiteral("list [") + std::get<QStringList>(*s).join(QLatin1Char('|')) + QLatin1Char(']');
}

// Runs write_json_lines into an in-memory buffer, so two tables can be compared byte for byte over
// every row.
QByteArray json_lines(const LineTable& table) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    write_json_lines(table, &buffer);
    return out;
}

// Names and line counts (a document without lines has no rows), then every row.
void compare_tables(const LineTable::Ptr& actual_ptr, const LineTable::Ptr& expected_ptr) {
    // A null table pointer counts as the empty table, so a record with no table and one with an
    // empty table compare equal.
    const LineTable::Ptr actual_table = actual_ptr ? actual_ptr : LineTable::empty();
    const LineTable::Ptr expected_table = expected_ptr ? expected_ptr : LineTable::empty();
    const LineTable& actual = *actual_table;
    const LineTable& expected = *expected_table;
    QCOMPARE(actual.document_count(), expected.document_count());
    // Names and line counts are checked per document because a document without lines adds no rows
    // and would otherwise be invisible in the row output.
    for (int d = 0; d < expected.document_count(); ++d) {
        QCOMPARE(actual.document(d).name(), expected.document(d).name());
        QCOMPARE(actual.document(d).line_count(), expected.document(d).line_count());
    }
    QCOMPARE(actual.row_count(), expected.row_count());
    // The JSON lines include speakers, line numbers and neighbouring lines, so matching output
    // means every row matched.
    QCOMPARE(json_lines(actual), json_lines(expected));
}

// Compares every ProjectRecord entry one by one; selections go through describe so that null, text
// and list forms stay distinct.
void compare_records(const ProjectRecord& a, const ProjectRecord& e) {
    compare_tables(a.combined_files_lines, e.combined_files_lines);
    QCOMPARE(a.listview_speaker_code, e.listview_speaker_code);
    QCOMPARE(a.listview_files_conc, e.listview_files_conc);
    QCOMPARE(a.listview_files_conc_merged, e.listview_files_conc_merged);
    QCOMPARE(a.listview_speaker_code_merged, e.listview_speaker_code_merged);
    QCOMPARE(describe(a.conc_selected_files), describe(e.conc_selected_files));
    QCOMPARE(describe(a.conc_selected_speakers), describe(e.conc_selected_speakers));
    QCOMPARE(a.lineEdit, e.lineEdit);
    QCOMPARE(a.radio_single_wd, e.radio_single_wd);
    QCOMPARE(a.radio_multi_wd, e.radio_multi_wd);
    QCOMPARE(a.radio_equals, e.radio_equals);
    QCOMPARE(a.radio_starts_with, e.radio_starts_with);
    QCOMPARE(a.radio_ends_with, e.radio_ends_with);
    QCOMPARE(a.radio_anywhere, e.radio_anywhere);
    QCOMPARE(a.label_itm_sel_conc, e.label_itm_sel_conc);
    QCOMPARE(a.radio_search_all, e.radio_search_all);
    QCOMPARE(a.radio_search_merged, e.radio_search_merged);
    QCOMPARE(a.radio_search_selection, e.radio_search_selection);
    QCOMPARE(a.radio_sort_alpha, e.radio_sort_alpha);
    QCOMPARE(a.radio_sort_frequency, e.radio_sort_frequency);
    QCOMPARE(a.label_file_name, e.label_file_name);
    QCOMPARE(describe(a.wordlist_selected_files), describe(e.wordlist_selected_files));
    QCOMPARE(describe(a.wordlist_selected_speakers), describe(e.wordlist_selected_speakers));
    QCOMPARE(a.label_FileName, e.label_FileName);
    // Presence is checked first, because dereferencing an unset clipboard would be undefined.
    QCOMPARE(a.table_results_to_export_model.has_value(), e.table_results_to_export_model.has_value());
    if (e.table_results_to_export_model) {
        // Row count, then each row, so a failure points at the first differing row.
        QCOMPARE(a.table_results_to_export_model->size(), e.table_results_to_export_model->size());
        for (std::size_t i = 0; i < e.table_results_to_export_model->size(); ++i)
            QCOMPARE((*a.table_results_to_export_model)[i], (*e.table_results_to_export_model)[i]);
    }
    // QVERIFY instead of QCOMPARE, since the speaker map only offers an equality operator here.
    QVERIFY(a.speaker_map == e.speaker_map);
    QCOMPARE(a.kwic_sort, e.kwic_sort);
    QCOMPARE(a.notes_not_speech, e.notes_not_speech);
}

// ---- hand-made CBOR for inputs the writer never produces ----

// A byte literal that may hold NUL bytes.
template <std::size_t N> QByteArray raw(const char (&bytes)[N]) {
    return QByteArray(bytes, static_cast<int>(N - 1));
}

// Serializes a single value in Qt's standard CBOR form, used for keys and values in hand-made
// files.
QByteArray cbor(QCborValue v) {
    return v.toCbor();
}

// A project map of indefinite length holding exactly these entries (raw CBOR values).
QByteArray project_of(const QVector<QPair<QString, QByteArray>>& entries) {
    QByteArray out("\xD9\xD9\xF7\xBF");
    for (const auto& e : entries)
        out += cbor(e.first) + e.second;
    return out + '\xFF';
}

// The one-entry form used by most rejection rows.
QByteArray project_of(const QString& key, const QByteArray& value) {
    return project_of({{key, value}});
}

// A line table of one document: name, codes, lines, speaker lists. (A braced QCborArray holding
// one QCborArray copies it, so nested arrays are wrapped in QCborValue.)
QByteArray one_document(const QCborArray& codes, const QCborArray& lines, const QCborArray& speakers) {
    return cbor(QCborArray{QCborValue(QCborArray{QStringLiteral("doc"), codes, lines, speakers})});
}

// A linear congruential step per byte, keeping the top 8 bits of the state; the same seed always
// gives the same bytes, so the random rows are reproducible.
QByteArray pseudo_random_bytes(int n, quint32 seed) {
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out += static_cast<char>(seed >> 24);
    }
    return out;
}

// On failure it returns a marker text rather than empty bytes, so a missing file can never match
// expected empty content.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

// True only when the open succeeds and every byte is written.
bool write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each slot ending in _data supplies rows for the slot of the same name without the suffix.
class TestProjectFile : public QObject {
    Q_OBJECT

private slots:
    void round_trip_data();
    void round_trip();
    void layout();
    void line_table_is_compact();
    void line_times_entry();
    void rejects_hostile_input_data();
    void rejects_hostile_input();
    void rejects_every_truncation();
    void missing_entries_take_start_values();
    void accepts_other_valid_encodings();
    void failed_write_keeps_existing_file_data();
    void failed_write_keeps_existing_file();
    void one_document_limit();
    void save_streams_to_the_file();
    void read_reports_progress_and_can_be_cancelled();
    void read_reports_unopenable_file();
    void read_refuses_other_files_data();
    void read_refuses_other_files();
    void json_summary();
    void json_full_rows();
};

// Four records: one with every entry moved, the start values, one with an empty clipboard and a
// list selection, and one with line times.
void TestProjectFile::round_trip_data() {
    QTest::addColumn<ProjectRecord>("record");
    QTest::newRow("every kind of value") << full_record();
    QTest::newRow("start values") << ProjectRecord{};
    ProjectRecord empty_clipboard = full_record();
    // An empty clipboard, distinct from the unset one in the start record.
    empty_clipboard.table_results_to_export_model = std::vector<QStringList>{};
    // Switches conc_selected_speakers from the text form to the list form.
    empty_clipboard.conc_selected_speakers = QStringList{"A"};
    QTest::newRow("empty clipboard, list selection") << empty_clipboard;
    QTest::newRow("line times") << timed_record();
}

// Decodes into a filled record, re-encodes, then repeats through a real file, checking that the
// file bytes equal the in-memory encoding.
void TestProjectFile::round_trip() {
    QFETCH(ProjectRecord, record);
    const QByteArray bytes = encode_project(record);

    // The target starts full, so any entry decoding left unset would keep a fixture value and fail
    // the comparison with the start-values row.
    ProjectRecord decoded = full_record();
    decoded.table_results_to_export_model.reset();
    QString error;
    QVERIFY2(decode_project(bytes, &decoded, &error), qPrintable(error));
    compare_records(decoded, record);
    // Stops before the byte comparison, whose difference would only repeat the failure already
    // reported.
    if (QTest::currentTestFailed())
        return;
    // Re-encoding the decoded record must give identical bytes, so the encoding is deterministic
    // and lossless for these records.
    QCOMPARE(encode_project(decoded), bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.pmr"));
    QVERIFY(write_project(record, path));
    QCOMPARE(read_all(path), bytes);
    ProjectRecord from_file;
    QVERIFY2(read_project(path, &from_file, &error), qPrintable(error));
    compare_records(from_file, record);
}

void TestProjectFile::layout() {
    // The header layout and the key order are part of the format; project_keys() is the reference
    // order.
    const QByteArray bytes = encode_project(full_record());
    // Self-describe tag, then a map of 28 entries (major type 5, count in the next byte).
    QCOMPARE(bytes.left(5).toHex(), QByteArray("d9d9f7b81c"));

    QCborStreamReader reader(bytes);
    QVERIFY(reader.isTag());
    reader.next();
    QVERIFY(reader.isMap());
    reader.enterContainer();
    QStringList keys;
    QList<QCborStreamReader::Type> kinds;
    // Each step reads a key as a string, then next() skips that key's value after its type has
    // been noted.
    while (reader.hasNext() && reader.lastError() == QCborError::NoError) {
        keys.append(reader.readString().data);
        // A second read must report the end of the string, so every key is written as a single
        // chunk.
        QCOMPARE(reader.readString().status, QCborStreamReader::EndOfString);
        kinds.append(reader.type());
        reader.next();
    }
    QCOMPARE(reader.lastError(), QCborError::NoError);
    QCOMPARE(keys, project_keys());

    using T = QCborStreamReader;
    // Value kinds in key order. Booleans and the unset wordlist file selection read as SimpleType,
    // and the text-form speaker selection reads as String.
    const QList<T::Type> expected{
        T::Array,      T::Array,      T::Array,      T::Array,      T::Array,      T::Array,      T::String,
        T::String,     T::SimpleType, T::SimpleType, T::SimpleType, T::SimpleType, T::SimpleType, T::SimpleType,
        T::String,     T::SimpleType, T::SimpleType, T::SimpleType, T::SimpleType, T::SimpleType, T::String,
        T::SimpleType, T::Array,      T::String,     T::Array,      T::Array,      T::Array,      T::SimpleType};
    QCOMPARE(kinds, expected);
}

void TestProjectFile::line_times_entry() {
    // The optional entry comes after the 28 and only with times, so that files without times
    // stay as they were; a reader that does not know it skips it as any unknown entry.
    const QByteArray bytes = encode_project(timed_record());
    // The map count byte is one higher than layout()'s 28, for the added line_times entry.
    QCOMPARE(bytes.left(5).toHex(), QByteArray("d9d9f7b81d"));
    // The JSON summary also puts line_times last and reports one document with times.
    QVERIFY(project_to_json(timed_record(), false)
                .endsWith("\"notes_not_speech\": true,\n  \"line_times\": {\"documents\": 1}\n}\n"));
    // Finds the encoded key; its first byte is the text header, so the key's letters start one
    // byte later.
    const int at = bytes.indexOf(cbor(QStringLiteral("line_times")));
    QVERIFY(at > bytes.indexOf(cbor(QStringLiteral("kwic_sort"))));
    ProjectRecord record;
    QString error;
    // Overwrites the 10 letters of the key with an unknown name. The decoder must skip that entry
    // and return a table without times that matches the untimed fixture.
    QVERIFY2(decode_project(QByteArray(bytes).replace(at + 1, 10, "line_timez"), &record, &error), qPrintable(error));
    QVERIFY(!record.combined_files_lines->document(0).has_times());
    QCOMPARE(json_lines(*record.combined_files_lines), json_lines(*full_record().combined_files_lines));

    // Entries come in any order: times before the table they belong to.
    const QByteArray document = cbor(QCborArray{
        QCborValue(QCborArray{QStringLiteral("doc"), QCborArray{}, QCborArray{QStringLiteral("a"), QStringLiteral("b")},
                              QCborArray{QCborValue(nullptr), QCborValue(nullptr)}})});
    const QByteArray times = cbor(QCborArray{
        QCborValue(QCborArray{QCborArray{1500, QCborValue(nullptr)}, QCborArray{2000, QCborValue(nullptr)}})});
    QVERIFY2(decode_project(project_of({{"line_times", times}, {"combined_files_lines", document}}), &record, &error),
             qPrintable(error));
    const Document& doc = record.combined_files_lines->document(0);
    QCOMPARE(doc.start_ms(0), std::optional<std::int64_t>(1500));
    QCOMPARE(doc.end_ms(0), std::optional<std::int64_t>(2000));
    QCOMPARE(doc.start_ms(1), std::nullopt);
}

// 3000 lines cycling over three codes, every 100th line with a second speaker; the whole project
// must stay under 110% of the raw UTF-8 text size.
void TestProjectFile::line_table_is_compact() {
    // Only the trimmed texts and small speaker indexes are stored, not the neighbouring lines.
    Document::Builder builder(QStringLiteral("big"));
    const QStringList codes{"S01", "S02", "S03"};
    qsizetype text_bytes = 0;
    for (int i = 0; i < 3000; ++i) {
        // Every line has its own text, so repetition cannot make the size look small.
        const QString line = QStringLiteral("[S0%1] line %2 of the straße with some words in it").arg(i % 3 + 1).arg(i);
        text_bytes += line.toUtf8().size();
        Speakers speakers{codes[i % 3]};
        if (i % 100 == 0)
            speakers.push_back(codes[(i + 1) % 3]);
        builder.add_line(line, speakers);
    }
    ProjectRecord r;
    r.combined_files_lines = LineTable::from_documents({builder.finish()});
    const qsizetype size = encode_project(r).size();
    // Integer arithmetic: for example, 100000 text bytes allow up to 109999 encoded bytes.
    QVERIFY2(size < text_bytes * 11 / 10, qPrintable(QStringLiteral("%1 bytes for %2").arg(size).arg(text_bytes)));
}

// Each row pairs input bytes with a part of the expected message. The phrases not_project,
// incomplete and damaged tell apart an unrecognised start, too few bytes and malformed structure.
void TestProjectFile::rejects_hostile_input_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // a part of the expected message; empty accepts any

    const QString not_project = QStringLiteral("not a Pelmora project");
    const QString incomplete = QStringLiteral("incomplete");
    const QString damaged = QStringLiteral("damaged");
    // Valid bytes reused for truncation and trailing-data rows.
    const QByteArray valid = encode_project(full_record());
    // The self-describe tag alone, prefixed to hand-made bodies.
    const QByteArray tag("\xD9\xD9\xF7");

    QTest::newRow("empty file") << QByteArray() << not_project;
    QTest::newRow("random bytes") << pseudo_random_bytes(512, 7) << not_project;
    // Any message is accepted here, since random bytes after a valid tag may fail in several ways.
    QTest::newRow("random bytes after the tag") << tag + pseudo_random_bytes(512, 11) << QString();
    QTest::newRow("JSON") << QByteArray("{\"lineEdit\": \"walk\"}") << not_project;
    QTest::newRow("wrong tag") << QByteArray("\xD9\xD9\xF8\xA0") << not_project;
    // Dropping the first three bytes removes the tag, so a valid map alone is not taken for a
    // project.
    QTest::newRow("map without tag") << valid.mid(3) << not_project;
    QTest::newRow("array instead of map") << tag + cbor(QCborArray{1, 2}) << not_project;
    QTest::newRow("tag only") << tag << incomplete;
    // Per layout(), cut 4 stops inside the map header before its count byte and cut 5 right after
    // it; the others stop mid-body or one byte short.
    for (int cut : {4, 5, 40, valid.size() / 2, valid.size() - 1})
        QTest::addRow("truncated to %d bytes", cut) << valid.left(cut) << incomplete;
    // Anything after the one top-level value is refused, including a second full project.
    QTest::newRow("trailing byte") << valid + '\0' << QStringLiteral("extra data");
    QTest::newRow("two projects") << valid + valid << QStringLiteral("extra data");

    // Repeating an entry is refused rather than letting the later value win, even for names the
    // reader otherwise ignores.
    QTest::newRow("duplicate key") << project_of({{"lineEdit", cbor("a")}, {"lineEdit", cbor("b")}})
                                   << QStringLiteral("The entry lineEdit appears twice.");
    QTest::newRow("duplicate unknown key")
        << project_of({{"later", cbor(1)}, {"later", cbor(1)}}) << QStringLiteral("appears twice");
    QTest::newRow("key that is not text") << tag + cbor(QCborMap{{1, 2}}) << damaged;
    // The map ends after a key, so the value is missing.
    QTest::newRow("key without value") << tag + QByteArray("\xBF") + cbor("lineEdit") + '\xFF' << QString();

    const auto wrong = [](const char* key) {
        return QStringLiteral("The entry %1 holds the wrong kind of value.").arg(QLatin1String(key));
    };
    QTest::newRow("number for text") << project_of("lineEdit", cbor(5)) << wrong("lineEdit");

    // A one-line document with a null speaker, used as the table that line_times rows are checked
    // against.
    const QByteArray one_line =
        one_document(QCborArray{}, QCborArray{QStringLiteral("a")}, QCborArray{QCborValue(nullptr)});
    // Builds a project with that table and times for one document, where starts and ends are the
    // given values.
    const auto times_of = [&](const QCborValue& starts, const QCborValue& ends) {
        return project_of({{"combined_files_lines", one_line},
                           {"line_times", cbor(QCborArray{QCborValue(QCborArray{starts, ends})})}});
    };
    const QString mismatch = QStringLiteral("The entry line_times does not match the line table.");
    // Two document entries in line_times against a one-document table.
    QTest::newRow("line times of more documents")
        << project_of({{"combined_files_lines", one_line},
                       {"line_times", cbor(QCborArray{QCborValue(nullptr), QCborValue(nullptr)})}})
        << mismatch;
    // Two times per list for a document of one line.
    QTest::newRow("line times of more lines") << times_of(QCborArray{1, 2}, QCborArray{3, 4}) << mismatch;
    QTest::newRow("line time as text") << times_of(QCborArray{"1"}, QCborArray{2}) << wrong("line_times");
    // A document entry with starts but no ends list.
    QTest::newRow("line times without ends")
        << project_of({{"combined_files_lines", one_line},
                       {"line_times", cbor(QCborArray{QCborValue(QCborArray{QCborArray{1}})})}})
        << wrong("line_times");
    // The lowest 64-bit value is refused as out of range, not accepted as a time.
    QTest::newRow("line time out of range")
        << times_of(QCborArray{std::numeric_limits<qint64>::min()}, QCborArray{2}) << QStringLiteral("out of range");
    // Empty lists that would otherwise be accepted, so only the repetition is under test.
    QTest::newRow("line times twice") << project_of(
                                             {{"line_times", cbor(QCborArray{})}, {"line_times", cbor(QCborArray{})}})
                                      << QStringLiteral("The entry line_times appears twice.");
    QTest::newRow("bytes for text") << project_of("label_FileName", cbor(QByteArray("x"))) << wrong("label_FileName");
    // A tag in front of a text makes the value the wrong kind, even though the text inside is
    // valid.
    QTest::newRow("tagged text") << project_of("lineEdit", "\xC0" + cbor("x")) << wrong("lineEdit");
    QTest::newRow("text for boolean") << project_of("radio_equals", cbor("true")) << wrong("radio_equals");
    QTest::newRow("null for boolean") << project_of("radio_anywhere", cbor(nullptr)) << wrong("radio_anywhere");
    QTest::newRow("number in a list") << project_of("listview_files_conc", cbor(QCborArray{"a", 1}))
                                      << wrong("listview_files_conc");
    // These rows fix the speaker map entry shape: two or three texts, the third naming a document
    // and never null, and the code never null.
    QTest::newRow("speaker map entry of one text")
        << project_of("speaker_map", cbor(QCborArray{QCborValue(QCborArray{"A"})})) << wrong("speaker_map");
    QTest::newRow("speaker map entry of four texts")
        << project_of("speaker_map", cbor(QCborArray{QCborValue(QCborArray{"A", "B", "C", "D"})}))
        << wrong("speaker_map");
    QTest::newRow("speaker map document that is null")
        << project_of("speaker_map", cbor(QCborArray{QCborValue(QCborArray{"A", "B", nullptr})}))
        << wrong("speaker_map");
    QTest::newRow("number for the notes setting")
        << project_of("notes_not_speech", cbor(1)) << wrong("notes_not_speech");
    QTest::newRow("speaker map code that is null")
        << project_of("speaker_map", cbor(QCborArray{QCborValue(QCborArray{nullptr, "B"})})) << wrong("speaker_map");
    QTest::newRow("speaker map of texts")
        << project_of("speaker_map", cbor(QCborArray{"A", "B"})) << wrong("speaker_map");
    QTest::newRow("null for list") << project_of("listview_speaker_code", cbor(nullptr))
                                   << wrong("listview_speaker_code");
    QTest::newRow("number for selection") << project_of("conc_selected_files", cbor(3)) << wrong("conc_selected_files");
    QTest::newRow("clipboard row not a list") << project_of("table_results_to_export_model", cbor(QCborArray{"row"}))
                                              << wrong("table_results_to_export_model");
    QTest::newRow("map for line table") << project_of("combined_files_lines", cbor(QCborMap{}))
                                        << wrong("combined_files_lines");
    // A document must have exactly four parts: name, codes, lines and speaker lists.
    QTest::newRow("document of three parts")
        << project_of("combined_files_lines",
                      cbor(QCborArray{QCborValue(QCborArray{"doc", QCborArray{}, QCborArray{}})}))
        << wrong("combined_files_lines");
    QTest::newRow("document of five parts")
        << project_of("combined_files_lines",
                      cbor(QCborArray{QCborValue(QCborArray{"doc", QCborArray{}, QCborArray{}, QCborArray{}, 0})}))
        << wrong("combined_files_lines");
    // Speakers are stored as indexes into the document's codes; a text in that place is refused.
    QTest::newRow("text as speaker") << project_of("combined_files_lines", one_document({"A"}, {"hi"}, {"A"}))
                                     << wrong("combined_files_lines");

    const QString out_of_range = QStringLiteral("A speaker of the document doc is out of range.");
    // Index 1 with one code, index 0 with no codes, -1, and index 2 among two codes are all
    // refused with the same message.
    QTest::newRow("speaker index out of range")
        << project_of("combined_files_lines", one_document({"A"}, {"hi"}, {1})) << out_of_range;
    QTest::newRow("speaker index without codes")
        << project_of("combined_files_lines", one_document({}, {"hi"}, {0})) << out_of_range;
    QTest::newRow("negative speaker index")
        << project_of("combined_files_lines", one_document({"A"}, {"hi"}, {-1})) << out_of_range;
    QTest::newRow("index out of range in a longer list")
        << project_of("combined_files_lines", one_document({"A", "B"}, {"hi"}, {QCborValue(QCborArray{0, 2})}))
        << out_of_range;
    // A line may not have an empty speaker list; a line without a speaker still lists one entry.
    QTest::newRow("empty speaker list") << project_of("combined_files_lines",
                                                      one_document({"A"}, {"hi"}, {QCborValue(QCborArray{})}))
                                        << QStringLiteral("no speaker list");
    // Speaker lists must match lines one to one in both directions.
    QTest::newRow("more speaker lists than lines")
        << project_of("combined_files_lines", one_document({"A"}, {"hi"}, {0, 0})) << QStringLiteral("more speaker");
    QTest::newRow("fewer speaker lists than lines")
        << project_of("combined_files_lines", one_document({"A"}, {"hi", "ho"}, {0}))
        << QStringLiteral("fewer speaker");
    // Here the braced array has two elements, so the single-element copy problem noted above
    // one_document does not arise.
    const QCborArray empty_doc{"doc", QCborArray{}, QCborArray{}, QCborArray{}};
    // Document names must be unique within a table.
    QTest::newRow("duplicate document names")
        << project_of("combined_files_lines", cbor(QCborArray{empty_doc, empty_doc}))
        << QStringLiteral("The document name doc appears twice.");

    // Text is checked for valid UTF-8 in values, keys and document lines alike.
    const QString bad_utf8 = QStringLiteral("not valid UTF-8");
    QTest::newRow("invalid UTF-8 in a text") << project_of("lineEdit", "\x62\xC3\x28") << bad_utf8;
    QTest::newRow("encoded surrogate in a key") << tag + "\xA1\x63\xED\xA0\x80" + cbor(1) << bad_utf8;
    QTest::newRow("overlong UTF-8 in a line")
        << project_of("combined_files_lines",
                      "\x81\x84" + cbor("doc") + "\x80\x81\x62\xC0\xAF\x81\xF6") // [["doc", [], ["\xC0\xAF"], [null]]]
        << bad_utf8;
    // A byte-string chunk inside chunked text is a structural fault, reported as damage rather
    // than as bad UTF-8.
    QTest::newRow("bytes chunk in chunked text") << project_of("lineEdit", "\x7F\x41\x61\xFF") << damaged;

    // 100000 nested one-element arrays under an unknown key must be stopped by a depth limit
    // instead of exhausting the stack.
    QTest::newRow("deep nesting in an unknown key")
        << project_of("later", QByteArray(100000, '\x81') + '\0') << QStringLiteral("nested too deeply");
    // Openers with no closing bytes; any message is accepted, since the input ends before any
    // limit is reached.
    QTest::newRow("deep indefinite maps in an unknown key")
        << project_of("later", QByteArray(100000, '\xBF')) << QString();
    QTest::newRow("long run of tags") << project_of("later", QByteArray(200000, '\xC6')) << QString();
    // Declared lengths far larger than the file: the reader must refuse them without trying to
    // allocate that much.
    QTest::newRow("huge text length") << project_of("lineEdit", "\x7B\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF") << QString();
    QTest::newRow("text longer than the file") << project_of("lineEdit", raw("\x7A\x3B\x9A\xCA\x00"
                                                                             "abc"))
                                               << QString();
    QTest::newRow("text chunk longer than the file")
        << project_of("lineEdit", "\x7F\x7A\x77\x62\xC3\xA9\xFF") << incomplete;
    QTest::newRow("bytes longer than the file in an unknown key")
        << project_of("later", "\x5A\x5A\x5A\x5A\x5A") << incomplete;
    // The declared count cannot be backed by the one element that follows.
    QTest::newRow("huge list length") << project_of("listview_files_conc",
                                                    "\x9B\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + cbor("a"))
                                      << QString();
    QTest::newRow("huge line table length") << project_of("combined_files_lines", "\x9A\x7F\xFF\xFF\xFF") << QString();
    // A map declaring a huge entry count directly after the tag.
    QTest::newRow("huge map length") << tag + "\xBB\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" << QString();
    QTest::newRow("huge length in an unknown key")
        << project_of("later", "\x5B\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF") << QString();
    // Counts that the bytes after them cannot hold are refused before they size anything.
    QTest::newRow("more lines declared than bytes follow")
        << project_of("combined_files_lines", "\x81\x84" + cbor("doc") + "\x80\x9A\x7F\xFF\xFF\xFF" + cbor(""))
        << incomplete;
    // A map declaring far more entries than its one key can supply.
    QTest::newRow("more entries declared than bytes follow")
        << tag + "\xBA\x00\x10\x00\x00" + cbor("lineEdit") << incomplete;
}

// From memory and streamed from a file alike.
void TestProjectFile::rejects_hostile_input() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.pmr"));
    QVERIFY(write_all(path, bytes));
    for (const bool from_file : {false, true}) {
        ProjectRecord record;
        // Set beforehand so it can be checked after the failed read.
        record.lineEdit = QStringLiteral("kept");
        QString message;
        QVERIFY(!(from_file ? read_project(path, &record, &message) : decode_project(bytes, &record, &message)));
        // An empty expected part is contained in any message, so those rows only require a
        // failure; the next check still demands a nonempty message.
        QVERIFY2(message.contains(error), qPrintable(message));
        QVERIFY(!message.isEmpty());
        QCOMPARE(record.lineEdit, QStringLiteral("kept")); // a failed read changes nothing
    }
}

// Every prefix of a valid file, from zero bytes to one short, must fail, and the file reader must
// give the same message as the memory decoder.
void TestProjectFile::rejects_every_truncation() {
    const QByteArray valid = encode_project(full_record());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.pmr"));
    for (int cut = 0; cut < valid.size(); ++cut) {
        ProjectRecord record;
        QString error;
        // The failing cut length is printed, so the exact byte position can be found.
        QVERIFY2(!decode_project(valid.left(cut), &record, &error), qPrintable(QString::number(cut)));
        QVERIFY2(!error.isEmpty(), qPrintable(QString::number(cut)));
        QVERIFY(write_all(path, valid.left(cut)));
        QString file_error;
        QVERIFY2(!read_project(path, &record, &file_error), qPrintable(QString::number(cut)));
        QCOMPARE(file_error, error);
    }
}

// Decoding resets the entries a file leaves out, instead of keeping what the record held before.
void TestProjectFile::missing_entries_take_start_values() {
    ProjectRecord record = full_record();
    QString error;
    // The tag and an empty map: a valid project with no entries at all.
    QVERIFY2(decode_project(QByteArray("\xD9\xD9\xF7\xA0"), &record, &error), qPrintable(error));
    compare_records(record, ProjectRecord{});
    // An empty map still leaves a table object, not a null pointer, while the clipboard stays
    // unset.
    QVERIFY(record.combined_files_lines);
    QVERIFY(!record.table_results_to_export_model);

    record = full_record();
    // Only one entry present: it takes its value and every other entry takes its start value.
    QVERIFY2(decode_project(project_of("radio_sort_frequency", cbor(true)), &record, &error), qPrintable(error));
    ProjectRecord expected;
    expected.radio_sort_frequency = true;
    compare_records(record, expected);
}

void TestProjectFile::accepts_other_valid_encodings() {
    // Chunked texts, indefinite arrays, a one-entry speaker list written as an array, unknown
    // entries of every kind, and keys in another order all read as the plain form would.
    QByteArray unknown_nested = QByteArray(20, '\x81') + cbor(QCborMap{{"x", QCborArray{1.5, QByteArray("b")}}});
    // An indefinite table holding document "doc" with codes A and B, a line chunked as "he" and
    // "llo", and the speaker index 1 given as a one-element array, so the row should read speaker
    // B.
    QByteArray table = "\x9F\x84" + cbor("doc") + cbor(QCborArray{"A", "B"}) + "\x9F\x7F\x62he\x63llo\xFF\xFF" +
                       cbor(QCborArray{QCborValue(QCborArray{1})}) + "\xFF";
    // The lineEdit text is split into two chunks that join to "wék".
    const QByteArray bytes = project_of({{"lineEdit", "\x7F\x61w\x63\xC3\xA9k\xFF"},
                                         {"later", unknown_nested},
                                         {"tagged", "\xC6\xC6" + cbor(QCborArray{nullptr, true, -4})},
                                         {"chunked bytes", "\x5F\x41x\x41y\xFF"},
                                         {"combined_files_lines", table},
                                         {"conc_selected_speakerss", "\x9F\x61"
                                                                     "A\xFF"},
                                         {"radio_equals", cbor(false)}});
    ProjectRecord record;
    QString error;
    QVERIFY2(decode_project(bytes, &record, &error), qPrintable(error));
    QCOMPARE(record.lineEdit, QStringLiteral("wék"));
    QCOMPARE(describe(record.conc_selected_speakers), QStringLiteral("list [A]"));
    QCOMPARE(record.radio_equals, false);
    QCOMPARE(record.combined_files_lines->row_count(), 1);
    QCOMPARE(json_lines(*record.combined_files_lines),
             QByteArray("{\"file_name\":\"doc\",\"line_number\":1,\"speaker_name\":[\"B\"],\"pre_line\":null,"
                        "\"current_line\":\"hello\",\"next_line\":null}\n"));
}

// Two ways to make the save fail: a folder the process may not write to, and a file size limit
// that stops the write partway.
void TestProjectFile::failed_write_keeps_existing_file_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("folder without write permission") << QStringLiteral("read-only folder");
    QTest::newRow("write cut short") << QStringLiteral("file size limit");
}

// An existing valid project must be byte-identical after the failed save, and the folder must hold
// no other file, hidden ones included.
void TestProjectFile::failed_write_keeps_existing_file() {
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.pmr"));
    const QByteArray old_bytes = encode_project(ProjectRecord{});
    QVERIFY(write_all(path, old_bytes));
    const QFile::Permissions dir_permissions = QFile::permissions(dir.path());

    bool saved = true;
    if (cause == QLatin1String("read-only folder")) {
        // Owner may read and enter the folder but not create files in it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(dir.filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) { // permissions do not bind this user (root)
            // Removes the probe and restores the permissions before skipping, so the temporary
            // folder can still be deleted.
            probe.remove();
            QFile::setPermissions(dir.path(), dir_permissions);
            QSKIP("folder permissions do not apply to this user");
        }
        saved = write_project(full_record(), path);
        // Restored right after the save, before any check that could return early.
        QFile::setPermissions(dir.path(), dir_permissions);
    } else {
        // Writes past 100 bytes fail with EFBIG, whoever runs the test.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit limit = old_limit;
        limit.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        saved = write_project(full_record(), path);
        // The old limit is restored before the checks below, so a failure leaves the process
        // unrestricted.
        setrlimit(RLIMIT_FSIZE, &old_limit);
    }
    QVERIFY(!saved);
    QCOMPARE(read_all(path), old_bytes);
    // Lists only regular and hidden files, so temporary files left next to the project are caught.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"p.pmr"});
}

// Loading, saving and opening share one limit on a document, so whatever loads also reopens.
void TestProjectFile::one_document_limit() {
    // The loader's byte limit and the document character limit must be the same number.
    QCOMPARE(kMaxTranscriptBytes, qint64(kMaxDocumentChars));
    QVERIFY(!document_size_refusal(QStringLiteral("big"), kMaxDocumentChars));
    // One character over the limit yields a refusal naming the document, with both counts in the
    // message.
    QCOMPARE(document_size_refusal(QStringLiteral("big"), kMaxDocumentChars + 1).value_or(QString()),
             QStringLiteral("The document big is too large for a project (1,072,693,249 characters; the limit is "
                            "1,072,693,248)."));
    // The full fixture is well below the limit, so saving it is not refused.
    QVERIFY(!project_save_refusal(full_record()));
}

// The file is written as it is encoded, never held whole: a project several times larger than the
// memory the process may still take is saved.
void TestProjectFile::save_streams_to_the_file() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer reserves the address space this test limits");
#endif
    QString text;
    // 400000 lines of about 55 characters each, roughly 22 million characters, enough to pass the
    // 20 MiB check below.
    for (int i = 0; i < 400000; ++i)
        text += QStringLiteral("line %1 of a long transcript, with a few more words\n").arg(i);
    ProjectRecord record;
    record.combined_files_lines = LineTable::from_documents(
        {build_document(QStringLiteral("big"), split_file_lines(text), CodePattern::File)});
    // Releases the source text before memory is measured, so the limit is set over what the record
    // itself holds.
    text.clear();
    text.squeeze();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.pmr"));

    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first statm field is the process size in pages; multiplied by the page size it gives the
    // bytes of address space in use.
    const rlim_t in_use = statm.readAll().split(' ').first().toULongLong() * rlim_t(::sysconf(_SC_PAGESIZE));
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
    // Allows 8 MiB of address space beyond current use while keeping the hard limit, so the limit
    // can be raised again.
    const rlimit tight{in_use + (rlim_t(8) << 20), saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
    QString error;
    const bool written = write_project(record, path, &error);
    ::setrlimit(RLIMIT_AS, &saved);
    QVERIFY2(written, qPrintable(error));
    // A file over 20 MiB written within 8 MiB of headroom shows the save did not hold the encoding
    // in memory whole.
    QVERIFY(QFileInfo(path).size() > qint64(20) << 20);

    ProjectRecord back;
    QVERIFY2(read_project(path, &back, &error), qPrintable(error));
    // Reading back without the limit, the text buffer must match the source byte for byte.
    QCOMPARE(back.combined_files_lines->document(0).text_buffer(),
             record.combined_files_lines->document(0).text_buffer());
}

void TestProjectFile::read_reports_progress_and_can_be_cancelled() {
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    ProjectRecord record;
    record.combined_files_lines =
        LineTable::from_documents({build_document(QStringLiteral("d"), split_file_lines(text), CodePattern::File)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.pmr"));
    QVERIFY(write_project(record, path));

    // Filled in by read_project: total is the file size and bytes counts how much has been read.
    ProjectProgress progress;
    ProjectRecord back;
    QString error;
    QVERIFY2(read_project(path, &back, &error, nullptr, &progress), qPrintable(error));
    QCOMPARE(progress.total.load(), QFileInfo(path).size());
    // After a complete read, every byte of the file has been counted.
    QCOMPARE(progress.bytes.load(), progress.total.load());

    // Set before the read starts, so the read stops without an error message and without touching
    // the record.
    const CancelFlag cancel{true};
    back.lineEdit = QStringLiteral("kept");
    QVERIFY(!read_project(path, &back, &error, &cancel));
    QCOMPARE(error, QString()); // cancelled: nothing to report
    QCOMPARE(back.lineEdit, QStringLiteral("kept"));
}

void TestProjectFile::read_reports_unopenable_file() {
    QTemporaryDir dir;
    ProjectRecord record;
    record.lineEdit = QStringLiteral("kept");
    QString error;
    // A file that does not exist: the read fails with a message and the record stays as it was.
    QVERIFY(!read_project(dir.filePath(QStringLiteral("missing.pmr")), &record, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(record.lineEdit, QStringLiteral("kept"));
    // A save into a folder that does not exist must report failure.
    QVERIFY(!write_project(record, dir.filePath(QStringLiteral("no/such/folder/p.pmr"))));
}

// Only a regular file is opened, and only a file that starts as a project is read on.
void TestProjectFile::read_refuses_other_files_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    // Folders, FIFOs and device links are refused by file kind, so a stream that never ends is
    // never read. A large file of zeros and an empty file fail because they do not start as a
    // project.
    QTest::newRow("a folder") << "folder"
                              << "It is a folder.";
    QTest::newRow("a FIFO") << "fifo"
                            << "It is not a regular file.";
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "It is not a regular file.";
    QTest::newRow("a link to /dev/urandom") << "urandom"
                                            << "It is not a regular file.";
    QTest::newRow("a large file of zeros") << "sparse"
                                           << "This file is not a Pelmora project.";
    QTest::newRow("an empty file") << "empty"
                                   << "This file is not a Pelmora project.";
}

void TestProjectFile::read_refuses_other_files() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("empty.pmr"));
    if (kind == QLatin1String("empty"))
        QVERIFY(write_all(path, QByteArray()));
    else
        path = test_helpers::make_hostile_file(dir.path(), kind);
    ProjectRecord record;
    record.lineEdit = QStringLiteral("kept");
    QString message;
    QVERIFY(!read_project(path, &record, &message));
    // Compared whole, so the exact wording of each refusal is fixed.
    QCOMPARE(message, error);
    QCOMPARE(record.lineEdit, QStringLiteral("kept"));
}

void TestProjectFile::json_summary() {
    const QByteArray json = project_to_json(full_record(), false);
    QJsonParseError parse_error;
    const QJsonObject o = QJsonDocument::fromJson(json, &parse_error).object();
    QVERIFY2(parse_error.error == QJsonParseError::NoError, qPrintable(parse_error.errorString()));

    // Positions must rise strictly, so the JSON keys come in project_keys() order with none
    // missing.
    int last = -1;
    for (const QString& key : project_keys()) {
        const int at = json.indexOf("\"" + key.toUtf8() + "\":");
        QVERIFY2(at > last, qPrintable(key));
        last = at;
    }
    // 28 entries: full_record has no line times, so there is no line_times entry.
    QCOMPARE(o.size(), 28);
    QCOMPARE(o["speaker_map"].toArray(),
             (QJsonArray{QJsonArray{"JSUTICE", "JUSTICE"}, QJsonArray{"laughs", QJsonValue()},
                         QJsonArray{"INT", "Rosa", "interview_rosa"}, QJsonArray{"", "😀"}}));
    QCOMPARE(o["notes_not_speech"], QJsonValue(true));
    QCOMPARE(o["kwic_sort"].toArray(), (QJsonArray{"R1", "L2"}));
    // In the summary the table becomes counts: 3 documents and 7 rows.
    QCOMPARE(o["combined_files_lines"].toObject(), (QJsonObject{{"documents", 3}, {"rows", 7}}));
    QCOMPARE(o["listview_speaker_code"].toArray(), (QJsonArray{"INT", "A", "B", "", "😀"}));
    QCOMPARE(o["listview_files_conc"].toArray(), QJsonArray{});
    QCOMPARE(o["conc_selected_files"].toArray(), (QJsonArray{"interview_rosa", "empty"}));
    // The JSON uses the same spelling conc_selected_speakerss as the file key, and the text form
    // stays a string.
    QCOMPARE(o["conc_selected_speakerss"].toString(), QStringLiteral("INT"));
    QVERIFY(o["wordlist_selected_files"].isNull());
    QCOMPARE(o["wordlist_selected_speakers"].toArray(), QJsonArray{});
    QCOMPARE(o["lineEdit"].toString(), full_record().lineEdit);
    QCOMPARE(o["radio_single_wd"], QJsonValue(false));
    QCOMPARE(o["radio_sort_frequency"], QJsonValue(true));
    QCOMPARE(o["label_FileName"].toString(), QStringLiteral("𝄞"));
    QCOMPARE(
        o["table_results_to_export_model"].toArray(),
        (QJsonArray{QJsonArray{"INT", "1", "so", "tell", "me", "interview_rosa"}, QJsonArray{}, QJsonArray{"", "😀"}}));

    // For start values the unset clipboard and unset selection become JSON null, and the table
    // counts are zero.
    const QJsonObject start = QJsonDocument::fromJson(project_to_json(ProjectRecord{}, false)).object();
    QVERIFY(start["table_results_to_export_model"].isNull());
    QVERIFY(start["conc_selected_files"].isNull());
    QCOMPARE(start["combined_files_lines"].toObject(), (QJsonObject{{"documents", 0}, {"rows", 0}}));
}

// With full rows the table entry is an array of row objects, each matching the output of
// write_json_lines.
void TestProjectFile::json_full_rows() {
    const ProjectRecord record = full_record();
    const QByteArray json = project_to_json(record, true);
    QJsonParseError parse_error;
    const QJsonObject o = QJsonDocument::fromJson(json, &parse_error).object();
    QVERIFY2(parse_error.error == QJsonParseError::NoError, qPrintable(parse_error.errorString()));
    const QJsonArray rows = o["combined_files_lines"].toArray();

    // Each row appears as `lines` prints it, byte for byte and in table order.
    const QList<QByteArray> lines = json_lines(*record.combined_files_lines).split('\n');
    QCOMPARE(rows.size(), lines.size() - 1);
    int last = -1;
    for (int i = 0; i < rows.size(); ++i) {
        // Each row's exact bytes must occur in the export, and later than the previous row.
        const int at = json.indexOf(lines[i]);
        QVERIFY2(at > last, lines[i].constData());
        last = at;
        QCOMPARE(rows[i].toObject(), QJsonDocument::fromJson(lines[i]).object());
    }

    QJsonParseError empty_error;
    const QJsonObject start = QJsonDocument::fromJson(project_to_json(ProjectRecord{}, true), &empty_error).object();
    QCOMPARE(empty_error.error, QJsonParseError::NoError);
    // A record with the start values exports an empty row array.
    QCOMPARE(start["combined_files_lines"].toArray(), QJsonArray{});

    // A failed write is reported, not passed over.
    QBuffer unopened;
    // The failed write makes Qt log a device-not-open warning; expecting it here keeps it from
    // appearing as an unexpected warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("device not open")));
    QVERIFY(!write_project_json(record, true, &unopened));
}

QTEST_GUILESS_MAIN(TestProjectFile)
#include "test_project_file.moc"
