#include "concordance/engine.h"

#include "analysis/parallel.h"
#include "concordance/line_filter.h"

#include "corpus/speaker_codes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <limits>

namespace pelmora {

namespace {

constexpr QRegularExpression::PatternOptions kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Rows per thread below which a second thread costs more than it saves.
constexpr int kRowsPerThread = 20000;

struct Chunk {
    std::vector<RowSpan> spans;
    std::vector<Hit> hits;
    std::vector<QString> speakers;
    int gave_up_document = -1; // the line on which the pattern engine gave up, if it did
    int gave_up_line = -1;
};

// Chunks scan in table order; once one gives up, the chunks after it need not go on, since its
// line comes first.
struct Stop {
    const CancelFlag* cancel;
    std::atomic<int> first_gave_up{std::numeric_limits<int>::max()};

    bool now(int chunk) const { return cancelled(cancel) || first_gave_up.load(std::memory_order_relaxed) < chunk; }
};

class Scanner {
public:
    Scanner(const LineTable& table, const QString& pattern, const Scope& scope, Chunk* chunk, int index, Stop* stop)
        : table_(table), re_(pattern, kOptions), filter_(pattern), chunk_(chunk), index_(index), stop_(stop) {
        re_.optimize();
        if (scope.has_speakers())
            wanted_ = QSet<QString>(scope.speakers->begin(), scope.speakers->end());
        check_speaker_ = scope.has_speakers();
    }

    void run() {
        for (const RowSpan& span : chunk_->spans) {
            const Document& doc = table_.document(span.document);
            for (int i = span.first; i < span.last; ++i) {
                if (stop_->now(index_))
                    return;
                if (!scan_line(doc, span.document, i)) {
                    chunk_->gave_up_document = span.document;
                    chunk_->gave_up_line = i;
                    int first = stop_->first_gave_up.load();
                    while (index_ < first && !stop_->first_gave_up.compare_exchange_weak(first, index_)) {
                    }
                    return;
                }
            }
        }
    }

private:
    // False when the pattern engine gave up on the line.
    bool scan_line(const Document& doc, int d, int i) {
        const QStringRef line = doc.line(i);
        if (!filter_.may_match(line))
            return true;
        QRegularExpressionMatchIterator it = re_.globalMatch(line);
        bool started = false;
        int end = -1, start = -1;
        while (it.hasNext()) {
            if (stop_->now(index_))
                return true;
            const QRegularExpressionMatch m = it.next();
            start = m.capturedStart();
            end = m.capturedEnd();
            if (!started) {
                start_line(doc, i, line);
                started = true;
            }
            const std::int32_t speaker = attribute(doc, i, start);
            if (check_speaker_ && (speaker < 0 || !wanted_.contains(speaker_text(speaker))))
                continue;
            chunk_->hits.push_back({d, i, start, end, speaker});
        }
        // Qt reports a match limit, a depth limit or a full stack only by an invalid iterator. It
        // also ends invalid, harmlessly, after an empty match at the end of the line, having
        // tried the next match past the end.
        return it.isValid() || (start == end && end == line.size());
    }

    // The left context of a match is the previous line and a blank, if that line is not empty,
    // then the line up to the match; its codes are read once per line as the matches move on.
    void start_line(const Document& doc, int i, const QStringRef& line) {
        const auto pre = doc.pre_line(i);
        head_.clear();
        if (pre && !pre->isEmpty()) {
            head_ += *pre;
            head_ += QLatin1Char(' ');
        }
        codes_.start(head_, line);
        code_id_ = -1;
        code_found_ = 0;
        above_known_ = false;
    }

    std::int32_t attribute(const Document& doc, int i, int start) {
        codes_.advance_to(start);
        if (codes_.found() > 0) {
            if (codes_.found() != code_found_) {
                code_found_ = codes_.found();
                code_id_ = intern(codes_.code());
            }
            return code_id_;
        }
        if (!above_known_) {
            above_known_ = true;
            above_id_ = -1;
            // The line above carries its document's speaker down.
            if (i > 0) {
                const CodeId last = *(doc.speakers_end(i - 1) - 1);
                if (last != kNullSpeaker)
                    above_id_ = intern(doc.code(last));
            }
        }
        return above_id_;
    }

    std::int32_t intern(const QString& code) {
        auto it = pool_.constFind(code);
        if (it != pool_.constEnd())
            return *it;
        const auto id = static_cast<std::int32_t>(chunk_->speakers.size());
        chunk_->speakers.push_back(code);
        pool_.insert(code, id);
        return id;
    }

    const QString& speaker_text(std::int32_t id) const { return chunk_->speakers[static_cast<std::size_t>(id)]; }

    const LineTable& table_;
    QRegularExpression re_;
    LineFilter filter_;
    Chunk* chunk_;
    const int index_;
    Stop* stop_;
    QHash<QString, std::int32_t> pool_;
    QSet<QString> wanted_;
    bool check_speaker_ = false;

    // Per line: the codes read so far, and the speakers they and the line above give.
    QString head_;
    LastFileCode codes_;
    int code_found_ = 0;
    std::int32_t code_id_ = -1;
    bool above_known_ = false;
    std::int32_t above_id_ = -1;
};

// Splits the spans into `parts` runs of about equal row counts, keeping table order.
std::vector<std::vector<RowSpan>> split_spans(const std::vector<RowSpan>& spans, int parts) {
    const int total = span_rows(spans);
    std::vector<std::vector<RowSpan>> out(static_cast<std::size_t>(parts));
    const int per = (total + parts - 1) / parts;
    std::size_t part = 0;
    int in_part = 0;
    for (RowSpan s : spans) {
        while (s.first < s.last) {
            const int take = std::min(s.last - s.first, per - in_part);
            out[part].push_back({s.document, s.first, s.first + take});
            s.first += take;
            in_part += take;
            if (in_part >= per && part + 1 < out.size()) {
                ++part;
                in_part = 0;
            }
        }
    }
    return out;
}

} // namespace

QString search_gave_up_message(const QString& document, int line) {
    return QStringLiteral("The search gave up on line %1 of %2: the pattern is too complex for this line. Please try "
                          "a simpler pattern.")
        .arg(line + 1)
        .arg(document);
}

ConcordanceOutcome run_concordance(const LineTable::Ptr& table, const QString& pattern, const Scope& scope,
                                   const CancelFlag* cancel) {
    QElapsedTimer timer;
    timer.start();
    ConcordanceOutcome outcome;
    auto result = std::make_shared<Concordance>();
    result->table = table;

    const std::vector<RowSpan> spans = table->rows_in_scope(scope);
    if (spans.empty()) {
        // Nothing to search: the pattern is never even compiled.
        result->bare = true;
        outcome.result = result;
        outcome.seconds = timer.nsecsElapsed() / 1e9;
        return outcome;
    }

    const QRegularExpression probe(pattern, kOptions);
    if (!probe.isValid()) {
        outcome.error = QStringLiteral("The search term is not a valid pattern: ") + probe.errorString();
        outcome.seconds = timer.nsecsElapsed() / 1e9;
        return outcome;
    }

    const int rows = span_rows(spans);
    const int parts = threads_for_work(rows, kRowsPerThread);
    std::vector<Chunk> chunks(static_cast<std::size_t>(parts));
    const auto split = split_spans(spans, parts);
    for (int p = 0; p < parts; ++p)
        chunks[static_cast<std::size_t>(p)].spans = split[static_cast<std::size_t>(p)];

    Stop stop{cancel};
    run_parts(parts,
              [&](int p) { Scanner(*table, pattern, scope, &chunks[static_cast<std::size_t>(p)], p, &stop).run(); });
    if (cancelled(cancel)) {
        outcome.cancelled = true;
        outcome.seconds = timer.nsecsElapsed() / 1e9;
        return outcome;
    }
    for (const Chunk& c : chunks)
        if (c.gave_up_line >= 0) {
            outcome.error = search_gave_up_message(table->document(c.gave_up_document).name(), c.gave_up_line);
            outcome.seconds = timer.nsecsElapsed() / 1e9;
            return outcome;
        }

    // Merge in order, renumbering each chunk's speakers into one pool.
    std::size_t total = 0;
    for (const Chunk& c : chunks)
        total += c.hits.size();
    result->hits.reserve(total);
    QHash<QString, std::int32_t> pool;
    for (Chunk& c : chunks) {
        std::vector<std::int32_t> remap(c.speakers.size());
        for (std::size_t s = 0; s < c.speakers.size(); ++s) {
            auto it = pool.constFind(c.speakers[s]);
            if (it == pool.constEnd()) {
                it = pool.insert(c.speakers[s], static_cast<std::int32_t>(result->speakers.size()));
                result->speakers.push_back(c.speakers[s]);
            }
            remap[s] = *it;
        }
        for (Hit h : c.hits) {
            if (h.speaker >= 0)
                h.speaker = remap[static_cast<std::size_t>(h.speaker)];
            result->hits.push_back(h);
        }
    }
    outcome.result = result;
    outcome.seconds = timer.nsecsElapsed() / 1e9;
    return outcome;
}

} // namespace pelmora
