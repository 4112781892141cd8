/*
 * Saves and loads a project record as CBOR: a signature tag, then one map whose keys come from
 * project_keys(). The map's values are written and read by kind through the member tables below,
 * except for the line table and the clipboard, which have shapes of their own. Per-line times form
 * one more entry, present only when some document has times. Decoder reads the stream checking
 * every declared length against the bytes left, refuses repeated keys, skips unknown ones and
 * applies the line times only after the whole map, since they may come before the table.
 * write_project refuses an oversized record before writing, and read_project and decode_project
 * check the leading marker before decoding.
 */
#include "project/project_file.h"

#include "corpus/regular_file.h"
#include "export/output_file.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <bitset>
#include <limits>
#include <new>
#include <utility>

namespace pelmora {

namespace {

// The byte layout is described in docs/project-format.md; keep the two in step.

constexpr char kSelfDescribe[] = "\xD9\xD9\xF7";

// Unknown entries may come from a newer version; deeper nesting than this is taken as hostile.
constexpr int kMaxSkipDepth = 32;
// Converting a text to UTF-8 at once reserves three bytes per character, so longer texts are
// converted piece by piece.
constexpr qsizetype kTextPiece = qsizetype(1) << 24;
// How often reading looks at the cancel flag and reports progress, in texts read.
constexpr int kTicksPerCheck = 4096;

// An entry's position is its index in project_keys(): writing names entry k by project_keys()[k]
// and reading maps a key back with indexOf, so this order and that list must agree. EntryCount
// also sizes the bitset that spots repeated keys and the count of the map that is written.
enum Entry {
    CombinedFilesLines,
    ListviewSpeakerCode,
    ListviewFilesConc,
    ListviewFilesConcMerged,
    ListviewSpeakerCodeMerged,
    ConcSelectedFiles,
    ConcSelectedSpeakers,
    LineEdit,
    RadioSingleWd,
    RadioMultiWd,
    RadioEquals,
    RadioStartsWith,
    RadioEndsWith,
    RadioAnywhere,
    LabelItmSelConc,
    RadioSearchAll,
    RadioSearchMerged,
    RadioSearchSelection,
    RadioSortAlpha,
    RadioSortFrequency,
    LabelFileName,
    WordlistSelectedFiles,
    WordlistSelectedSpeakers,
    LabelFileNameUpper,
    TableResultsToExportModel,
    SpeakerMapEntry,
    KwicSort,
    NotesNotSpeech,
    EntryCount
};

// The entries of each simple kind, each with the member that holds it; the line table and the
// clipboard have shapes of their own.
template <typename T> using Member = T ProjectRecord::*;

// Each entry appears in at most one of these tables; member_of searches them in turn, and its null
// result sends writing and reading on to the next kind.
constexpr std::pair<Entry, Member<bool>> kBooleans[] = {
    {RadioSingleWd, &ProjectRecord::radio_single_wd},
    {RadioMultiWd, &ProjectRecord::radio_multi_wd},
    {RadioEquals, &ProjectRecord::radio_equals},
    {RadioStartsWith, &ProjectRecord::radio_starts_with},
    {RadioEndsWith, &ProjectRecord::radio_ends_with},
    {RadioAnywhere, &ProjectRecord::radio_anywhere},
    {RadioSearchAll, &ProjectRecord::radio_search_all},
    {RadioSearchMerged, &ProjectRecord::radio_search_merged},
    {RadioSearchSelection, &ProjectRecord::radio_search_selection},
    {RadioSortAlpha, &ProjectRecord::radio_sort_alpha},
    {RadioSortFrequency, &ProjectRecord::radio_sort_frequency},
    {NotesNotSpeech, &ProjectRecord::notes_not_speech},
};

constexpr std::pair<Entry, Member<QStringList>> kLists[] = {
    {ListviewSpeakerCode, &ProjectRecord::listview_speaker_code},
    {ListviewFilesConc, &ProjectRecord::listview_files_conc},
    {ListviewFilesConcMerged, &ProjectRecord::listview_files_conc_merged},
    {ListviewSpeakerCodeMerged, &ProjectRecord::listview_speaker_code_merged},
    {KwicSort, &ProjectRecord::kwic_sort},
};

constexpr std::pair<Entry, Member<Selection>> kSelections[] = {
    {ConcSelectedFiles, &ProjectRecord::conc_selected_files},
    {ConcSelectedSpeakers, &ProjectRecord::conc_selected_speakers},
    {WordlistSelectedFiles, &ProjectRecord::wordlist_selected_files},
    {WordlistSelectedSpeakers, &ProjectRecord::wordlist_selected_speakers},
};

constexpr std::pair<Entry, Member<QString>> kTexts[] = {
    {LineEdit, &ProjectRecord::lineEdit},
    {LabelItmSelConc, &ProjectRecord::label_itm_sel_conc},
    {LabelFileName, &ProjectRecord::label_file_name},
    {LabelFileNameUpper, &ProjectRecord::label_FileName},
};

// A linear search over the table; nullptr when `entry` is not in it, which is how callers test an
// entry's kind.
template <typename T, std::size_t N> Member<T> member_of(const std::pair<Entry, Member<T>> (&table)[N], int entry) {
    for (const auto& m : table)
        if (m.first == entry)
            return m.second;
    return nullptr;
}

// ---- sizes ----

// Calls `piece` on consecutive pieces of the text, never splitting a surrogate pair.
template <typename Piece> void for_each_piece(QStringView text, Piece piece) {
    for (qsizetype from = 0; from < text.size();) {
        qsizetype n = std::min(kTextPiece, text.size() - from);
        // Example: for a text of kTextPiece + 5 units whose unit at kTextPiece - 1 is a high
        // surrogate, the first piece has kTextPiece - 1 units and the second 6, keeping the pair
        // together. The last piece is never shortened, as nothing follows it.
        if (from + n < text.size() && text[from + n - 1].isHighSurrogate())
            --n;
        piece(text.mid(from, n));
        from += n;
    }
}

// Whether the text's UTF-8 form is longer than a project holds; only long texts are measured.
bool too_long(QStringView text) {
    // UTF-8 needs at most three bytes per UTF-16 unit (four for a surrogate pair, which is two
    // units), so a text of at most a third of the limit in units cannot exceed it and is not
    // converted.
    if (text.size() <= kMaxProjectTextBytes / 3)
        return false;
    qsizetype bytes = 0;
    for_each_piece(text, [&](QStringView piece) { bytes += piece.toUtf8().size(); });
    return bytes > kMaxProjectTextBytes;
}

// ---- writing ----

void write_text(QCborStreamWriter& w, QStringView text) {
    // A short text is appended directly; a longer one is built as UTF-8 piece by piece and then
    // written as a single text string.
    if (text.size() <= kTextPiece) {
        w.append(text);
        return;
    }
    QByteArray utf8;
    for_each_piece(text, [&](QStringView piece) { utf8 += piece.toUtf8(); });
    w.appendTextString(utf8.constData(), utf8.size());
}

void write_list(QCborStreamWriter& w, const QStringList& list) {
    w.startArray(static_cast<quint64>(list.size()));
    for (const QString& s : list)
        write_text(w, s);
    w.endArray();
}

// A selection is absent (null), one text, or a list of texts; read_selection tells them apart by
// the CBOR type.
void write_selection(QCborStreamWriter& w, const Selection& selection) {
    if (!selection)
        w.appendNull();
    else if (const auto* text = std::get_if<QString>(&*selection))
        write_text(w, *text);
    else
        write_list(w, std::get<QStringList>(*selection));
}

// A speaker is written as its number, and the reader takes that number as an index into the
// document's codes, which are written just before; kNullSpeaker becomes null.
void write_speaker(QCborStreamWriter& w, CodeId id) {
    if (id == kNullSpeaker)
        w.appendNull();
    else
        w.append(static_cast<quint64>(id));
}

// Each document is a four-item array: its name, its codes, its line texts, then one speaker item
// per line. A null table writes an empty array, as does a table without documents.
void write_table(QCborStreamWriter& w, const LineTable* table) {
    const int documents = table ? table->document_count() : 0;
    w.startArray(static_cast<quint64>(documents));
    for (int d = 0; d < documents; ++d) {
        const Document& doc = table->document(d);
        w.startArray(4);
        write_text(w, doc.name());
        w.startArray(static_cast<quint64>(doc.codes().size()));
        for (const QString& code : doc.codes())
            write_text(w, code);
        w.endArray();
        w.startArray(static_cast<quint64>(doc.line_count()));
        for (int i = 0; i < doc.line_count(); ++i)
            write_text(w, doc.line(i));
        w.endArray();
        // The common one-entry list is a bare index (or null); only longer lists need an array.
        w.startArray(static_cast<quint64>(doc.line_count()));
        for (int i = 0; i < doc.line_count(); ++i) {
            // A line with one speaker gets a bare value; any other count gets an array of that
            // length.
            if (doc.speaker_count(i) == 1) {
                write_speaker(w, *doc.speakers_begin(i));
                continue;
            }
            w.startArray(static_cast<quint64>(doc.speaker_count(i)));
            for (const CodeId* s = doc.speakers_begin(i); s != doc.speakers_end(i); ++s)
                write_speaker(w, *s);
            w.endArray();
        }
        w.endArray();
        w.endArray();
    }
    w.endArray();
}

// Decides whether the line-times entry is written at all.
bool has_line_times(const LineTable* table) {
    if (table)
        for (int d = 0; d < table->document_count(); ++d)
            if (table->document(d).has_times())
                return true;
    return false;
}

// kNoTime is written as null, and read_times turns null back into kNoTime; every other value is
// written as a signed integer.
void write_time(QCborStreamWriter& w, std::int64_t ms) {
    if (ms == kNoTime)
        w.appendNull();
    else
        w.append(static_cast<qint64>(ms));
}

// Per document null, or its starts and its ends, one per line each.
void write_line_times(QCborStreamWriter& w, const LineTable& table) {
    // One item per document in table order, which apply_line_times relies on to pair them with the
    // documents again.
    w.startArray(static_cast<quint64>(table.document_count()));
    for (int d = 0; d < table.document_count(); ++d) {
        const Document& doc = table.document(d);
        if (!doc.has_times()) {
            w.appendNull();
            continue;
        }
        w.startArray(2);
        for (const auto* times : {&doc.times().starts, &doc.times().ends}) {
            w.startArray(static_cast<quint64>(times->size()));
            for (const std::int64_t ms : *times)
                write_time(w, ms);
            w.endArray();
        }
        w.endArray();
    }
    w.endArray();
}

// Each entry a pair: the code, and the speaker it stands for or null for an annotation; an entry
// for one document adds the document's name as a third item.
void write_speaker_map(QCborStreamWriter& w, const SpeakerMap& map) {
    w.startArray(static_cast<quint64>(map.entries().size()));
    for (const SpeakerMap::Entry& e : map.entries()) {
        // The third item is left out when the document name is empty, and read_speaker_map reads a
        // missing third item as an empty name, so both forms read back as written.
        w.startArray(e.document.isEmpty() ? 2 : 3);
        write_text(w, e.code);
        if (e.speaker)
            write_text(w, *e.speaker);
        else
            w.appendNull();
        if (!e.document.isEmpty())
            write_text(w, e.document);
        w.endArray();
    }
    w.endArray();
}

// Tries the four member tables first, then the line table and the speaker map. Any other entry is
// written as the clipboard: null when there is none, else an array of rows of texts.
void write_entry(QCborStreamWriter& w, const ProjectRecord& r, int entry) {
    if (auto m = member_of(kBooleans, entry))
        w.append(r.*m);
    else if (auto m = member_of(kLists, entry))
        write_list(w, r.*m);
    else if (auto m = member_of(kSelections, entry))
        write_selection(w, r.*m);
    else if (auto m = member_of(kTexts, entry))
        write_text(w, r.*m);
    else if (entry == CombinedFilesLines)
        write_table(w, r.combined_files_lines.get());
    else if (entry == SpeakerMapEntry)
        write_speaker_map(w, r.speaker_map);
    else if (!r.table_results_to_export_model)
        w.appendNull();
    else {
        w.startArray(static_cast<quint64>(r.table_results_to_export_model->size()));
        for (const QStringList& row : *r.table_results_to_export_model)
            write_list(w, row);
        w.endArray();
    }
}

// ---- reading ----

class Decoder {
public:
    // Reads from memory with no cancel flag or progress; size_ is the byte count that left()
    // measures against.
    explicit Decoder(const QByteArray& bytes) : reader_(bytes), size_(bytes.size()) {}
    /** Reads from a file of `size` bytes positioned at its start. */
    Decoder(QIODevice* file, qint64 size, const CancelFlag* cancel, ProjectProgress* progress)
        : reader_(file), size_(size), cancel_(cancel), progress_(progress) {}

    // Fills `record` only on success. On failure error() gives the reason, and it is empty when
    // reading stopped at the cancel flag.
    bool decode(ProjectRecord* record);
    const QString& error() const { return error_; }
    bool cancelled() const { return cancelled_; }

private:
    // Keeps only the first message, because callers often add a general refusal after a specific
    // one has been set; once reading is cancelled no message is recorded.
    bool fail(const QString& message) {
        if (error_.isEmpty() && !cancelled_)
            error_ = message;
        return false;
    }
    // Counts a text read; now and then reports progress and looks at the cancel flag.
    bool tick() {
        // With kTicksPerCheck at 4096, only the 4096th, 8192nd and later multiples report the
        // reader's offset and look at the flag; every other call returns at once.
        if (++ticks_ % kTicksPerCheck != 0)
            return true;
        if (progress_)
            progress_->bytes = reader_.currentOffset();
        cancelled_ = pelmora::cancelled(cancel_);
        return !cancelled_;
    }
    // The bytes not yet consumed. The declared-size checks compare against it, and decode requires
    // it to be zero after the map.
    qint64 left() const { return size_ - reader_.currentOffset(); }
    bool damaged() { return fail(QStringLiteral("The project file is damaged.")); }
    bool stream_ok();
    bool wrong_kind() { return fail(QStringLiteral("The entry %1 holds the wrong kind of value.").arg(key_)); }
    bool next() {
        reader_.next();
        return stream_ok();
    }
    bool enter() {
        // The declared count is checked before entering. When enterContainer fails without a
        // stream error the file is called damaged, and the last stream_ok catches an error raised
        // by entering itself.
        return stream_ok() && counts_fit() && (reader_.enterContainer() || (stream_ok() && damaged())) && stream_ok();
    }
    // A failed leaveContainer without a stream error counts as damage, as in enter().
    bool leave() { return stream_ok() && (reader_.leaveContainer() || (stream_ok() && damaged())) && stream_ok(); }
    // Also false on a stream error, so every loop over has_next ends there and the caller's
    // following stream_ok reports it.
    bool has_next() { return stream_ok() && reader_.hasNext(); }

    bool chunk_fits();
    bool counts_fit();
    bool read_string(QString* out);
    bool read_text(QString* out);
    bool read_list(QStringList* out);
    bool read_selection(Selection* out);
    bool read_clipboard(std::optional<std::vector<QStringList>>* out);
    bool read_speaker_map(SpeakerMap* out);
    bool read_table(LineTable::Ptr* out);
    bool read_document(QSet<QString>* names, std::shared_ptr<const Document>* out);
    bool read_speaker(const std::vector<QString>& codes, std::vector<std::optional<QString>>* speakers,
                      const QString& doc_name);
    bool read_entry(ProjectRecord* record);
    bool read_times(std::vector<std::int64_t>* out);
    bool read_line_times();
    bool apply_line_times(LineTable::Ptr* table);
    bool skip(int depth);

    QCborStreamReader reader_;
    qint64 size_;
    const CancelFlag* cancel_ = nullptr;
    ProjectProgress* progress_ = nullptr;
    QString error_;
    bool cancelled_ = false;
    // The index of the entry being read, on which read_entry dispatches.
    int entry_ = 0;
    // Counts texts read for tick(); a wrap of the unsigned counter only shifts when the next check
    // falls.
    unsigned ticks_ = 0;
    QString key_; // of the entry being read
    // The line-times entry once read, one item per document with nullopt for a document written as
    // null; kept until the whole map has been read.
    std::optional<std::vector<std::optional<LineTimes>>> line_times_;
};

// Returns true only when the reader has no error, and otherwise records a message for the error;
// any error code without a text of its own counts as damage.
bool Decoder::stream_ok() {
    switch (reader_.lastError().c) {
    case QCborError::NoError:
        return true;
    case QCborError::EndOfFile:
        return fail(QStringLiteral("The project file is incomplete."));
    case QCborError::InvalidUtf8String:
        return fail(QStringLiteral("The project file holds text that is not valid UTF-8."));
    case QCborError::NestingTooDeep:
        return fail(QStringLiteral("The project file is nested too deeply."));
    default:
        return damaged();
    }
}

// QCborStreamReader allocates a string chunk's declared length before it looks for the bytes,
// so a chunk that claims more than the rest of the file, or more than a text may hold, is
// refused first.
bool Decoder::chunk_fits() {
    // Example: with 100 bytes left, a chunk declaring 1000 bytes is refused as incomplete before
    // readString can allocate for it.
    if (reader_.currentStringChunkSize() > left())
        return fail(QStringLiteral("The project file is incomplete."));
    if (reader_.currentStringChunkSize() > kMaxProjectTextBytes)
        return fail(QStringLiteral("The project file holds a text too long to read."));
    return true;
}

// Every element takes at least a byte, so a container that declares more elements than the
// bytes left could hold is refused before its count can size anything.
bool Decoder::counts_fit() {
    if (!(reader_.isArray() || reader_.isMap()) || !reader_.isLengthKnown())
        return true;
    // A map element is a key and a value, so each declared pair needs at least two bytes: with 15
    // bytes left, a map declaring 8 pairs is refused, since 8 > 15 / 2 = 7.
    if (reader_.length() > static_cast<quint64>(left()) / (reader_.isMap() ? 2 : 1))
        return fail(QStringLiteral("The project file is incomplete."));
    return true;
}

// Reads the text string at the reader, chunked or not; the caller has checked the type.
bool Decoder::read_string(QString* out) {
    // The output is cleared first, so after a failure it holds at most the chunks read so far.
    // Each string counts as one tick, and the first chunk's size is checked before it is read.
    out->clear();
    if (!tick() || !chunk_fits())
        return false;
    auto chunk = reader_.readString();
    // Ok means a chunk was read and another may follow, and EndOfString ends the string. Any other
    // status is an error, reported as damage unless the reader's own error carries a message.
    while (chunk.status == QCborStreamReader::Ok) {
        *out += chunk.data;
        if (!chunk_fits())
            return false;
        chunk = reader_.readString();
    }
    if (chunk.status != QCborStreamReader::EndOfString)
        return stream_ok() && damaged();
    return stream_ok();
}

bool Decoder::read_text(QString* out) {
    if (reader_.type() != QCborStreamReader::String)
        return wrong_kind();
    return read_string(out);
}

bool Decoder::read_list(QStringList* out) {
    // Every element must be a text; the first that is not gives the wrong-kind refusal naming the
    // current key.
    out->clear();
    if (reader_.type() != QCborStreamReader::Array)
        return wrong_kind();
    if (!enter())
        return false;
    QString s;
    while (has_next()) {
        if (!read_text(&s))
            return false;
        out->append(s);
    }
    return stream_ok() && leave();
}

bool Decoder::read_selection(Selection* out) {
    out->reset();
    // Null leaves the selection absent, and the value is still stepped over so that the reader
    // moves on to the next key.
    if (reader_.isNull())
        return next();
    if (reader_.type() == QCborStreamReader::String) {
        QString s;
        if (!read_string(&s))
            return false;
        *out = s;
        return true;
    }
    QStringList list;
    if (!read_list(&list))
        return false;
    *out = list;
    return true;
}

bool Decoder::read_clipboard(std::optional<std::vector<QStringList>>* out) {
    out->reset();
    if (reader_.isNull())
        return next();
    if (reader_.type() != QCborStreamReader::Array)
        return wrong_kind();
    // Rows are gathered here and reach `out` only after the whole array has been read, so a
    // failure never leaves part of the clipboard.
    std::vector<QStringList> rows;
    if (!enter())
        return false;
    QStringList row;
    while (has_next()) {
        if (!read_list(&row))
            return false;
        rows.push_back(row);
    }
    if (!stream_ok() || !leave())
        return false;
    *out = std::move(rows);
    return true;
}

bool Decoder::read_speaker(const std::vector<QString>& codes, std::vector<std::optional<QString>>* speakers,
                           const QString& doc_name) {
    // Each speaker item counts as a text read for the cancel and progress checks.
    if (!tick())
        return false;
    if (reader_.isNull()) {
        speakers->push_back(std::nullopt);
        return next();
    }
    if (reader_.isUnsignedInteger()) {
        const quint64 index = reader_.toUnsignedInteger();
        // Example: with codes {"A", "B"}, 0 and 1 give those codes and 2 is refused as out of
        // range; a negative integer is refused the same way.
        if (index >= codes.size())
            return fail(QStringLiteral("A speaker of the document %1 is out of range.").arg(doc_name));
        speakers->push_back(codes[static_cast<std::size_t>(index)]);
        return next();
    }
    if (reader_.isNegativeInteger())
        return fail(QStringLiteral("A speaker of the document %1 is out of range.").arg(doc_name));
    return wrong_kind();
}

bool Decoder::read_document(QSet<QString>* names, std::shared_ptr<const Document>* out) {
    // The form stream_ok() && wrong_kind() lets a stream error keep its own message and otherwise
    // reports the wrong kind of value.
    if (reader_.type() != QCborStreamReader::Array || !enter())
        return stream_ok() && wrong_kind();

    QString name;
    if (!has_next())
        return stream_ok() && wrong_kind();
    if (!read_text(&name))
        return false;
    // `names` spans the whole table, so two documents with the same name refuse the file.
    if (names->contains(name))
        return fail(QStringLiteral("The document name %1 appears twice.").arg(name));
    names->insert(name);

    std::vector<QString> codes;
    QStringList list;
    if (!has_next())
        return stream_ok() && wrong_kind();
    if (!read_list(&list))
        return false;
    // The codes are copied into a vector, where read_speaker looks them up by index.
    codes.assign(list.begin(), list.end());

    // The texts come first, then the speaker lists; the builder keeps the texts meanwhile.
    if (!has_next())
        return stream_ok() && wrong_kind();
    if (reader_.type() != QCborStreamReader::Array)
        return wrong_kind();
    // An array of indefinite length declares no count, so nothing is reserved in advance for it.
    const qsizetype declared = reader_.isLengthKnown() ? static_cast<qsizetype>(reader_.length()) : 0;
    if (!enter())
        return false;
    Document::Builder builder(name);
    builder.reserve(0, declared); // enter() has checked that the count fits the file
    // The running count of characters is checked after each text against the limit saving uses, so
    // a document that is too large is refused while it is being read.
    qsizetype chars = 0;
    QString text;
    while (has_next()) {
        if (!read_text(&text))
            return false;
        chars += text.size();
        if (const auto refusal = document_size_refusal(name, chars))
            return fail(*refusal);
        // Each line is trimmed before the builder takes it.
        builder.add_text(QStringView(text).trimmed());
    }
    if (!stream_ok() || !leave())
        return false;

    if (!has_next())
        return stream_ok() && wrong_kind();
    if (reader_.type() != QCborStreamReader::Array)
        return wrong_kind();
    if (!enter())
        return false;
    std::vector<std::optional<QString>> speakers;
    qsizetype line = 0;
    while (has_next()) {
        // Speaker items are paired with lines in order. An item beyond the last line is refused at
        // once, and after the loop a shortfall is refused too.
        if (line == builder.lines())
            return fail(QStringLiteral("The document %1 has more speaker lists than lines.").arg(name));
        speakers.clear();
        // An array holds several speakers and must not be empty; any other value is read as a
        // single speaker.
        if (reader_.type() == QCborStreamReader::Array) {
            if (!enter())
                return false;
            while (has_next())
                if (!read_speaker(codes, &speakers, name))
                    return false;
            if (!stream_ok() || !leave())
                return false;
            if (speakers.empty())
                return fail(QStringLiteral("A line of the document %1 has no speaker list.").arg(name));
        } else if (!read_speaker(codes, &speakers, name)) {
            return false;
        }
        builder.add_speakers(speakers);
        ++line;
    }
    if (!stream_ok() || !leave())
        return false;
    if (line != builder.lines())
        return fail(QStringLiteral("The document %1 has fewer speaker lists than lines.").arg(name));

    // A fifth item in a document's array refuses the file.
    if (has_next())
        return wrong_kind();
    if (!stream_ok() || !leave())
        return false;
    *out = builder.finish();
    return true;
}

bool Decoder::read_speaker_map(SpeakerMap* out) {
    if (reader_.type() != QCborStreamReader::Array)
        return wrong_kind();
    if (!enter())
        return false;
    SpeakerMap map;
    while (has_next()) {
        if (reader_.type() != QCborStreamReader::Array || !enter())
            return stream_ok() && wrong_kind();
        QString code, speaker, document;
        bool annotation = false;
        if (!has_next() || !read_text(&code) || !has_next())
            return stream_ok() && wrong_kind();
        // Null marks an annotation code, which map.set receives as nullopt; a text names the
        // speaker.
        if (reader_.isNull()) {
            annotation = true;
            if (!next())
                return false;
        } else if (!read_text(&speaker)) {
            return false;
        }
        // The third item, the document name, is optional and stays empty when missing; a fourth
        // item is refused.
        if (has_next() && !read_text(&document))
            return false;
        if (has_next())
            return wrong_kind();
        if (!stream_ok() || !leave())
            return false;
        map.set(code, annotation ? std::nullopt : std::optional<QString>(speaker), document);
    }
    if (!stream_ok() || !leave())
        return false;
    *out = std::move(map);
    return true;
}

// Documents are gathered in file order, and the table is built only after all of them have been
// read, so `out` is untouched on failure.
bool Decoder::read_table(LineTable::Ptr* out) {
    if (reader_.type() != QCborStreamReader::Array)
        return wrong_kind();
    if (!enter())
        return false;
    std::vector<std::shared_ptr<const Document>> documents;
    QSet<QString> names;
    while (has_next()) {
        std::shared_ptr<const Document> doc;
        if (!read_document(&names, &doc))
            return false;
        documents.push_back(std::move(doc));
    }
    if (!stream_ok() || !leave())
        return false;
    *out = LineTable::from_documents(std::move(documents));
    return true;
}

bool Decoder::read_entry(ProjectRecord* r) {
    // The kinds are tried in the same order as in write_entry. A boolean is the one kind whose
    // value is taken here directly and then stepped over.
    if (auto m = member_of(kBooleans, entry_)) {
        if (!reader_.isBool())
            return wrong_kind();
        r->*m = reader_.toBool();
        return next();
    }
    if (auto m = member_of(kLists, entry_))
        return read_list(&(r->*m));
    if (auto m = member_of(kSelections, entry_))
        return read_selection(&(r->*m));
    if (auto m = member_of(kTexts, entry_))
        return read_text(&(r->*m));
    if (entry_ == CombinedFilesLines)
        return read_table(&r->combined_files_lines);
    if (entry_ == TableResultsToExportModel)
        return read_clipboard(&r->table_results_to_export_model);
    if (entry_ == SpeakerMapEntry)
        return read_speaker_map(&r->speaker_map);
    // Reached only for an entry that none of the branches above handles.
    return damaged();
}

bool Decoder::read_times(std::vector<std::int64_t>* out) {
    if (reader_.type() != QCborStreamReader::Array || !enter())
        return stream_ok() && wrong_kind();
    while (has_next()) {
        // Example: 1500 stays 1500, a negative integer of magnitude 1500 becomes -1500, and an
        // integer beyond the qint64 range is refused.
        if (reader_.isNull()) {
            out->push_back(kNoTime);
        } else if (reader_.isUnsignedInteger()) {
            const quint64 ms = reader_.toUnsignedInteger();
            if (ms > quint64(std::numeric_limits<qint64>::max()))
                return fail(QStringLiteral("A line time is out of range."));
            out->push_back(static_cast<std::int64_t>(ms));
        } else if (reader_.isNegativeInteger()) {
            // The magnitude, so that -2^63 (the mark of no time) is out of range.
            const quint64 magnitude = quint64(reader_.toNegativeInteger());
            if (magnitude > quint64(std::numeric_limits<qint64>::max()))
                return fail(QStringLiteral("A line time is out of range."));
            out->push_back(-static_cast<std::int64_t>(magnitude));
        } else {
            return wrong_kind();
        }
        if (!next())
            return false;
    }
    return stream_ok() && leave();
}

// Only gathers the times; whether they fit the table is checked by apply_line_times once the whole
// map has been read.
bool Decoder::read_line_times() {
    if (reader_.type() != QCborStreamReader::Array || !enter())
        return stream_ok() && wrong_kind();
    std::vector<std::optional<LineTimes>> documents;
    while (has_next()) {
        if (reader_.isNull()) {
            documents.emplace_back();
            if (!next())
                return false;
            continue;
        }
        if (reader_.type() != QCborStreamReader::Array || !enter())
            return stream_ok() && wrong_kind();
        LineTimes times;
        // Exactly two arrays, starts then ends: a missing one gives the wrong-kind refusal, and so
        // does a third item.
        if (!has_next() || !read_times(&times.starts) || !has_next() || !read_times(&times.ends))
            return stream_ok() && wrong_kind();
        if (has_next())
            return wrong_kind();
        if (!stream_ok() || !leave())
            return false;
        documents.emplace_back(std::move(times));
    }
    if (!stream_ok() || !leave())
        return false;
    line_times_ = std::move(documents);
    return true;
}

// The times are a list beside the line table, which may come before or after them.
bool Decoder::apply_line_times(LineTable::Ptr* table) {
    // Without the entry, the table stays as it was read.
    if (!line_times_)
        return true;
    const auto& times = *line_times_;
    const auto mismatch = [&] {
        return fail(QStringLiteral("The entry %1 does not match the line table.").arg(line_times_key()));
    };
    // Example: a table of three documents needs three items, and a document with times needs as
    // many starts and as many ends as it has lines, or the file is refused naming the entry.
    if (times.size() != static_cast<std::size_t>((*table)->document_count()))
        return mismatch();
    std::vector<std::shared_ptr<const Document>> documents;
    for (int d = 0; d < (*table)->document_count(); ++d) {
        const auto& doc = (*table)->document_ptr(d);
        const auto& t = times[static_cast<std::size_t>(d)];
        // A document written as null keeps its own pointer unchanged.
        if (!t) {
            documents.push_back(doc);
            continue;
        }
        const auto lines = static_cast<std::size_t>(doc->line_count());
        if (t->starts.size() != lines || t->ends.size() != lines)
            return mismatch();
        // with_times gives a document carrying the times, and the table is then rebuilt from the
        // resulting documents.
        documents.push_back(doc->with_times(*t));
    }
    *table = LineTable::from_documents(std::move(documents));
    return true;
}

// Steps over one value of any kind without keeping it.
bool Decoder::skip(int depth) {
    // `depth` counts the containers entered while skipping; beyond kMaxSkipDepth levels the file
    // is refused rather than recursing further.
    if (depth > kMaxSkipDepth)
        return fail(QStringLiteral("The project file is nested too deeply."));
    // A tag applies to the value after it; a run of tags is stepped over without recursing.
    while (reader_.isTag())
        if (!next())
            return false;
    // Within a map, keys and values are each skipped as one value, so a map of n pairs calls skip
    // 2n times.
    if (reader_.isArray() || reader_.isMap()) {
        if (!enter())
            return false;
        while (has_next())
            if (!skip(depth + 1))
                return false;
        return stream_ok() && leave();
    }
    if (reader_.isString() || reader_.isByteArray()) {
        // Strings are read chunk by chunk, never stepped over with next(), which allocates a
        // chunk's declared length unchecked.
        const bool text = reader_.isString();
        // Each chunk's declared size is checked before it is read; a failed check returns Error,
        // which ends the loop, and the message already set is kept.
        auto read_chunk = [&] {
            if (!chunk_fits())
                return QCborStreamReader::Error;
            return text ? reader_.readString().status : reader_.readByteArray().status;
        };
        auto status = read_chunk();
        while (status == QCborStreamReader::Ok)
            status = read_chunk();
        if (status != QCborStreamReader::EndOfString)
            return stream_ok() && damaged();
        return stream_ok();
    }
    if (!stream_ok())
        return false;
    // Invalid means the reader could not make sense of the value here; every other simple value is
    // stepped over with next().
    if (reader_.type() == QCborStreamReader::Invalid)
        return damaged();
    return next();
}

bool Decoder::decode(ProjectRecord* record) {
    // After the leading marker the value must be the signature tag, then a map; anything else is
    // not a project.
    if (!reader_.isTag() || reader_.toTag() != QCborTag(QCborKnownTags::Signature))
        return fail(QStringLiteral("This file is not a Pelmora project."));
    if (!next())
        return false;
    if (!reader_.isMap())
        return fail(QStringLiteral("This file is not a Pelmora project."));
    if (!enter())
        return false;

    ProjectRecord r;
    // The table starts out empty, so a file without the line-table entry still yields a table,
    // which apply_line_times dereferences.
    r.combined_files_lines = LineTable::empty();
    // One bit per known entry to refuse a key that appears twice; unknown keys are kept by name in
    // `unknown` for the same check.
    std::bitset<EntryCount> seen;
    QSet<QString> unknown;
    QString key;
    while (has_next()) {
        if (reader_.type() != QCborStreamReader::String)
            return damaged();
        // Keys must be texts, and a key of any other type counts as damage.
        if (!read_string(&key))
            return false;
        if (key == line_times_key()) {
            key_ = key;
            if (line_times_)
                return fail(QStringLiteral("The entry %1 appears twice.").arg(key));
            // A key with no value after it means the map ended early.
            if (!has_next())
                return stream_ok() && fail(QStringLiteral("The project file is incomplete."));
            if (!read_line_times())
                return false;
            continue;
        }
        // A key not in project_keys() is skipped as a whole value; the same unknown key twice
        // still refuses the file.
        const int entry = project_keys().indexOf(key);
        if (entry < 0) {
            if (unknown.contains(key))
                return fail(QStringLiteral("The entry %1 appears twice.").arg(key));
            unknown.insert(key);
            if (!has_next())
                return stream_ok() && fail(QStringLiteral("The project file is incomplete."));
            if (!skip(0))
                return false;
            continue;
        }
        // A known key may appear only once.
        if (seen[static_cast<std::size_t>(entry)])
            return fail(QStringLiteral("The entry %1 appears twice.").arg(key));
        seen.set(static_cast<std::size_t>(entry));
        entry_ = entry;
        key_ = key;
        if (!has_next())
            return stream_ok() && fail(QStringLiteral("The project file is incomplete."));
        if (!read_entry(&r))
            return false;
    }
    if (!stream_ok() || !leave())
        return false;
    // Every byte of the file must have been consumed by the top-level map; any bytes left refuse
    // it.
    if (left() != 0)
        return fail(QStringLiteral("The project file has extra data after its end."));
    // The times are applied only now, because their entry may come before or after the table.
    if (!apply_line_times(&r.combined_files_lines))
        return false;
    *record = std::move(r);
    return true;
}

} // namespace

namespace {

// Writes the tag, then a map of EntryCount entries in enum order, plus the line-times entry when
// any document has times; the declared map count must match what follows.
void write_record(QCborStreamWriter& w, const ProjectRecord& record) {
    w.append(QCborKnownTags::Signature);
    // Files without times stay as they were before line times came, byte for byte.
    const bool times = has_line_times(record.combined_files_lines.get());
    w.startMap(static_cast<quint64>(EntryCount + (times ? 1 : 0)));
    for (int entry = 0; entry < EntryCount; ++entry) {
        w.append(QStringView(project_keys()[entry]));
        write_entry(w, record, entry);
    }
    if (times) {
        w.append(QStringView(line_times_key()));
        write_line_times(w, *record.combined_files_lines);
    }
    w.endMap();
}

// The same refusal that decode gives when the tag or the map is missing.
QString not_a_project() {
    return QStringLiteral("This file is not a Pelmora project.");
}

} // namespace

// Counts are formatted with English group separators, so 12000000 shows as "12,000,000"; nullopt
// at or below the limit.
std::optional<QString> document_size_refusal(const QString& name, qsizetype chars) {
    if (chars <= kMaxDocumentChars)
        return std::nullopt;
    const QLocale english(QLocale::English);
    return QStringLiteral("The document %1 is too large for a project (%2 characters; the limit is %3).")
        .arg(name, english.toString(static_cast<qlonglong>(chars)),
             english.toString(static_cast<qlonglong>(kMaxDocumentChars)));
}

// Returns the first problem it finds: a document over the character limit, then any of that
// document's lines whose UTF-8 form is too long, then any clipboard cell too long. nullopt when
// everything fits.
std::optional<QString> project_save_refusal(const ProjectRecord& record) {
    if (const LineTable* table = record.combined_files_lines.get())
        for (int d = 0; d < table->document_count(); ++d) {
            const Document& doc = table->document(d);
            if (const auto refusal = document_size_refusal(doc.name(), doc.text_buffer().size()))
                return refusal;
            for (int i = 0; i < doc.line_count(); ++i)
                if (too_long(doc.line(i)))
                    return QStringLiteral("Line %1 of the document %2 is too long for a project (more than %3 "
                                          "bytes of UTF-8).")
                        .arg(i + 1)
                        .arg(doc.name(), QLocale(QLocale::English).toString(static_cast<qlonglong>(kMaxProjectTextBytes)));
        }
    if (record.table_results_to_export_model)
        for (const QStringList& row : *record.table_results_to_export_model)
            for (const QString& cell : row)
                if (too_long(cell))
                    return QStringLiteral("A clipboard row is too long for a project (more than %1 bytes of UTF-8).")
                        .arg(QLocale(QLocale::English).toString(static_cast<qlonglong>(kMaxProjectTextBytes)));
    return std::nullopt;
}

// Encodes into memory with no size checks; only write_project consults project_save_refusal.
QByteArray encode_project(const ProjectRecord& record) {
    QByteArray bytes;
    QCborStreamWriter w(&bytes);
    write_record(w, record);
    return bytes;
}

bool decode_project(const QByteArray& bytes, ProjectRecord* record, QString* error) {
    // The raw marker is compared before any decoding, so a buffer without it is refused without
    // being parsed.
    if (!bytes.startsWith(kSelfDescribe)) {
        *error = not_a_project();
        return false;
    }
    // Decodes from memory, with no cancel flag or progress.
    Decoder decoder(bytes);
    if (decoder.decode(record))
        return true;
    *error = decoder.error();
    return false;
}

bool write_project(const ProjectRecord& record, const QString& path, QString* error) {
    QString reason;
    // The record is checked before the output file is created, so a refused record never opens it.
    if (const auto refusal = project_save_refusal(record)) {
        reason = *refusal;
    } else {
        OutputFile out(path);
        // An allocation failure while encoding is handed to out.fail. The result of commit then
        // decides success, and out.error() gives the reason.
        try {
            // Written as it is encoded: the file is never held whole in memory.
            QCborStreamWriter w(out.device());
            write_record(w, record);
        } catch (const std::bad_alloc&) {
            out.fail(QStringLiteral("There is not enough memory to save the project."));
        }
        if (out.commit())
            return true;
        reason = out.error();
    }
    // `error` may be null here, unlike in read_project.
    if (error)
        *error = reason;
    return false;
}

bool read_project(const QString& path, ProjectRecord* record, QString* error, const CancelFlag* cancel,
                  ProjectProgress* progress) {
    // The message is cleared first, so a decode stopped by the cancel flag leaves it empty.
    error->clear();
    // A bad_alloc or length_error thrown anywhere in opening or decoding ends in the same
    // lack-of-memory message below.
    try {
        std::unique_ptr<FileStream> file;
        // Read as a stream: no size is too large to try, and memory holds only what is built.
        const FileBytes opened = open_regular_file(path, std::numeric_limits<qint64>::max(), &file);
        switch (opened.status) {
        case FileRead::Done:
            break;
        case FileRead::Folder:
            *error = QStringLiteral("It is a folder.");
            return false;
        case FileRead::NotRegular:
            *error = QStringLiteral("It is not a regular file.");
            return false;
        case FileRead::TooLarge:
        case FileRead::WrongStart:
        case FileRead::Cancelled:
        case FileRead::Failed:
            *error = opened.error;
            return false;
        }
        // The first bytes must be the marker before the decoder is made; the comparison uses peek.
        if (file->peek(sizeof(kSelfDescribe) - 1) != QByteArray(kSelfDescribe)) {
            *error = not_a_project();
            return false;
        }
        // progress->total holds the file size while tick() updates progress->bytes, and on success
        // bytes is set to the total.
        if (progress)
            progress->total = opened.size;
        Decoder decoder(file.get(), opened.size, cancel, progress);
        if (decoder.decode(record)) {
            if (progress)
                progress->bytes = opened.size;
            return true;
        }
        *error = decoder.error();
        return false;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    *error = QStringLiteral("There is not enough memory to open the project.");
    return false;
}

} // namespace pelmora
