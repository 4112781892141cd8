// Finding the scope a stored label shows, by whole names.

#include "project/scope_match.h"

#include <QtTest>

using pelmora::PanelLists;
using pelmora::ScopeList;
using pelmora::Selection;

// Registering both types lets QTest carry them in data columns, since addColumn<Selection> and
// QFETCH need them known to QVariant.
Q_DECLARE_METATYPE(Selection)
Q_DECLARE_METATYPE(ScopeList)

class TestScopeMatch : public QObject {
    Q_OBJECT

private slots:
    void finds_the_scope_data();
    void finds_the_scope();
    void file_view_name_data();
    void file_view_name();
};

namespace {
// The two helpers give a stored selection either as a list of names or as one plain string; single
// speakers use the string form.
Selection list(const QStringList& names) {
    return Selection(names);
}
Selection text(const QString& s) {
    return Selection(s);
}
} // namespace

// Each row gives the label as shown, the files and speakers selections stored with it, and the
// expected code, list and row. A label that names nothing expects code 0, ScopeList::None and row
// -1; the other codes seen are 1 for all documents, 2 a document, 3 a speaker and 4 a merge.
void TestScopeMatch::finds_the_scope_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<Selection>("files");
    QTest::addColumn<Selection>("speakers");
    QTest::addColumn<int>("code");
    QTest::addColumn<ScopeList>("where");
    QTest::addColumn<int>("row");

    const Selection none;
    // Every label starts with this prefix. The cleared-page rows use only its fixed words, so
    // "Text" (a document) and "e" (a speaker) must not be found inside them.
    const QString p = QStringLiteral("Text File(s) Searched: <b>");
    QTest::newRow("all documents") << p + " All Text Files </b>" << list({"doc"}) << none << 1 << ScopeList::None << -1;
    // "doc1" is row 2; matching by prefix would stop at "doc" in row 1.
    QTest::newRow("selected document, not its prefix")
        << p + "['doc1']</b>" << list({"doc1"}) << none << 2 << ScopeList::Documents << 2;
    // The stored selection "x" names nothing in the lists, yet the label alone still finds "doc1".
    QTest::newRow("selected document, older selection stored")
        << p + "['doc1']</b>" << list({"x"}) << none << 2 << ScopeList::Documents << 2;
    // The name holds an apostrophe, so the label quotes it with double quotes; it still resolves
    // to "it's", row 3.
    QTest::newRow("selected document with a quote")
        << p + "[\"it's\"]</b>" << list({"it's"}) << none << 2 << ScopeList::Documents << 3;
    QTest::newRow("selected speaker") << p + " A </b>" << none << text("A") << 3 << ScopeList::Speakers << 0;
    QTest::newRow("selected one-letter speaker") << p + " e </b>" << none << text("e") << 3 << ScopeList::Speakers << 3;
    QTest::newRow("cleared page: a one-letter speaker is not found in the fixed words")
        << QStringLiteral("Text File(s) Searched:") << none << text("e") << 0 << ScopeList::None << -1;
    // Row 0 of the merged documents holds the same names plus 'c'; only row 1 is the whole name.
    QTest::newRow("merge of documents, the exact merge")
        << p + " ['a', 'b'] </b>" << list({"a", "b"}) << none << 4 << ScopeList::MergedDocuments << 1;
    // The files selection "zz" is not used; the speakers selection holds A and B, so the merged
    // speakers list answers.
    QTest::newRow("merge of speakers") << p + " ['A', 'B'] </b>" << list({"zz"}) << list({"A", "B"}) << 4
                                       << ScopeList::MergedSpeakers << 0;
    // No merged entry lists exactly a and q, so nothing is found even though the selection agrees
    // with the label.
    QTest::newRow("merge no longer listed")
        << p + " ['a', 'q'] </b>" << list({"a", "q"}) << none << 0 << ScopeList::None << -1;
    // Labels from the word list carry the name bare, with no blanks or brackets around it.
    QTest::newRow("word list: one document, bare")
        << p + "doc</b>" << list({"doc"}) << none << 2 << ScopeList::Documents << 1;
    QTest::newRow("word list: one speaker, bare")
        << p + "B</b>" << none << list({"B"}) << 3 << ScopeList::Speakers << 1;
    QTest::newRow("word list: merge of documents")
        << p + "['a', 'b']</b>" << list({"a", "b"}) << none << 4 << ScopeList::MergedDocuments << 1;
    // X is row 4 of the documents and row 2 of the speakers. The selection stored decides the
    // list: only speakers here; in the next row a files selection wins, though speakers also holds
    // X.
    QTest::newRow("name shared by a document and a speaker, speaker chosen")
        << p + "X</b>" << none << list({"X"}) << 3 << ScopeList::Speakers << 2;
    QTest::newRow("name shared by a document and a speaker, document chosen")
        << p + "X</b>" << list({"X"}) << list({"X"}) << 2 << ScopeList::Documents << 4;
    // With no selection at all, the label's own merge text finds the merged documents entry.
    QTest::newRow("concordance from the word list: a merge label")
        << p + " Merge of: 'a' 'b' </b>" << none << none << 4 << ScopeList::MergedDocuments << 1;
    QTest::newRow("concordance from the word list: a document")
        << p + " doc </b>" << list({"old"}) << none << 2 << ScopeList::Documents << 1;
    QTest::newRow("cleared page: a document named Text is not found")
        << QStringLiteral("Text File(s) Searched:") << none << none << 0 << ScopeList::None << -1;
    // A prefix followed only by a blank means no search ran, so code 0 even with selections
    // stored.
    QTest::newRow("never searched") << QStringLiteral("Text File(s) Searched: ") << list({"doc"}) << text("A") << 0
                                    << ScopeList::None << -1;
    QTest::newRow("empty label, missing entries") << QString() << none << none << 0 << ScopeList::None << -1;
}

void TestScopeMatch::finds_the_scope() {
    QFETCH(QString, label);
    QFETCH(Selection, files);
    QFETCH(Selection, speakers);
    QFETCH(int, code);
    QFETCH(ScopeList, where);
    QFETCH(int, row);
    // Rows index into these four lists in order: documents, speakers, merged documents, merged
    // speakers. For example, "it's" is documents row 3 and "e" is speakers row 3.
    const PanelLists lists{{"Text", "doc", "doc1", "it's", "X"},
                           {"A", "B", "X", "e"},
                           {"Merge of: 'a' 'b' 'c'", "Merge of: 'a' 'b'"},
                           {"Merge of: 'A' 'B'"}};
    const pelmora::ScopeMatch m = pelmora::match_scope(label, files, speakers, lists);
    QCOMPARE(m.code, code);
    QCOMPARE(m.list, where);
    QCOMPARE(m.row, row);
}

void TestScopeMatch::file_view_name_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name"); // "-" for none
    // The name is taken from between the font tag and </b> with its outer blanks trimmed, keeping
    // the inner blank of "doc 1".
    QTest::newRow("shown document") << "File Name: <b> <font color='#b53464'> doc 1 </b>"
                                    << "doc 1";
    // A shown but empty name gives an empty string, unlike the cleared label, which gives no name.
    QTest::newRow("empty name") << "File Name: <b> <font color='#b53464'>  </b>"
                                << "";
    QTest::newRow("cleared") << "File Name:"
                             << "-";
    QTest::newRow("at start") << "File Name: "
                              << "-";
}

void TestScopeMatch::file_view_name() {
    QFETCH(QString, label);
    QFETCH(QString, name);
    const auto found = pelmora::file_view_name(label);
    // An absent result maps to "-" so both cases compare as strings.
    QCOMPARE(found ? *found : QStringLiteral("-"), name);
}

QTEST_GUILESS_MAIN(TestScopeMatch)
#include "test_scope_match.moc"
