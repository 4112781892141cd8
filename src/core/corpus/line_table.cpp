/*
 * Builds immutable Documents through Document::Builder and gathers them into LineTable values that
 * number every line of every document by position. The builder appends each trimmed line to one
 * shared text buffer and records its start and end offsets. It stores the line's speaker ids in
 * one flat array, cut into lines by speaker_offsets_. finish() settles the times and hands the
 * document out as shared const. A LineTable holds shared document pointers plus starts_, the label
 * of each document's first row, which index() rebuilds for every new table; locate, rows_in_scope
 * and speaker_codes all read from these.
 */
#include "corpus/line_table.h"

#include <QSet>

#include <algorithm>

namespace pelmora {

// The leading 0 gives speaker_offsets_ line_count + 1 entries, so line i's speakers run from
// offsets[i] to offsets[i+1], the last line included.
Document::Builder::Builder(const QString& name) : doc_(new Document) {
    doc_->name_ = name;
    doc_->speaker_offsets_.push_back(0);
}

// One more offset than lines is reserved because of the 0 the constructor already pushed.
void Document::Builder::reserve(qsizetype chars, qsizetype lines) {
    doc_->text_.reserve(static_cast<int>(chars));
    doc_->line_starts_.reserve(static_cast<std::size_t>(lines));
    doc_->line_ends_.reserve(static_cast<std::size_t>(lines));
    doc_->speaker_offsets_.reserve(static_cast<std::size_t>(lines) + 1);
    doc_->speaker_ids_.reserve(static_cast<std::size_t>(lines));
}

// Gives each distinct code one id in order of first use: codes "A", "B", "A" become ids 0, 1, 0
// and codes_ holds "A", "B".
CodeId Document::Builder::intern(const QString& code) {
    auto it = lookup_.constFind(code);
    if (it != lookup_.constEnd())
        return *it;
    const auto id = static_cast<CodeId>(doc_->codes_.size());
    doc_->codes_.push_back(code);
    lookup_.insert(code, id);
    return id;
}

void Document::Builder::add_line(QStringView trimmed_line, const std::vector<std::optional<QString>>& speakers) {
    add_text(trimmed_line);
    add_speakers(speakers);
}

// The tail is appended right after the head, then the end that add_text recorded for the head is
// moved to cover both; a 3-char head at offset 10 plus a 4-char tail gives start 10, end 17.
void Document::Builder::add_line(QStringView head, QStringView tail,
                                 const std::vector<std::optional<QString>>& speakers) {
    add_text(head);
    doc_->text_.append(tail.data(), static_cast<int>(tail.size()));
    doc_->line_ends_.back() = static_cast<std::int32_t>(doc_->text_.size());
    add_speakers(speakers);
}

// Lines are stored with no separator, so one line's end offset equals the next line's start.
void Document::Builder::add_text(QStringView trimmed_line) {
    const auto start = static_cast<std::int32_t>(doc_->text_.size());
    doc_->text_.append(trimmed_line.data(), static_cast<int>(trimmed_line.size()));
    doc_->line_starts_.push_back(start);
    doc_->line_ends_.push_back(static_cast<std::int32_t>(doc_->text_.size()));
}

// The ids belong to the oldest line still without speakers, so add_text and add_speakers calls
// must pair up in order; the pushed offset closes that line's range. A null entry is stored as
// kNullSpeaker and never interned.
void Document::Builder::add_speakers(const std::vector<std::optional<QString>>& speakers) {
    for (const auto& s : speakers)
        doc_->speaker_ids_.push_back(s ? intern(*s) : kNullSpeaker);
    doc_->speaker_offsets_.push_back(static_cast<std::uint32_t>(doc_->speaker_ids_.size()));
}

// Both lists are emptied when either length differs from the line count or when no start and no
// end is timed, so has_times() then reports false.
void Document::keep_times(LineTimes times) {
    const auto timed = [](std::int64_t t) { return t != kNoTime; };
    const auto lines = static_cast<std::size_t>(line_count());
    if (times.starts.size() != lines || times.ends.size() != lines ||
        (std::none_of(times.starts.begin(), times.starts.end(), timed) &&
         std::none_of(times.ends.begin(), times.ends.end(), timed)))
        times = {};
    times.starts.shrink_to_fit();
    times.ends.shrink_to_fit();
    times_ = std::move(times);
}

// The original stays unchanged; only the copy gets the new times.
std::shared_ptr<const Document> Document::with_times(LineTimes times) const {
    auto doc = std::make_shared<Document>(*this);
    doc->keep_times(std::move(times));
    return doc;
}

// Releases doc_, so the builder cannot be used after this; squeeze and shrink_to_fit drop the
// headroom left by reserve().
std::shared_ptr<const Document> Document::Builder::finish() {
    doc_->keep_times(std::move(times_));
    doc_->text_.squeeze();
    doc_->line_starts_.shrink_to_fit();
    doc_->line_ends_.shrink_to_fit();
    doc_->speaker_ids_.shrink_to_fit();
    doc_->speaker_offsets_.shrink_to_fit();
    return std::shared_ptr<const Document>(doc_.release());
}

LineTable::Ptr LineTable::empty() {
    return Ptr(new LineTable);
}

// Uses new because the constructor is private and out of make_shared's reach.
LineTable::Ptr LineTable::from_documents(std::vector<std::shared_ptr<const Document>> documents) {
    auto table = std::shared_ptr<LineTable>(new LineTable);
    table->documents_ = std::move(documents);
    table->index();
    return table;
}

// Documents with 3, 0 and 2 lines give starts 0, 3, 3 and row_count 5; an empty document shares
// its start with the next one.
void LineTable::index() {
    starts_.clear();
    starts_.reserve(documents_.size());
    row_count_ = 0;
    for (const auto& d : documents_) {
        starts_.push_back(row_count_);
        row_count_ += d->line_count();
    }
}

// The new document goes last, so every existing label keeps its row.
LineTable::Ptr LineTable::with_document(std::shared_ptr<const Document> document) const {
    auto docs = documents_;
    docs.push_back(std::move(document));
    return from_documents(std::move(docs));
}

// Drops every document of that name; labels of the documents after it shift down.
LineTable::Ptr LineTable::without_document(const QString& name) const {
    std::vector<std::shared_ptr<const Document>> docs;
    docs.reserve(documents_.size());
    for (const auto& d : documents_)
        if (d->name() != name)
            docs.push_back(d);
    return from_documents(std::move(docs));
}

int LineTable::find_document(const QString& name) const {
    for (std::size_t i = 0; i < documents_.size(); ++i)
        if (documents_[i]->name() == name)
            return static_cast<int>(i);
    return -1;
}

std::pair<int, int> LineTable::locate(int label) const {
    // The last document starting at or before the label that has lines.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), label);
    int d = static_cast<int>(it - starts_.begin()) - 1;
    while (d > 0 && documents_[static_cast<std::size_t>(d)]->line_count() == 0)
        --d;
    return {d, label - starts_[static_cast<std::size_t>(d)]};
}

// Files win over speakers, because has_speakers() is false once files are given. Documents without
// lines never yield a span.
std::vector<RowSpan> LineTable::rows_in_scope(const Scope& scope) const {
    std::vector<RowSpan> spans;
    if (scope.has_files()) {
        const QSet<QString> wanted(scope.files->begin(), scope.files->end());
        for (int d = 0; d < document_count(); ++d) {
            const Document& doc = document(d);
            if (doc.line_count() > 0 && wanted.contains(doc.name()))
                spans.push_back({d, 0, doc.line_count()});
        }
        return spans;
    }
    if (scope.has_speakers()) {
        const QSet<QString> wanted(scope.speakers->begin(), scope.speakers->end());
        std::vector<char> hit;
        for (int d = 0; d < document_count(); ++d) {
            const Document& doc = document(d);
            // hit is indexed by the document's own CodeIds, since ids are per document; a document
            // with no wanted code is skipped without scanning its lines.
            hit.assign(doc.codes().size(), 0);
            bool any = false;
            for (std::size_t c = 0; c < doc.codes().size(); ++c)
                if (wanted.contains(doc.codes()[c]))
                    hit[c] = any = true;
            if (!any)
                continue;
            // Spans are maximal runs of lines where any speaker is wanted: speakers A, B, A, A
            // with wanted {A} give [0,1) and [2,4).
            int run_start = -1;
            for (int i = 0; i < doc.line_count(); ++i) {
                bool in = false;
                for (const CodeId* s = doc.speakers_begin(i); s != doc.speakers_end(i); ++s)
                    if (*s != kNullSpeaker && hit[static_cast<std::size_t>(*s)]) {
                        in = true;
                        break;
                    }
                if (in && run_start < 0)
                    run_start = i;
                if (!in && run_start >= 0) {
                    spans.push_back({d, run_start, i});
                    run_start = -1;
                }
            }
            // Closes a run that reaches the document's last line.
            if (run_start >= 0)
                spans.push_back({d, run_start, doc.line_count()});
        }
        return spans;
    }
    for (int d = 0; d < document_count(); ++d)
        if (document(d).line_count() > 0)
            spans.push_back({d, 0, document(d).line_count()});
    return spans;
}

// Codes come in document load order, then in each document's order of first appearance; nulls
// never reach codes_.
QStringList LineTable::speaker_codes() const {
    QStringList codes;
    QSet<QString> seen;
    for (const auto& d : documents_)
        for (const QString& c : d->codes()) {
            // A code interned by a document always stands in some speaker list of it.
            if (!seen.contains(c)) {
                seen.insert(c);
                codes.append(c);
            }
        }
    return codes;
}

// Sums each half-open span's length: [0,1) and [2,4) give 3.
int span_rows(const std::vector<RowSpan>& spans) {
    int n = 0;
    for (const auto& s : spans)
        n += s.last - s.first;
    return n;
}

} // namespace pelmora
