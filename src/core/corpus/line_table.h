#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringRef>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pelmora {

/** A line's start or end in milliseconds where its source gave one, else kNoTime. */
constexpr std::int64_t kNoTime = INT64_MIN;

/** The start and end of each line of a document, in line order. */
struct LineTimes {
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> ends;
};

/** Index of a speaker code in its document's code table; kNullSpeaker stands for "no code known". */
using CodeId = std::int32_t;
constexpr CodeId kNullSpeaker = -1;

/**
 * The most characters a document holds, wherever it comes from (a file, pasted text, a project):
 * its text is one QString, which holds a little under 2^30. The one limit keeps whatever loads
 * able to be saved and opened again.
 */
constexpr qsizetype kMaxDocumentChars = qsizetype(1023) << 20;

/**
 * One loaded transcript, immutable once built. The trimmed lines are stored back to back in one
 * buffer so that a line's previous and next line are views of the same data, never copies.
 */
class Document {
public:
    class Builder;

    const QString& name() const { return name_; }
    int line_count() const { return static_cast<int>(line_starts_.size()); }

    /** The trimmed line i (0-based); line_number is i + 1. */
    QStringRef line(int i) const { return QStringRef(&text_, line_starts_[i], line_length(i)); }
    int line_length(int i) const { return line_ends_[i] - line_starts_[i]; }
    /** The previous line, or nullopt for the first line. */
    std::optional<QStringRef> pre_line(int i) const {
        if (i == 0)
            return std::nullopt;
        return line(i - 1);
    }
    /** The next line, or nullopt for the last line. */
    std::optional<QStringRef> next_line(int i) const {
        if (i + 1 >= line_count())
            return std::nullopt;
        return line(i + 1);
    }

    /** The speaker list of line i as ids into codes(); never empty. */
    const CodeId* speakers_begin(int i) const { return speaker_ids_.data() + speaker_offsets_[i]; }
    const CodeId* speakers_end(int i) const { return speaker_ids_.data() + speaker_offsets_[i + 1]; }
    int speaker_count(int i) const { return static_cast<int>(speaker_offsets_[i + 1] - speaker_offsets_[i]); }
    /** The distinct codes of this document, in order of first appearance. */
    const std::vector<QString>& codes() const { return codes_; }
    const QString& code(CodeId id) const { return codes_[static_cast<std::size_t>(id)]; }

    /** The whole text buffer (lines without separators); for serialisation. */
    const QString& text_buffer() const { return text_; }

    /** Whether any line has a time; a document without any keeps no times at all. */
    bool has_times() const { return !times_.starts.empty(); }
    /** Line i's start and end in milliseconds, where its source gave them. */
    std::optional<std::int64_t> start_ms(int i) const { return time_at(times_.starts, i); }
    std::optional<std::int64_t> end_ms(int i) const { return time_at(times_.ends, i); }
    /** Every line's times; both lists empty when the document has none. */
    const LineTimes& times() const { return times_; }
    /** The same document with these times (one start and one end per line, kNoTime where none). */
    std::shared_ptr<const Document> with_times(LineTimes times) const;

private:
    QString name_;
    QString text_;
    std::vector<std::int32_t> line_starts_;
    std::vector<std::int32_t> line_ends_;
    std::vector<std::uint32_t> speaker_offsets_; // line_count + 1 entries
    std::vector<CodeId> speaker_ids_;
    std::vector<QString> codes_;
    LineTimes times_;

    static std::optional<std::int64_t> time_at(const std::vector<std::int64_t>& times, int i) {
        if (times.empty() || times[static_cast<std::size_t>(i)] == kNoTime)
            return std::nullopt;
        return times[static_cast<std::size_t>(i)];
    }
    void keep_times(LineTimes times);
};

/** Builds a Document line by line; lines must be added in document order. */
class Document::Builder {
public:
    explicit Builder(const QString& name);
    /** Makes room for `lines` lines of `chars` characters in all, to spare reallocation. */
    void reserve(qsizetype chars, qsizetype lines);
    /** Adds a line (already trimmed) with its speaker list; std::nullopt entries are null speakers. */
    void add_line(QStringView trimmed_line, const std::vector<std::optional<QString>>& speakers);
    /** Adds a line made of `head` then `tail` (trimmed as a whole), sparing a copy to join them. */
    void add_line(QStringView head, QStringView tail, const std::vector<std::optional<QString>>& speakers);
    /** Adds a line whose speaker list comes later (stored documents keep all texts first). */
    void add_text(QStringView trimmed_line);
    /** Gives the first line still without one its speaker list. */
    void add_speakers(const std::vector<std::optional<QString>>& speakers);
    /** The times of every line, one start and one end per line once all are added. */
    void set_times(LineTimes times) { times_ = std::move(times); }
    /** Number of lines added. */
    qsizetype lines() const { return static_cast<qsizetype>(doc_->line_starts_.size()); }
    /** Number of characters of all lines added. */
    qsizetype chars() const { return doc_->text_.size(); }
    std::shared_ptr<const Document> finish();

private:
    CodeId intern(const QString& code);
    std::unique_ptr<Document> doc_;
    QHash<QString, CodeId> lookup_;
    LineTimes times_;
};

/** A half-open run of lines [first, last) of one document. */
struct RowSpan {
    int document = 0;
    int first = 0;
    int last = 0;
};

/**
 * What a search or word list covers: document names, else speaker codes, else everything.
 * An empty list counts as not given.
 */
struct Scope {
    std::optional<QStringList> files;
    std::optional<QStringList> speakers;

    static Scope all() { return {}; }
    static Scope of_files(const QStringList& names) { return {names, std::nullopt}; }
    static Scope of_speakers(const QStringList& codes) { return {std::nullopt, codes}; }
    bool has_files() const { return files && !files->isEmpty(); }
    bool has_speakers() const { return !has_files() && speakers && !speakers->isEmpty(); }
};

/**
 * The corpus line table: every line of every loaded document in load order, labelled 0..n-1 by
 * position. A table is a value: changes build a new table that shares the untouched documents.
 */
class LineTable {
public:
    using Ptr = std::shared_ptr<const LineTable>;

    static Ptr empty();
    /** Builds a table from whole documents, in order. */
    static Ptr from_documents(std::vector<std::shared_ptr<const Document>> documents);

    Ptr with_document(std::shared_ptr<const Document> document) const;
    Ptr without_document(const QString& name) const;

    int row_count() const { return row_count_; }
    int document_count() const { return static_cast<int>(documents_.size()); }
    const Document& document(int i) const { return *documents_[static_cast<std::size_t>(i)]; }
    const std::shared_ptr<const Document>& document_ptr(int i) const { return documents_[static_cast<std::size_t>(i)]; }
    /** The label of document i's first row. */
    int document_start(int i) const { return starts_[static_cast<std::size_t>(i)]; }
    int find_document(const QString& name) const;

    /** The (document, line) of the row with this label. */
    std::pair<int, int> locate(int label) const;

    /** The rows in scope, in table order, as runs of consecutive lines. */
    std::vector<RowSpan> rows_in_scope(const Scope& scope) const;

    /** The distinct speaker codes of the whole table, null left out, in order of first appearance. */
    QStringList speaker_codes() const;

private:
    LineTable() = default;
    void index();

    std::vector<std::shared_ptr<const Document>> documents_;
    std::vector<int> starts_;
    int row_count_ = 0;
};

/** Number of rows covered by a list of spans. */
int span_rows(const std::vector<RowSpan>& spans);

} // namespace pelmora
