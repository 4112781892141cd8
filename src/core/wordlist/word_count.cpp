/*
 * Counts the words in a scope's lines. count_words splits the rows into about equal shares, one
 * per thread, each counted by count_line into its own WordCounter, a hash table of lower-cased
 * words. The counters are merged into the first, speaker codes are struck out, and the rest are
 * collected and sorted. word_list_snapshot shows a finished list as a two-column table.
 */
#include "wordlist/word_count.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <thread>

namespace pelmora {

namespace {

// Open-addressing counter keyed by words; looks up views so that known words cost no allocation.
class WordCounter {
public:
    // 16,384 empty slots; the size stays a power of two because probes wrap with a mask.
    WordCounter() { slots_.assign(1 << 14, 0); }

    void add(QStringView word, int times = 1) {
        const quint32 h = qHash(word);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const quint64 slot = slots_[i];
            if (slot == 0) {
                entries_.push_back({word.toString(), times, false});
                // The hash fills the upper 32 bits and the entry's index plus one the lower, so 0
                // always means an empty slot.
                slots_[i] = (quint64(h) << 32) | quint64(entries_.size());
                // Grows when more than half full: at 16,384 slots the 8,193rd word doubles the
                // table to 32,768.
                if (entries_.size() * 2 > slots_.size())
                    grow();
                return;
            }
            // The text is compared only on an equal hash; a view becomes a string only when its
            // word is new.
            if (quint32(slot >> 32) == h) {
                Entry& e = entries_[(slot & 0xFFFFFFFFu) - 1];
                if (QStringView(e.word) == word) {
                    e.count += times;
                    return;
                }
            }
        }
    }

    void merge_into(WordCounter& other) const {
        for (const Entry& e : entries_)
            other.add(e.word, e.count);
    }

    // Marks the entry instead of deleting it, so the entry numbers held in slots stay valid; a
    // word not present changes nothing.
    void remove(const QString& word) {
        const quint32 h = qHash(QStringView(word));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask; slots_[i]; i = (i + 1) & mask) {
            Entry& e = entries_[(slots_[i] & 0xFFFFFFFFu) - 1];
            if (quint32(slots_[i] >> 32) == h && e.word == word) {
                e.removed = true;
                return;
            }
        }
    }

    // Only kept entries add to *total, so struck-out codes leave the total too.
    void collect(std::vector<std::pair<QString, int>>* out, std::int64_t* total) const {
        for (const Entry& e : entries_)
            if (!e.removed) {
                out->emplace_back(e.word, e.count);
                *total += e.count;
            }
    }

private:
    struct Entry {
        QString word;
        int count;
        bool removed;
    };

    void grow() {
        // Slots are small (hash and entry number) so that probing stays in the cache.
        std::vector<quint64> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (const quint64 slot : old) {
            if (!slot)
                continue;
            // The stored hash places each slot again without hashing the word.
            std::size_t i = (slot >> 32) & mask;
            while (slots_[i])
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<quint64> slots_;
    std::vector<Entry> entries_;
};

// Splits a line into lower-cased runs of word characters and counts each; buffer is reused across
// lines, which works because add() copies only new words.
void count_line(QStringRef line, WordCounter& counter, QString& buffer) {
    const QChar* d = line.constData();
    const int n = line.size();
    bool ascii = true;
    for (int i = 0; i < n; ++i)
        if (d[i].unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        buffer.resize(n);
        QChar* b = buffer.data();
        for (int i = 0; i < n; ++i) {
            ushort c = d[i].unicode();
            b[i] = QChar(static_cast<ushort>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        }
        // E.g. "Hello, hello_2 world" counts "hello", "hello_2" and "world" once each.
        int i = 0;
        while (i < n) {
            while (i < n && !kAsciiWordChars.table[b[i].unicode()])
                ++i;
            const int start = i;
            while (i < n && kAsciiWordChars.table[b[i].unicode()])
                ++i;
            if (i > start)
                counter.add(QStringView(b + start, i - start));
        }
        return;
    }
    // Lower-casing can change what is a word character, so lower first, then split.
    const QString lower = lower_case(QStringView(line));
    const QChar* l = lower.constData();
    const int m = lower.size();
    int i = 0;
    // Reads one code point, a surrogate pair as width 2, so a letter above U+FFFF stays within its
    // word.
    auto cp_at = [&](int k, int* width) -> char32_t {
        if (l[k].isHighSurrogate() && k + 1 < m && l[k + 1].isLowSurrogate()) {
            *width = 2;
            return QChar::surrogateToUcs4(l[k], l[k + 1]);
        }
        *width = 1;
        return l[k].unicode();
    };
    while (i < m) {
        int w;
        while (i < m && !is_word_char(cp_at(i, &w)))
            i += w;
        const int start = i;
        while (i < m && is_word_char(cp_at(i, &w)))
            i += w;
        if (i > start)
            counter.add(QStringView(l + start, i - start));
    }
}

} // namespace

const QStringList& word_list_captions() {
    static const QStringList captions{QStringLiteral("Word"), QStringLiteral("Frequency")};
    return captions;
}

TableSnapshot word_list_snapshot(const std::shared_ptr<const WordList>& list) {
    TableSnapshot s;
    s.has_model = true;
    s.captions = word_list_captions();
    s.rows = list->distinct();
    // The cell function holds its own shared_ptr, so the list lives as long as the snapshot.
    s.cell = [list](int row, int column) {
        const auto& entry = list->entries[static_cast<std::size_t>(row)];
        return column == 0 ? entry.first : QString::number(entry.second);
    };
    return s;
}

WordList count_words(const LineTable& table, const Scope& scope, bool sort_by_freq, const CancelFlag* cancel) {
    const std::vector<RowSpan> spans = table.rows_in_scope(scope);

    // Count on every core over about equal shares of the rows, then merge.
    const int rows = span_rows(spans);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // One part per 20,000 rows, at most one per core: 100,000 rows on 8 cores give 5 parts, 15,000
    // rows give 1.
    const int parts = std::max(1, std::min(cores, rows / 20000));
    std::vector<WordCounter> counters(static_cast<std::size_t>(parts));
    auto work = [&](int p) {
        QString buffer;
        // Part p takes rows [rows*p/parts, rows*(p+1)/parts) of the spans laid end to end, in 64
        // bits so the product cannot overflow.
        const int from = static_cast<int>(static_cast<std::int64_t>(rows) * p / parts);
        const int to = static_cast<int>(static_cast<std::int64_t>(rows) * (p + 1) / parts);
        int row = 0;
        for (const RowSpan& s : spans) {
            const int len = s.last - s.first;
            // The share's overlap with this span; row is where the span starts in that sequence.
            const int a = std::max(from, row), b = std::min(to, row + len);
            for (int r = a; r < b && !cancelled(cancel); ++r)
                count_line(table.document(s.document).line(s.first + (r - row)), counters[static_cast<std::size_t>(p)],
                           buffer);
            row += len;
        }
    };
    // An exception (running out of memory) reaches the caller as if there were one thread.
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
    auto guarded = [&](int p) {
        try {
            work(p);
        } catch (...) {
            failures[static_cast<std::size_t>(p)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (int p = 1; p < parts; ++p)
        threads.emplace_back(guarded, p);
    // Part 0 runs on the calling thread while the others run on their own; each writes only its
    // own counter and failure slot.
    guarded(0);
    for (auto& t : threads)
        t.join();
    // Rethrown only after every thread has joined; the lowest-numbered part's failure wins.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    WordList list;
    // Parts stop at the flag between rows, so counts may be partial; a cancelled run returns only
    // the flag.
    if (cancelled(cancel)) {
        list.cancelled = true;
        return list;
    }
    WordCounter& counter = counters[0];
    for (std::size_t p = 1; p < counters.size(); ++p)
        counters[p].merge_into(counter);

    // Speaker codes are not words of the transcript: drop each one that is a counted word.
    QSet<QString> codes;
    int last_doc = -1;
    std::vector<char> seen;
    for (const RowSpan& s : spans) {
        const Document& doc = table.document(s.document);
        // Seen marks are per document, indexed by code id, and reset only when the document
        // changes.
        if (s.document != last_doc) {
            seen.assign(doc.codes().size(), 0);
            last_doc = s.document;
        }
        for (int i = s.first; i < s.last; ++i)
            for (const CodeId* c = doc.speakers_begin(i); c != doc.speakers_end(i); ++c)
                if (*c != kNullSpeaker && !seen[static_cast<std::size_t>(*c)]) {
                    seen[static_cast<std::size_t>(*c)] = 1;
                    if (!doc.code(*c).isEmpty())
                        codes.insert(lower_case(doc.code(*c)));
                }
    }
    for (const QString& c : codes)
        counter.remove(c);

    counter.collect(&list.entries, &list.total);
    // Frequency descending, ties in code point order of the word.
    if (sort_by_freq)
        std::sort(list.entries.begin(), list.entries.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : code_point_less(a.first, b.first);
        });
    else
        std::sort(list.entries.begin(), list.entries.end(),
                  [](const auto& a, const auto& b) { return code_point_less(a.first, b.first); });
    return list;
}

} // namespace pelmora
