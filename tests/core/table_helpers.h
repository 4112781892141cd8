#pragma once

// Small builders shared by the core tests: tables made from literal text, and readable
// renderings of speaker lists and scopes.

#include "corpus/ingestion.h"
#include "corpus/line_table.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace test_helpers {

using pelmora::CodePattern;
using pelmora::Document;
using pelmora::LineTable;
using pelmora::Scope;

/** Documents as Add File builds them, from (name, text) pairs in load order. */
inline LineTable::Ptr file_table(const std::vector<std::pair<QString, QString>>& documents) {
    LineTable::Ptr table = LineTable::empty();
    for (const auto& [name, text] : documents)
        table = table->with_document(pelmora::build_document(name, pelmora::split_file_lines(text), CodePattern::File));
    return table;
}

/** A speaker list as "A|B"; the null entry reads "(null)" so that it differs from the empty code. */
inline QString speaker_list(const Document& doc, int line) {
    QStringList out;
    for (const pelmora::CodeId* c = doc.speakers_begin(line); c != doc.speakers_end(line); ++c)
        out.append(*c == pelmora::kNullSpeaker ? QStringLiteral("(null)") : doc.code(*c));
    return out.join(QLatin1Char('|'));
}

/** Every speaker list of a document, in line order. */
inline QStringList speaker_lists(const Document& doc) {
    QStringList out;
    for (int i = 0; i < doc.line_count(); ++i)
        out.append(speaker_list(doc, i));
    return out;
}

/** Every trimmed line of a document, in order. */
inline QStringList lines_of(const Document& doc) {
    QStringList out;
    for (int i = 0; i < doc.line_count(); ++i)
        out.append(doc.line(i).toString());
    return out;
}

/**
 * A scope written as text: "" is all documents, "files=a,b" a list of names and
 * "speakers=A,B" a list of codes; "files=" gives an empty list.
 */
inline Scope scope_from(const QString& text) {
    const int eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return Scope::all();
    const QString value = text.mid(eq + 1);
    const QStringList names = value.isEmpty() ? QStringList() : value.split(QLatin1Char(','));
    return text.startsWith(QLatin1String("files")) ? Scope::of_files(names) : Scope::of_speakers(names);
}

/** The labels of the rows in scope, in the order returned. */
inline QList<int> labels_in_scope(const LineTable& table, const Scope& scope) {
    QList<int> labels;
    for (const pelmora::RowSpan& span : table.rows_in_scope(scope))
        for (int i = span.first; i < span.last; ++i)
            labels.append(table.document_start(span.document) + i);
    return labels;
}

} // namespace test_helpers
