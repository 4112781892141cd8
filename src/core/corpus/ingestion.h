#pragma once

#include "corpus/cancel.h"
#include "corpus/line_table.h"
#include "corpus/speaker_codes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

namespace pelmora {

/** UTF-8 to text; each maximal invalid subsequence becomes one U+FFFD. A BOM is kept. */
QString decode_utf8(const QByteArray& bytes);

/** Lines of a file: split at LF, CR LF and CR; a final line end starts no further line. */
std::vector<QStringView> split_file_lines(const QString& text);
/** Lines of pasted text: split at LF only; the empty text is one empty line. */
std::vector<QStringView> split_pasted_lines(const QString& text);

/**
 * The document name of a file: the part after the last '/', cut before its first '.'. Bytes of
 * the file name that are not UTF-8 show as U+FFFD (see file_names.h).
 */
QString document_name_from_path(const QString& path);

/**
 * Builds a document from its raw lines: trims them and gives each its speaker list. Returns
 * nullptr only when `cancel` is set meanwhile.
 */
std::shared_ptr<const Document> build_document(const QString& name, const std::vector<QStringView>& lines,
                                               CodePattern pattern, const CancelFlag* cancel = nullptr);

/** The refusal shown for a name that is already loaded. */
QString duplicate_message(const QString& name);

/**
 * The largest transcript file that is read: a file gives at most one character per byte, so its
 * document stays within kMaxDocumentChars.
 */
constexpr qint64 kMaxTranscriptBytes = kMaxDocumentChars;

/**
 * Reads a whole transcript file by the bytes of its name. Anything but a regular file (a folder,
 * a FIFO, a device, a link to one) is refused before it is opened, and so is a file larger than
 * kMaxTranscriptBytes. On failure (running out of memory included) returns false and sets *error
 * to "Could not read the file PATH: reason"; when `cancel` is set meanwhile returns false and
 * leaves *error empty.
 */
bool read_transcript_bytes(const QString& path, QByteArray* bytes, QString* error, const CancelFlag* cancel = nullptr);

/**
 * Reads one transcript file: bracket text, or a format told by its suffix (see import/import.h)
 * converted to it with each line's times; `tiers` chooses the tiers of ELAN and TextGrid files
 * (all candidates when nullopt). On failure returns nullptr and sets *error (a file its format
 * refuses and running out of memory included). When `cancel` is set meanwhile returns nullptr
 * and leaves *error empty.
 */
std::shared_ptr<const Document> read_transcript(const QString& path, const QString& name, QString* error,
                                                const CancelFlag* cancel = nullptr,
                                                const std::optional<QStringList>& tiers = std::nullopt);

/**
 * The tiers of an ELAN or TextGrid file that a tier chooser offers (see candidate_tiers), read
 * with the checks of read_transcript; empty for other files. On failure sets *error as
 * read_transcript does.
 */
bool read_candidate_tiers(const QString& path, QStringList* tiers, QString* error);

/** What loading a batch of files or a pasted text did. */
struct LoadOutcome {
    LineTable::Ptr table;
    QStringList loaded_names;            // the names added, in order
    std::optional<QString> stop_message; // why the batch stopped early, if it did
    bool cancelled = false;              // stopped by the cancel flag: nothing was loaded
};

/** How far a batch of files has come; updated as each file is read, readable from any thread. */
struct LoadProgress {
    std::atomic<int> files{0};
    std::atomic<qint64> bytes{0};
};

/** The tiers chosen for ELAN and TextGrid files, by path; a path not listed reads every candidate tier. */
using TierChoices = QHash<QString, QStringList>;

/**
 * Loads files in order onto `table`. The batch stops at the first name already among
 * `existing_names` (or loaded earlier in the batch) and at the first file that cannot be read;
 * the files before the stop stay loaded. A cancelled batch loads nothing and gives back `table`.
 */
LoadOutcome load_files(const LineTable::Ptr& table, const QStringList& existing_names, const QStringList& paths,
                       const CancelFlag* cancel = nullptr, LoadProgress* progress = nullptr,
                       const TierChoices& tiers = {});

/** Adds pasted text under `name` unless the name is taken. A cancelled import loads nothing. */
LoadOutcome load_pasted(const LineTable::Ptr& table, const QStringList& existing_names, const QString& name,
                        const QString& text, const CancelFlag* cancel = nullptr);

} // namespace pelmora
