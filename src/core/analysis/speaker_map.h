#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelmora {

/** The largest speaker map file that is read: room for a few million entries. */
constexpr qint64 kMaxSpeakerMapBytes = qint64(64) << 20;

/**
 * Who says what in the analyses: what speaker codes stand for (another name, an alias resolved in
 * one step, or an annotation that is no speaker at all), everywhere or in one document, and
 * whether round-bracket notes such as "(Laughter.)" are left out of speech as tags are. A code
 * without an entry stands for itself.
 */
class SpeakerMap {
public:
    struct Entry {
        QString code;
        std::optional<QString> speaker; // nullopt: an annotation
        QString document = {};          // empty: every document without an entry of its own for the code
        bool operator==(const Entry& o) const {
            return code == o.code && speaker == o.speaker && document == o.document;
        }
    };

    /** In the order entered; a replaced entry keeps its place. */
    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    /** The entry for the code in that document exactly (empty: the entry for every document), or nullptr. */
    const Entry* find(const QString& code, const QString& document = {}) const;

    /** Adds an entry, or replaces the entry for the same code and document where it stands. */
    void set(const QString& code, const std::optional<QString>& speaker, const QString& document = {});
    void remove(const QString& code, const QString& document = {});

    /**
     * The speaker a code's tag names in a document, or nullopt when the tag is an annotation
     * there: the document's own entry first, then the entry for every document.
     */
    std::optional<QString> resolve(const QString& code, const QString& document = {}) const;
    /** Whether some entry applies in one document only. */
    bool has_document_entries() const { return !document_codes_.isEmpty(); }
    /** Whether the code has an entry for one document (besides any entry for every document). */
    bool has_document_entry(const QString& code) const { return document_codes_.contains(code); }
    /** Entries whose alias is itself mapped where they apply (A → B while B → C): shown as B, not C. */
    std::vector<Entry> chained_entries() const;
    /** Codes with an entry that are not among `codes`, each once. */
    QStringList codes_not_in(const QStringList& codes) const;
    /** Documents named by entries that are not among `documents`, each once. */
    QStringList documents_not_in(const QStringList& documents) const;

    bool notes_not_speech() const { return notes_not_speech_; }
    void set_notes_not_speech(bool on) { notes_not_speech_ = on; }

    /**
     * The file form of the entries: "code,speaker" and one record per entry (an empty speaker: an
     * annotation); with entries for single documents "code,speaker,document", the entries for
     * every document first (an empty document), each group in the order entered.
     */
    QByteArray to_csv() const;
    /**
     * Reads the entries from the file form; on an error sets *error (naming the line) and leaves
     * *map alone. The notes setting of *map is kept.
     */
    static bool from_csv(const QByteArray& bytes, SpeakerMap* map, QString* error);
    /**
     * Reads a speaker map file: a regular file of at most kMaxSpeakerMapBytes (anything else is
     * refused before it is opened), in the file form. On failure sets *error to the reason (for a
     * fault in the file, naming its line) and leaves *map alone.
     */
    static bool read_file(const QString& path, SpeakerMap* map, QString* error);

    bool operator==(const SpeakerMap& o) const {
        return entries_ == o.entries_ && notes_not_speech_ == o.notes_not_speech_;
    }
    bool operator!=(const SpeakerMap& o) const { return !(*this == o); }

private:
    void reindex();

    std::vector<Entry> entries_;
    QHash<QPair<QString, QString>, int> index_; // (code, document) -> entry
    QSet<QString> document_codes_;              // codes with an entry for one document
    bool notes_not_speech_ = false;
};

} // namespace pelmora
