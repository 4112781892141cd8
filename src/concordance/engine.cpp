/*
 * Finds every regex match in the rows of a LineTable that a scope selects, splitting the work
 * across threads. run_concordance takes the spans in scope, checks the pattern once, and cuts the
 * spans into contiguous parts, one Chunk each. One Scanner runs per chunk, the first on the
 * calling thread, and records hits whose speaker ids index that chunk's own list. After all
 * threads join, the chunks are merged in order and their ids are renumbered into the result's
 * single speaker list. Scanners share only the read-only table, pattern and scope.
 */
#include "concordance/engine.h"

#include "corpus/speaker_codes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <thread>

namespace pelmora {

namespace {

// UseUnicodePropertiesOption makes \w, \b and similar classes cover non-ASCII letters as well.
constexpr QRegularExpression::PatternOptions kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Rows per thread below which a second thread costs more than it saves.
constexpr int kRowsPerThread = 20000;

// One thread's work: its input spans, its hits in span order, and the speaker codes that the hits'
// speaker ids index.
struct Chunk {
    std::vector<RowSpan> spans;
    std::vector<Hit> hits;
    std::vector<QString> speakers;
};

// Each Scanner builds its own regex, speaker pool and wanted set, so threads write only to their
// own chunk.
class Scanner {
public:
    Scanner(const LineTable& table, const QString& pattern, const Scope& scope, Chunk* chunk)
        : table_(table), re_(pattern, kOptions), chunk_(chunk) {
        re_.optimize();
        // The wanted set is built only for a speaker scope; check_speaker_ tells scan_line whether
        // to consult it.
        if (scope.has_speakers())
            wanted_ = QSet<QString>(scope.speakers->begin(), scope.speakers->end());
        check_speaker_ = scope.has_speakers();
    }

    void run() {
        for (const RowSpan& span : chunk_->spans) {
            const Document& doc = table_.document(span.document);
            for (int i = span.first; i < span.last; ++i)
                scan_line(doc, span.document, i);
        }
    }

private:
    void scan_line(const Document& doc, int d, int i) {
        const QStringRef line = doc.line(i);
        QRegularExpressionMatchIterator it = re_.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int start = m.capturedStart();
            const int end = m.capturedEnd();
            const std::int32_t speaker = attribute(doc, i, line, start);
            // Under a speaker scope, unattributed matches (-1) are dropped, as are matches whose
            // code is not wanted.
            if (check_speaker_ && (speaker < 0 || !wanted_.contains(speaker_text(speaker))))
                continue;
            chunk_->hits.push_back({d, i, start, end, speaker});
        }
    }

    // Looks for the last speaker code in the text before the match, prefixed by the non-empty pre
    // line plus a space so a code there also counts. Failing that, it takes the last speaker
    // listed for the line above.
    std::int32_t attribute(const Document& doc, int i, const QStringRef& line, int start) {
        const QStringView before(line.constData(), start);
        const auto pre = doc.pre_line(i);
        QString code;
        bool found;
        if (pre && !pre->isEmpty())
            found = last_file_code(QString(pre->toString() + QLatin1Char(' ')), before, &code);
        else
            found = last_file_code({}, before, &code);
        if (found)
            return intern(code);
        // The first line of a document has no line above, so a match with no code before it stays
        // unattributed.
        if (i == 0)
            return -1;
        // The line above carries its document's speaker down.
        const CodeId last = *(doc.speakers_end(i - 1) - 1);
        // kNullSpeaker at the end of the line above's speaker list also leaves the match
        // unattributed.
        return last == kNullSpeaker ? -1 : intern(doc.code(last));
    }

    // Each distinct code gets a chunk-local id equal to its position in chunk_->speakers: codes A,
    // B, A get ids 0, 1, 0.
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
    Chunk* chunk_;
    QHash<QString, std::int32_t> pool_;
    QSet<QString> wanted_;
    bool check_speaker_ = false;
};

// Splits the spans into `parts` runs of about equal row counts, keeping table order.
std::vector<std::vector<RowSpan>> split_spans(const std::vector<RowSpan>& spans, int parts) {
    // per is total divided by parts, rounded up: 50001 rows in 2 parts gives per 25001, so the
    // first part takes 25001 rows and the second 25000. A span that crosses a part boundary is cut
    // in two.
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
            // The last part never closes, so any rows left by rounding land there and none are
            // lost.
            if (in_part >= per && part + 1 < out.size()) {
                ++part;
                in_part = 0;
            }
        }
    }
    return out;
}

} // namespace

ConcordanceOutcome run_concordance(const LineTable::Ptr& table, const QString& pattern, const Scope& scope) {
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

    // The pattern is compiled here only to report an invalid one before any thread starts.
    const QRegularExpression probe(pattern, kOptions);
    if (!probe.isValid()) {
        outcome.error = QStringLiteral("The search term is not a valid pattern: ") + probe.errorString();
        outcome.seconds = timer.nsecsElapsed() / 1e9;
        return outcome;
    }

    const int rows = span_rows(spans);
    // hardware_concurrency may return 0, so at least one core is assumed.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // One part per 20000 rows, at most one per core, and never fewer than one: 65000 rows on 8
    // cores gives 3 parts, and 15000 rows gives 1.
    const int parts = std::max(1, std::min(cores, rows / kRowsPerThread));
    std::vector<Chunk> chunks(static_cast<std::size_t>(parts));
    const auto split = split_spans(spans, parts);
    for (int p = 0; p < parts; ++p)
        chunks[static_cast<std::size_t>(p)].spans = split[static_cast<std::size_t>(p)];

    std::vector<std::thread> threads;
    for (int p = 1; p < parts; ++p)
        threads.emplace_back([&, p] { Scanner(*table, pattern, scope, &chunks[static_cast<std::size_t>(p)]).run(); });
    // Chunk 0 is scanned on the calling thread while the others run.
    Scanner(*table, pattern, scope, &chunks[0]).run();
    for (auto& t : threads)
        t.join();

    // Merge in order, renumbering each chunk's speakers into one pool.
    std::size_t total = 0;
    for (const Chunk& c : chunks)
        total += c.hits.size();
    result->hits.reserve(total);
    QHash<QString, std::int32_t> pool;
    for (Chunk& c : chunks) {
        // remap turns a chunk-local speaker id into the result's id; a code already seen in an
        // earlier chunk reuses that chunk's id.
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
            // Unattributed hits keep -1. Because chunks are contiguous runs merged in sequence,
            // the hits stay in table order.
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
