#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelmora {

/** The largest speaker map file that is read: room for a few million entries. */
constexpr qint64 kMaxSpeakerMapBytes = qint64(64) << 20;

/**
 * What speaker codes stand for in the analyses: another name (an alias, resolved in one step) or
 * an annotation that is no speaker at all. A code without an entry stands for itself.
 */
class SpeakerMap {
public:
    struct Entry {
        QString code;
        std::optional<QString> speaker; // nullopt: an annotation
        bool operator==(const Entry& o) const { return code == o.code && speaker == o.speaker; }
    };

    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    const Entry* find(const QString& code) const;

    /** Adds an entry, or replaces the code's entry where it stands. */
    void set(const QString& code, const std::optional<QString>& speaker);
    void remove(const QString& code);

    /** The speaker a code's tag names, or nullopt when the tag is an annotation. */
    std::optional<QString> resolve(const QString& code) const;
    /** Codes whose alias is itself mapped (A → B while B → C): shown as B, not C. */
    QStringList chained_codes() const;
    /** Codes with an entry that are not among `codes`. */
    QStringList codes_not_in(const QStringList& codes) const;

    /** The file form: "code,speaker", then one record per entry (an empty speaker: annotation). */
    QByteArray to_csv() const;
    /** Reads the file form; on an error sets *error (naming the line) and leaves *map alone. */
    static bool from_csv(const QByteArray& bytes, SpeakerMap* map, QString* error);
    /**
     * Reads a speaker map file: a regular file of at most kMaxSpeakerMapBytes (anything else is
     * refused before it is opened), in the file form. On failure sets *error to the reason (for a
     * fault in the file, naming its line) and leaves *map alone.
     */
    static bool read_file(const QString& path, SpeakerMap* map, QString* error);

    bool operator==(const SpeakerMap& o) const { return entries_ == o.entries_; }
    bool operator!=(const SpeakerMap& o) const { return !(*this == o); }

private:
    std::vector<Entry> entries_;
    QHash<QString, int> index_;
};

} // namespace pelmora
