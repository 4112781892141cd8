// pelmora-analysis-bench: times the speaker-aware analyses on a generated corpus.
// Usage: pelmora-analysis-bench DIR [TERM [RARE]] [--sort-only | --clusters-only] [--lengths A-B]
//                               [--table-mb N]
//   DIR holds the corpus's .txt files; TERM (default "the") and RARE (default "naïve") are the
//   terms whose collocates are timed. --sort-only times just the token layer, the concordance of
//   TERM and its sort by R1,R2; --clusters-only just the token layer and the clusters (both for
//   the largest corpora). --lengths sets the cluster lengths (default 2-4); --table-mb the memory
//   a thread's cluster table may take before n-grams seen once are sifted out (default: the
//   library's).

#include "analysis/analysis_scope.h"
#include "analysis/clusters.h"
#include "analysis/collocates.h"
#include "analysis/dispersion.h"
#include "analysis/keywords.h"
#include "analysis/kwic_sort.h"
#include "analysis/speaker_profile.h"
#include "analysis/term_by_speaker.h"
#include "analysis/term_hits.h"
#include "analysis/token_layer.h"
#include "analysis/transcript_check.h"
#include "concordance/engine.h"
#include "concordance/search_term.h"
#include "corpus/ingestion.h"
#include "dispersion_plot.h"

#include "bench_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

using namespace pelmora;

// Every operator new of the process is counted, so that the memory a computation takes on top of
// what exists can be read off exactly (the resident size hides memory the allocator reuses).
namespace {
std::atomic<std::int64_t> live_bytes{0};
std::atomic<std::int64_t> peak_bytes{0};
// Each block carries a header of this size in front of the caller's bytes, holding the requested
// size; using the strictest fundamental alignment keeps the pointer handed back as aligned as
// malloc's own.
constexpr std::size_t kHeader = alignof(std::max_align_t);
} // namespace

// Allocates n bytes plus the header and stores n in the header, so that the unsized delete can
// subtract the right amount. For example, where the alignment is 16, new of 24 bytes mallocs 40
// and returns the block's address plus 16.
void* operator new(std::size_t n) {
    auto* p = static_cast<char*>(std::malloc(n + kHeader));
    if (!p)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(p) = n;
    // The atomic add returns the total just after this allocation, so `now` already includes n
    // even when other threads allocate at the same moment.
    const std::int64_t now = live_bytes += static_cast<std::int64_t>(n);
    std::int64_t peak = peak_bytes.load(std::memory_order_relaxed);
    // Raises the peak only while `now` exceeds it. A failed compare_exchange_weak reloads `peak`,
    // so the loop ends once this value is stored or a higher one from another thread is found.
    // Relaxed order is enough because only the number matters.
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed))
        ;
    return p + kHeader;
}

// Deleting null must do nothing, so the header is not read.
void operator delete(void* p) noexcept {
    if (!p)
        return;
    // Steps back over the header to read the size that operator new recorded for this block.
    char* block = static_cast<char*>(p) - kHeader;
    live_bytes -= static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

// The sized form ignores the size it is given and relies on the header, so both forms of delete
// subtract the same amount.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

// Times f over `runs` runs and reports the median.
template <typename F> void timed(const char* what, int runs, F f) {
    std::vector<double> times;
    QString extra;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        // Only the string of the last run is kept for the report.
        extra = f();
        times.push_back(seconds(t));
    }
    std::sort(times.begin(), times.end());
    // With 3 runs the sorted index 1 is the middle time; with an even count the upper of the two
    // middle times is taken. `runs` must be at least 1 or the vector is empty.
    report(what, times[times.size() / 2], extra + QStringLiteral(" (median of %1)").arg(runs));
}

// Bytes allocated at the peak of f beyond those allocated before it.
template <typename F> std::int64_t extra_bytes(F f) {
    const std::int64_t before = live_bytes.load();
    // Resetting the peak to the current live total makes the peak measure only what f adds.
    // Allocations by other threads during f count as well.
    peak_bytes = before;
    f();
    // If, for example, 100 MB are live before f, f peaks at 130 MB and then frees back down, the
    // result is 30 MB.
    return peak_bytes.load() - before;
}

void time_sort(const TokenLayer& layer, const QString& term) {
    QElapsedTimer t;
    t.start();
    // The concordance is timed once and reported separately, so the sort timings below cover only
    // ordering rows that already exist.
    const ConcordanceOutcome outcome =
        run_concordance(layer.table(), pattern_for(term, MatchMode::Equals), Scope::all());
    const Concordance& concordance = *outcome.result;
    report("concordance of the term (for the sort)", seconds(t),
           QStringLiteral("%1 rows").arg(concordance.row_count()));
    const std::vector<KwicKey> keys{KwicKey::R1, KwicKey::R2};
    timed("sort by R1,R2", 3, [&] {
        const KwicOrder order = kwic_order(concordance, layer, keys);
        return QStringLiteral("%1 rows").arg(order.rows.size());
    });
    // The floor of 1 avoids a division by zero when the term has no rows.
    const double rows = std::max(1, concordance.row_count());
    // The sort is run again, outside any timer, so its peak is measured without the timing's
    // vector. The order it returns is freed inside the lambda, yet its rows still count toward the
    // peak.
    const std::int64_t extra = extra_bytes([&] { kwic_order(concordance, layer, keys); });
    std::printf("%-44s %8.1f bytes per row at the peak (%.1f of them the order returned)\n",
                "sort by R1,R2: memory beyond the rows", extra / rows, sizeof(std::int32_t) * 1.0);
    timed("sort by L1,Node,Source", 3, [&] {
        const KwicOrder o = kwic_order(concordance, layer, {KwicKey::L1, KwicKey::Node, KwicKey::Source});
        return QStringLiteral("%1 rows").arg(o.rows.size());
    });
}

} // namespace

int main(int argc, char* argv[]) {
    // The plot needs fonts; without a display it draws offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList positional;
    bool only_clusters = false;
    bool sort_only = false;
    int from = 2;
    int to = 4;
    ClusterOptions options;
    const QStringList args = QCoreApplication::arguments();
    // Flags may come in any order. Any argument that is not a known flag, including a flag whose
    // value is missing at the end of the line, becomes positional.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--clusters-only")) {
            only_clusters = true;
        } else if (args[i] == QLatin1String("--sort-only")) {
            sort_only = true;
        } else if (args[i] == QLatin1String("--lengths") && i + 1 < args.size()) {
            // With a single number such as "--lengths 3", first() and last() are the same element,
            // so from and to are both 3.
            const QStringList lengths = args[++i].split(QLatin1Char('-'));
            from = lengths.first().toInt();
            to = lengths.last().toInt();
        } else if (args[i] == QLatin1String("--table-mb") && i + 1 < args.size()) {
            // Megabytes become bytes by a shift of 20; for example, 64 gives 67,108,864. A
            // non-numeric value converts to 0.
            options.table_bytes = args[++i].toULongLong() << 20;
        } else {
            positional.append(args[i]);
        }
    }
    if (positional.isEmpty()) {
        std::fprintf(stderr, "Usage: pelmora-analysis-bench DIR [TERM [RARE]] [--sort-only | --clusters-only] "
                             "[--lengths A-B] [--table-mb N]\n");
        return 2;
    }
    // QStringList::value returns the default when fewer positionals were given.
    const QString term = positional.value(1, QStringLiteral("the"));
    const QString rare = positional.value(2, QStringLiteral("naïve"));
    QDir dir(positional.first());
    QStringList paths;
    // Files are taken in name order, so documents get the same indices from run to run.
    for (const QString& f : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(f));
    const LoadOutcome loaded = load_files(LineTable::empty(), {}, paths);
    const LineTable::Ptr table = loaded.table;
    std::printf("corpus: %d documents, %d lines\n", table->document_count(), table->row_count());

    // The resident size before the build lets the report show what the layer adds.
    const long before = rss_kb("VmRSS:");
    QElapsedTimer t;
    t.start();
    TokenLayer::Ptr layer = TokenLayer::build(table, SpeakerMap());
    report("token layer", seconds(t),
           QStringLiteral("%1 tokens, %2 forms, %3 speakers; +%4 MB resident")
               .arg(layer->token_count())
               .arg(layer->form_count())
               .arg(layer->speaker_names().size() - 1)
               .arg((rss_kb("VmRSS:") - before) / 1024));
    if (sort_only) {
        time_sort(*layer, term);
        return 0;
    }
    if (!only_clusters)
        timed("token layer (again)", 3, [&] {
            layer = TokenLayer::build(table, SpeakerMap());
            return QString();
        });

    QString error;
    // An empty AnalysisScope resolves to the whole corpus. The same resolved scope is reused by
    // every analysis below.
    const ResolvedScope all = *resolve_scope(*layer, {}, &error);
    if (!only_clusters) {
        // The same timings are run for the frequent term and for the rare one.
        for (const QString& word : {term, rare}) {
            // Declared outside the lambda, so the collocate runs use the hits from the last timed
            // search.
            TermHits hits;
            timed("hits of the term", 3, [&] {
                hits = find_term_hits(*layer, pattern_for(word, MatchMode::Equals), all);
                return QStringLiteral("%1 hits of %2").arg(hits.hits.size()).arg(word);
            });
            // The hits come from the search above; this times the windows and the statistics.
            timed("collocates of the hits, span 5/5", 5, [&] {
                const Collocates c = count_collocates(*layer, hits.hits, all, CollocateOptions());
                return QStringLiteral("%1 rows").arg(c.rows.size());
            });
            timed("collocates of the hits, 5/5, across turns", 5, [&] {
                CollocateOptions across;
                across.across_turns = true;
                const Collocates c = count_collocates(*layer, hits.hits, all, across);
                return QStringLiteral("%1 rows").arg(c.rows.size());
            });
        }
    }

    if (!only_clusters) {
        // The speaker with most tokens against everyone else.
        std::vector<std::int64_t> speaker_tokens(static_cast<std::size_t>(layer->speaker_names().size()), 0);
        for_each_turn_in_scope(*layer, all, [&](int, int first, int last, SpeakerId s) {
            speaker_tokens[static_cast<std::size_t>(s)] += last - first;
        });
        // The search starts at index 1 and returns the first maximum. For example, with counts {x,
        // 500, 900, 900}, top is 2.
        const auto top = std::max_element(speaker_tokens.begin() + 1, speaker_tokens.end()) - speaker_tokens.begin();
        AnalysisScope one_speaker;
        one_speaker.filter = SpeakerFilter::Only;
        one_speaker.speakers = QStringList{layer->speaker_name(static_cast<SpeakerId>(top))};
        const ResolvedScope target = *resolve_scope(*layer, one_speaker, &error);
        timed("keywords of one speaker against the rest", 3, [&] {
            const Keywords k = find_keywords(*layer, target, std::nullopt, 3);
            return QStringLiteral("%1: %2 tokens against %3; %4 keywords")
                .arg(one_speaker.speakers.first())
                .arg(k.target_tokens)
                .arg(k.reference_tokens)
                .arg(k.rows.size());
        });

        // Held outside the lambda so the result string can read the parts and hits of the last
        // run.
        std::shared_ptr<const Dispersion> dispersion;
        timed("dispersion of the term by document", 3, [&] {
            dispersion = std::make_shared<const Dispersion>(
                find_dispersion(*layer, pattern_for(term, MatchMode::Equals), all, DispersionBy::Document));
            return QStringLiteral("%1 documents, %2 hits").arg(dispersion->parts.size()).arg(dispersion->hits.size());
        });

        // The plot of at most 100 documents, laid out and drawn on an image.
        AnalysisScope hundred;
        // The optional is set to an empty list first, so the names below have a list to append to.
        hundred.documents = QStringList();
        for (int d = 0; d < std::min(100, layer->document_count()); ++d)
            hundred.documents->append(table->document(d).name());
        // The dispersion is computed once, outside the timer, so only the plot's layout and
        // drawing are timed.
        const auto first_hundred = std::make_shared<const Dispersion>(
            find_dispersion(*layer, pattern_for(term, MatchMode::Equals), *resolve_scope(*layer, hundred, &error),
                            DispersionBy::Document));
        timed("dispersion plot drawn", 5, [&] {
            const DispersionPlot plot(layer, first_hundred, term);
            const QImage image = plot_image(plot);
            return QStringLiteral("%1 rows, %2 ticks, %3x%4 px")
                .arg(first_hundred->parts.size())
                .arg(first_hundred->hits.size())
                .arg(image.width())
                .arg(image.height());
        });

        timed("profile", 3, [&] {
            // This `table` shadows the corpus table inside the lambda.
            const auto table = speaker_profile(layer, all, false);
            return QStringLiteral("%1 rows").arg(table->rows);
        });
        timed("profile by document", 3, [&] {
            const auto table = speaker_profile(layer, all, true);
            return QStringLiteral("%1 rows").arg(table->rows);
        });
        timed("term by speaker (hits and table)", 3, [&] {
            const TermHits hits = find_term_hits(*layer, pattern_for(term, MatchMode::Equals), all);
            const auto table = term_by_speaker(layer, all, hits.hits, false);
            return QStringLiteral("%1 hits, %2 rows").arg(hits.hits.size()).arg(table->rows);
        });
        timed("check", 3, [&] {
            const auto check = check_transcripts(layer);
            return QStringLiteral("%1 codes").arg(check->codes.size());
        });
        time_sort(*layer, term);
    }

    // These two readings show the resident size just before the clusters and the high-water mark
    // left by loading and the earlier analyses.
    const long base = rss_kb("VmRSS:");
    const long base_peak = rss_kb("VmHWM:");
    // From here the peak is the clusters' own (on top of what is resident).
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" to clear_refs resets VmHWM to the current resident size. If the open
    // fails, the reset is skipped and the later peak also covers the earlier phases.
    if (clear_refs.open(QIODevice::WriteOnly))
        clear_refs.write("5");
    clear_refs.close();
    options.shortest = from;
    options.longest = to;
    // The byte array is kept in a variable so that constData() stays valid while `timed` uses it.
    const QByteArray what = QStringLiteral("clusters %1-%2, min 2").arg(from).arg(to).toUtf8();
    // With --clusters-only a single run is made, since that mode is for the largest corpora.
    timed(what.constData(), only_clusters ? 1 : 3, [&] {
        const Clusters c = find_clusters(*layer, all, options);
        return QStringLiteral("%1 rows").arg(c.size());
    });
    std::printf("peak resident during the clusters %ld MB (before them: %ld MB resident; loading and the layer "
                "peaked at %ld MB)\n",
                rss_kb("VmHWM:") / 1024, base / 1024, base_peak / 1024);
    return 0;
}
