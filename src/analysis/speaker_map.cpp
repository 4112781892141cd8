/*
 * Keeps speaker-code entries in insertion order, with a hash from code to position, and answers
 * lookups, one-step resolution, chained aliases and codes missing from a list. The file form is a
 * two-column CSV: parsing first splits the text into records tagged with their starting lines,
 * then checks the header and each record into a fresh map that replaces the caller's only when
 * everything succeeded. read_file adds the size and file-kind checks before parsing and turns
 * memory failures into a message.
 */
#include "analysis/speaker_map.h"

#include "corpus/ingestion.h"
#include "corpus/regular_file.h"
#include "export/csv.h"

#include <QBuffer>

namespace pelmora {

const SpeakerMap::Entry* SpeakerMap::find(const QString& code) const {
    const auto it = index_.constFind(code);
    // index_ holds positions into entries_, so a hit is a pointer into the vector, which a later
    // set or remove can invalidate.
    return it == index_.constEnd() ? nullptr : &entries_[static_cast<std::size_t>(*it)];
}

void SpeakerMap::set(const QString& code, const std::optional<QString>& speaker) {
    const auto it = index_.constFind(code);
    // An existing code keeps its position, so entries and to_csv follow first-insertion order.
    if (it != index_.constEnd()) {
        entries_[static_cast<std::size_t>(*it)].speaker = speaker;
        return;
    }
    index_.insert(code, static_cast<int>(entries_.size()));
    entries_.push_back({code, speaker});
}

void SpeakerMap::remove(const QString& code) {
    if (!index_.contains(code))
        return;
    // Erasing shifts every later entry down by one, so the whole index is rebuilt; removing B from
    // A, B, C leaves C at position 1 instead of 2.
    entries_.erase(entries_.begin() + index_.value(code));
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index_.insert(entries_[i].code, static_cast<int>(i));
}

std::optional<QString> SpeakerMap::resolve(const QString& code) const {
    const Entry* e = find(code);
    // A code with no entry resolves to itself; an entry gives its speaker (nullopt for an
    // annotation) without following further entries.
    return e ? e->speaker : std::optional<QString>(code);
}

QStringList SpeakerMap::chained_codes() const {
    QStringList chained;
    for (const Entry& e : entries_)
        if (e.speaker && *e.speaker != e.code) {
            const Entry* next = find(*e.speaker);
            // A → B with B → C reports A; A → B with B → B does not; B as an annotation counts as
            // different, so A is reported.
            if (next && next->speaker != e.speaker)
                chained.append(e.code);
        }
    return chained;
}

QStringList SpeakerMap::codes_not_in(const QStringList& codes) const {
    QStringList missing;
    for (const Entry& e : entries_)
        if (!codes.contains(e.code))
            missing.append(e.code);
    return missing;
}

QByteArray SpeakerMap::to_csv() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CsvWriter writer(&buffer);
        writer.write_record({QStringLiteral("code"), QStringLiteral("speaker")});
        for (const Entry& e : entries_)
            writer.write_record({e.code, e.speaker.value_or(QString())});
    }
    return buffer.data();
}

namespace {

// Splits RFC 4180 text into records, each with the line number where it starts.
bool split_records(const QString& text, std::vector<std::pair<int, QStringList>>* records, QString* error) {
    // line counts every newline passed, including those inside quoted fields, so each record keeps
    // the line it starts on.
    int line = 1;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int record_line = line;
        QStringList fields;
        QString field;
        while (true) {
            // A quoted field runs to the next lone quote; a doubled quote inside stands for one
            // quote, so "a""b" gives a"b.
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                while (true) {
                    // Text that ends inside quotes fails, naming the line where the record began.
                    if (i >= n) {
                        *error = QStringLiteral("line %1: a quoted field is not closed").arg(record_line);
                        return false;
                    }
                    const QChar c = text[i++];
                    if (c == QLatin1Char('"')) {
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
                // After a closing quote only a comma, CR, LF or the end of the text may follow.
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') &&
                    text[i] != QLatin1Char('\n')) {
                    *error = QStringLiteral("line %1: text after a closing quote").arg(line);
                    return false;
                }
            } else {
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') &&
                       text[i] != QLatin1Char('\n')) {
                    // Quotes are allowed only at the start of a field, so ab"c fails.
                    if (text[i] == QLatin1Char('"')) {
                        *error = QStringLiteral("line %1: a quote inside an unquoted field").arg(line);
                        return false;
                    }
                    field += text[i++];
                }
            }
            fields.append(field);
            field.clear();
            // A comma always starts another field, so a trailing comma adds an empty last field:
            // "a," gives two fields.
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            break;
        }
        // The record ends at CR LF, LF, CR or the end of the text.
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        // CR LF, a lone LF or a lone CR each end the record, and line then advances once.
        if (i < n && text[i] == QLatin1Char('\n'))
            ++i;
        ++line;
        // A blank line yields a record with one empty field; a final newline adds no record
        // because the outer loop stops at the end of the text.
        records->emplace_back(record_line, fields);
    }
    return true;
}

} // namespace

bool SpeakerMap::from_csv(const QByteArray& bytes, SpeakerMap* map, QString* error) {
    QString text = decode_utf8(bytes);
    // A leading byte order mark is dropped so that the header compares as code.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    std::vector<std::pair<int, QStringList>> records;
    if (!split_records(text, &records, error))
        return false;
    SpeakerMap read;
    bool header = false;
    for (const auto& [line, fields] : records) {
        // Blank records are skipped anywhere, also before the header.
        if (fields.size() == 1 && fields.first().isEmpty())
            continue; // a blank record
        if (!header) {
            // The header is matched without regard to case, so CODE,Speaker passes.
            if (fields.size() != 2 || fields[0].compare(QLatin1String("code"), Qt::CaseInsensitive) != 0 ||
                fields[1].compare(QLatin1String("speaker"), Qt::CaseInsensitive) != 0) {
                *error = QStringLiteral("line %1: the first record must be code,speaker").arg(line);
                return false;
            }
            header = true;
            continue;
        }
        if (fields.size() != 2) {
            *error = QStringLiteral("line %1: %2 fields where code,speaker has 2").arg(line).arg(fields.size());
            return false;
        }
        // A repeated code replaces the earlier speaker in its first position; an empty speaker
        // field makes an annotation.
        read.set(fields[0], fields[1].isEmpty() ? std::nullopt : std::optional<QString>(fields[1]));
    }
    // Text with no record besides blank ones, such as an empty file, fails here.
    if (!header) {
        *error = QStringLiteral("line 1: the first record must be code,speaker");
        return false;
    }
    *map = read;
    return true;
}

bool SpeakerMap::read_file(const QString& path, SpeakerMap* map, QString* error) {
    // A bad_alloc or length_error anywhere in reading or parsing is caught below and reported as a
    // lack of memory instead of escaping.
    try {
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
