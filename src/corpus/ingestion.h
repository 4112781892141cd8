#pragma once

#include "corpus/line_table.h"
#include "corpus/speaker_codes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelmora {

/** UTF-8 to text; each maximal invalid subsequence becomes one U+FFFD. A BOM is kept. */
QString decode_utf8(const QByteArray& bytes);

/** Lines of a file: split at LF, CR LF and CR; a final line end starts no further line. */
std::vector<QStringView> split_file_lines(const QString& text);
/** Lines of pasted text: split at LF only; the empty text is one empty line. */
std::vector<QStringView> split_pasted_lines(const QString& text);

/** The document name of a file: the part after the last '/', cut before its first '.'. */
QString document_name_from_path(const QString& path);

/** Builds a document from its raw lines: trims them and gives each its speaker list. */
std::shared_ptr<const Document> build_document(const QString& name, const std::vector<QStringView>& lines,
                                               CodePattern pattern);

/** The refusal shown for a name that is already loaded. */
QString duplicate_message(const QString& name);

/** Reads one transcript file; on failure returns nullptr and sets *error. */
std::shared_ptr<const Document> read_transcript(const QString& path, const QString& name, QString* error);

/** What loading a batch of files or a pasted text did. */
struct LoadOutcome {
    LineTable::Ptr table;
    QStringList loaded_names;            // the names added, in order
    std::optional<QString> stop_message; // why the batch stopped early, if it did
};

/**
 * Loads files in order onto `table`. The batch stops at the first name already among
 * `existing_names` (or loaded earlier in the batch) and at the first file that cannot be read;
 * the files before the stop stay loaded.
 */
LoadOutcome load_files(const LineTable::Ptr& table, const QStringList& existing_names, const QStringList& paths);

/** Adds pasted text under `name` unless the name is taken. */
LoadOutcome load_pasted(const LineTable::Ptr& table, const QStringList& existing_names, const QString& name,
                        const QString& text);

} // namespace pelmora
