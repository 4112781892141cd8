/*
 * Keeps speaker-code entries in a vector in the order entered, beside a hash from (code, document)
 * to vector position and a set of codes that have an entry for a single document. `set` appends a
 * new entry or overwrites one in place. `remove` erases and then rebuilds both lookups, because
 * erasing shifts every later position. `resolve` reads a document's own entry first, then the
 * entry for every document, then falls back to the code itself. `to_csv` and `from_csv` convert to
 * and from a headed CSV form, and `read_file` adds a size-capped file read that turns each read
 * status into a message.
 */
#include "analysis/speaker_map.h"

#include "corpus/ingestion.h"
#include "corpus/regular_file.h"
#include "export/csv.h"

#include <QBuffer>

namespace pelmora {

// One hash lookup. An empty document is the key of the entry for every document. The returned
// pointer points into entries_, so a later `set` that appends or any `remove` can leave it
// dangling.
const SpeakerMap::Entry* SpeakerMap::find(const QString& code, const QString& document) const {
    const auto it = index_.constFind(qMakePair(code, document));
    return it == index_.constEnd() ? nullptr : &entries_[static_cast<std::size_t>(*it)];
}

void SpeakerMap::set(const QString& code, const std::optional<QString>& speaker, const QString& document) {
    const auto key = qMakePair(code, document);
    const auto it = index_.constFind(key);
    // Same code and document, so only the speaker changes: the entry keeps its position, and
    // document_codes_ needs no update.
    if (it != index_.constEnd()) {
        entries_[static_cast<std::size_t>(*it)].speaker = speaker;
        return;
    }
    // The current size is the position the entry takes once it is pushed back.
    index_.insert(key, static_cast<int>(entries_.size()));
    entries_.push_back({code, speaker, document});
    if (!document.isEmpty())
        document_codes_.insert(code);
}

void SpeakerMap::remove(const QString& code, const QString& document) {
    const auto it = index_.constFind(qMakePair(code, document));
    if (it == index_.constEnd())
        return;
    // Erasing shifts every later entry down by one, so their stored positions go stale. A code may
    // also lose its last single-document entry, so reindex rebuilds both the hash and the code
    // set.
    entries_.erase(entries_.begin() + *it);
    reindex();
}

// Recomputes index_ and document_codes_ from entries_ alone. It is called whenever positions
// shift.
void SpeakerMap::reindex() {
    index_.clear();
    document_codes_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        index_.insert(qMakePair(entries_[i].code, entries_[i].document), static_cast<int>(i));
        if (!entries_[i].document.isEmpty())
            document_codes_.insert(entries_[i].code);
    }
}

std::optional<QString> SpeakerMap::resolve(const QString& code, const QString& document) const {
    // The set check skips the per-document lookup for codes that never have a document entry. For
    // example, with (A, "") → Ann and (A, "d1") → annotation: resolve("A", "d1") gives nullopt,
    // resolve("A", "d2") gives Ann, and resolve("B", "d1") gives B.
    const Entry* e = document.isEmpty() || !document_codes_.contains(code) ? nullptr : find(code, document);
    if (!e)
        e = find(code);
    // A nullopt speaker means an annotation and is returned as nullopt. A code with no entry names
    // itself. Only one step is taken, so A → B → C yields B.
    return e ? e->speaker : std::optional<QString>(code);
}

std::vector<SpeakerMap::Entry> SpeakerMap::chained_entries() const {
    std::vector<Entry> chained;
    for (const Entry& e : entries_)
        if (e.speaker && *e.speaker != e.code && resolve(*e.speaker, e.document) != e.speaker)
            chained.push_back(e);
    return chained;
}

QStringList SpeakerMap::codes_not_in(const QStringList& codes) const {
    // `known` gives fast membership tests. `missing` keeps the order of first appearance in
    // entries_, and its own contains check lists each code once.
    const QSet<QString> known(codes.begin(), codes.end());
    QStringList missing;
    for (const Entry& e : entries_)
        if (!known.contains(e.code) && !missing.contains(e.code))
            missing.append(e.code);
    return missing;
}

QStringList SpeakerMap::documents_not_in(const QStringList& documents) const {
    const QSet<QString> known(documents.begin(), documents.end());
    QStringList missing;
    for (const Entry& e : entries_)
        if (!e.document.isEmpty() && !known.contains(e.document) && !missing.contains(e.document))
            missing.append(e.document);
    return missing;
}

QByteArray SpeakerMap::to_csv() const {
    // The writer sits in an inner scope so that it is gone before buffer.data() is taken.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CsvWriter writer(&buffer);
        // Without single-document entries, the two-column form is written, which from_csv reads
        // back with empty documents.
        if (!has_document_entries()) {
            writer.write_record({QStringLiteral("code"), QStringLiteral("speaker")});
            for (const Entry& e : entries_)
                writer.write_record({e.code, e.speaker.value_or(QString())});
        } else {
            writer.write_record({QStringLiteral("code"), QStringLiteral("speaker"), QStringLiteral("document")});
            // Two passes: the first writes the entries whose document is empty (isEmpty() is true,
            // which differs from false), the second writes the rest. Each pass keeps the order
            // entered.
            for (const bool for_one_document : {false, true})
                for (const Entry& e : entries_)
                    if (e.document.isEmpty() != for_one_document)
                        writer.write_record({e.code, e.speaker.value_or(QString()), e.document});
        }
    }
    return buffer.data();
}

namespace {

// Splits RFC 4180 text into records, each with the line number where it starts.
bool split_records(const QString& text, std::vector<std::pair<int, QStringList>>* records, QString* error) {
    // `line` follows physical lines, including newlines inside quoted fields, so that error
    // messages name the line where the fault sits. `record_line` is the line where the current
    // record began.
    int line = 1;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int record_line = line;
        QStringList fields;
        QString field;
        while (true) {
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                while (true) {
                    if (i >= n) {
                        *error = QStringLiteral("line %1: a quoted field is not closed").arg(record_line);
                        return false;
                    }
                    const QChar c = text[i++];
                    if (c == QLatin1Char('"')) {
                        // A doubled quote inside a quoted field stands for one literal quote.
                        if (i < n && text[i] == QLatin1Char('"')) {
                            field += c;
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                }
                // After a closing quote, only a comma, a line break or the end of the text may
                // follow.
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') &&
                    text[i] != QLatin1Char('\n')) {
                    *error = QStringLiteral("line %1: text after a closing quote").arg(line);
                    return false;
                }
            } else {
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') &&
                       text[i] != QLatin1Char('\n')) {
                    // A quote may only open a field, never appear within an unquoted one.
                    if (text[i] == QLatin1Char('"')) {
                        *error = QStringLiteral("line %1: a quote inside an unquoted field").arg(line);
                        return false;
                    }
                    field += text[i++];
                }
            }
            // Empty fields are kept, so "a,,b" gives three fields and "a," gives two. A blank line
            // gives a single empty field, which from_csv skips.
            fields.append(field);
            field.clear();
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            break;
        }
        // The record ends at CR LF, LF, CR or the end of the text.
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && text[i] == QLatin1Char('\n'))
            ++i;
        // The outer loop stops at the end of the text, so a final line break does not add an empty
        // record.
        ++line;
        records->emplace_back(record_line, fields);
    }
    return true;
}

} // namespace

bool SpeakerMap::from_csv(const QByteArray& bytes, SpeakerMap* map, QString* error) {
    QString text = decode_utf8(bytes);
    // Drops a leading byte-order mark, so the first header name still compares equal to "code".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    std::vector<std::pair<int, QStringList>> records;
    if (!split_records(text, &records, error))
        return false;
    const QString two = QStringLiteral("code,speaker");
    const QString three = QStringLiteral("code,speaker,document");
    SpeakerMap read;
    int columns = 0; // 0 until the first record has been read
    for (const auto& [line, fields] : records) {
        if (fields.size() == 1 && fields.first().isEmpty())
            continue; // a blank record
        if (columns == 0) {
            // The header must have two or three fields that match code, speaker and document in
            // that order, ignoring case. "Code,Speaker" sets 2 columns.
            const QStringList names = three.split(QLatin1Char(','));
            bool header = fields.size() == 2 || fields.size() == 3;
            for (int i = 0; header && i < fields.size(); ++i)
                header = fields[i].compare(names[i], Qt::CaseInsensitive) == 0;
            if (!header) {
                *error = QStringLiteral("line %1: the first record must be %2 or %3").arg(line).arg(two, three);
                return false;
            }
            columns = static_cast<int>(fields.size());
            continue;
        }
        // Every later record must have exactly as many fields as the header.
        if (fields.size() != columns) {
            *error = QStringLiteral("line %1: %2 fields where %3 has %4")
                         .arg(line)
                         .arg(fields.size())
                         .arg(columns == 2 ? two : three)
                         .arg(columns);
            return false;
        }
        // An empty speaker is read as an annotation. In the two-column form every entry applies to
        // all documents. A repeated (code, document) replaces the earlier entry in its original
        // place.
        read.set(fields[0], fields[1].isEmpty() ? std::nullopt : std::optional<QString>(fields[1]),
                 columns == 3 ? fields[2] : QString());
    }
    // The text held no record other than blank ones, which includes empty input.
    if (columns == 0) {
        *error = QStringLiteral("line 1: the first record must be %1 or %2").arg(two, three);
        return false;
    }
    // `read` was built from scratch, so none of the old entries survive. Only the notes setting
    // carries over from *map, and *map is touched only here, after every check has passed.
    read.notes_not_speech_ = map->notes_not_speech_;
    *map = read;
    return true;
}

bool SpeakerMap::read_file(const QString& path, SpeakerMap* map, QString* error) {
    try {
        // The read is capped at kMaxSpeakerMapBytes, which is 64 MB.
        const FileBytes file = read_regular_file(path, kMaxSpeakerMapBytes);
        switch (file.status) {
        case FileRead::Done:
            return from_csv(file.bytes, map, error);
        case FileRead::Folder:
            *error = QStringLiteral("it is a folder");
            return false;
        case FileRead::NotRegular:
            *error = QStringLiteral("it is not a regular file");
            return false;
        case FileRead::TooLarge:
            *error = QStringLiteral("it is too large (%1 MB; the limit is %2 MB)")
                         .arg(QString::number(file.size / double(1 << 20), 'f', 1))
                         .arg(kMaxSpeakerMapBytes >> 20);
            return false;
        case FileRead::Failed:
        case FileRead::WrongStart:
        case FileRead::Cancelled:
            *error = file.error;
            return false;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    *error = QStringLiteral("there is not enough memory to read it");
    return false;
}

} // namespace pelmora
