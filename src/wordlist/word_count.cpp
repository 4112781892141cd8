/*
 * Builds word frequency lists from a line table and provides the lower-casing and code-point
 * ordering they use. count_words gives each thread an equal share of the in-scope rows, up to one
 * share per core. Each thread lower-cases and splits its rows into its own open-addressing
 * WordCounter, and all counters are then merged into the first. Speaker codes seen on the scanned
 * rows are lower-cased and removed before the entries are collected and sorted by frequency or by
 * code point. lower_case takes an ASCII shortcut and otherwise uses QString::toLower, except for
 * capital sigma, whose form follows the Final_Sigma rule using the included case tables.
 */
#include "wordlist/word_count.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <thread>

namespace pelmora {

// Below U+0080 only ASCII letters, digits and underscore count. Above it, letters and numbers
// count by general category, so connector punctuation there is not a word character.
bool is_word_char(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

namespace {

// An inclusive range of code points. in_ranges needs each table to be sorted by first, with no
// ranges overlapping.
struct CodeRange {
    char32_t first, last;
};

#include "wordlist/case_tables.inc"

// upper_bound finds the first range starting after cp, so only the range before it can hold cp.
// With {10,20},{30,40}: 35 is held by {30,40}, 25 fails against 20, and 5 has no range before it.
template <std::size_t N> bool in_ranges(const CodeRange (&ranges)[N], char32_t cp) {
    const CodeRange* after =
        std::upper_bound(ranges, ranges + N, cp, [](char32_t c, const CodeRange& r) { return c < r.first; });
    return after != ranges && cp <= after[-1].last;
}

// ASCII letters are answered directly; every other code point is looked up in kCased.
bool is_cased(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    return in_ranges(kCased, cp);
}

// Unlike is_cased, this has no ASCII shortcut; every code point is looked up in the table.
bool is_case_ignorable(char32_t cp) {
    return in_ranges(kCaseIgnorable, cp);
}

// *i must be above 0 on entry. It moves back one unit, or two over a valid surrogate pair, and
// ends at the start of the returned code point; an unpaired low surrogate is returned as it is.
char32_t code_point_before(QStringView s, qsizetype* i) {
    --*i;
    if (s[*i].isLowSurrogate() && *i > 0 && s[*i - 1].isHighSurrogate()) {
        --*i;
        return QChar::surrogateToUcs4(s[*i], s[*i + 1]);
    }
    return s[*i].unicode();
}

// *i must be below the size on entry, and ends just past the returned code point.
char32_t code_point_after(QStringView s, qsizetype* i) {
    const qsizetype at = *i;
    if (s[at].isHighSurrogate() && at + 1 < s.size() && s[at + 1].isLowSurrogate()) {
        *i += 2;
        return QChar::surrogateToUcs4(s[at], s[at + 1]);
    }
    *i += 1;
    return s[at].unicode();
}

// Final_Sigma: a cased letter, then any case-ignorable ones, before the sigma, and no such run
// into a cased letter after it. A letter can be both cased and case-ignorable (U+02B0 ʰ): it
// then counts as the cased letter that the run needs.
bool final_sigma(QStringView text, qsizetype at) {
    bool cased_before = false;
    // Walking back from the sigma, the first cased code point ends the search with success; any
    // code point that is neither cased nor case-ignorable ends it with failure.
    for (qsizetype j = at; j > 0;) {
        const char32_t cp = code_point_before(text, &j);
        if (is_cased(cp)) {
            cased_before = true;
            break;
        }
        if (!is_case_ignorable(cp))
            break;
    }
    if (!cased_before)
        return false;
    // For "ΟΔΟΣ" the sigma is last, so this loop does not run and the form is final. For "ΣΑ" the
    // loop above finds nothing cased before it, so the form is not final.
    for (qsizetype j = at + 1; j < text.size();) {
        const char32_t cp = code_point_after(text, &j);
        if (is_cased(cp))
            return false;
        if (!is_case_ignorable(cp))
            break;
    }
    return true;
}

bool is_ascii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The output has the same length as the input; only A to Z change, by adding 32.
QString lower_ascii(QStringView text) {
    QString out(static_cast<int>(text.size()), Qt::Uninitialized);
    QChar* o = out.data();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        *o++ = QChar(static_cast<ushort>(u >= 'A' && u <= 'Z' ? u + 32 : u));
    }
    return out;
}

} // namespace

// For "ΟΔΟΣ ΣΟΦΟΣ" the first sigma has a cased Ο before it and a space after, so it is final. The
// second has only a space before it, so it is not. The result is "οδος σοφος".
QString lower_case(QStringView text) {
    if (is_ascii(text))
        return lower_ascii(text);
    if (!text.contains(QChar(0x03A3)))
        return text.toString().toLower();
    // Capital sigma lowers to the final form at the end of a word, which toLower does not know:
    // lower the text between sigmas and choose each sigma's form.
    QString lower;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Capital sigma lies in the BMP, so a single unit comparison finds it and cannot split a
        // surrogate pair.
        if (text[i].unicode() != 0x03A3)
            continue;
        // final_sigma looks at the whole original text, so its context can reach across the pieces
        // lowered here.
        lower += text.mid(from, i - from).toString().toLower();
        from = i + 1;
        lower += QChar(final_sigma(text, i) ? 0x03C2 : 0x03C3);
    }
    lower += text.mid(from).toString().toLower();
    return lower;
}

// An ASCII string with no capital letter is returned unchanged, so the QString shares its data
// instead of allocating a lower copy.
QString lower_case(const QString& text) {
    if (is_ascii(text)) {
        for (const QChar c : text)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                return lower_ascii(text);
        return text;
    }
    return lower_case(QStringView(text));
}

// UTF-16 order differs from code-point order only where surrogates meet U+E000..U+FFFF. fix moves
// U+E000..U+FFFF down to D800..F7FF and surrogates up to F800..FFFF. For example, U+FFFD becomes
// F7FD and the high unit D83D of U+1F600 becomes F83D, so U+FFFD sorts first; when one string is a
// prefix of the other, the shorter one sorts first.
bool code_point_less(const QString& a, const QString& b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        ushort x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates (code points above U+FFFF) sort after U+E000..U+FFFF.
        auto fix = [](ushort c) -> int { return c >= 0xE000 ? c - 0x800 : (c >= 0xD800 ? c + 0x2000 : c); };
        return fix(x) < fix(y);
    }
    return a.size() < b.size();
}

namespace {

// Open-addressing counter keyed by words; looks up views so that known words cost no allocation.
class WordCounter {
public:
    // Starts with 16384 slots, and the count stays a power of two so that masking wraps the probe.
    // A slot holds the hash in its high 32 bits and the entry index plus one in its low bits, so 0
    // always means empty.
    WordCounter() { slots_.assign(1 << 14, 0); }

    // Probing is linear from h & mask. The stored hash is compared before the text, and only a new
    // word is copied into an entry. The table grows once more than half the slots are used, for
    // example at the 8193rd distinct word in 16384 slots.
    void add(QStringView word, int times = 1) {
        const quint32 h = qHash(word);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const quint64 slot = slots_[i];
            if (slot == 0) {
                entries_.push_back({word.toString(), times, false});
                slots_[i] = (quint64(h) << 32) | quint64(entries_.size());
                if (entries_.size() * 2 > slots_.size())
                    grow();
                return;
            }
            if (quint32(slot >> 32) == h) {
                Entry& e = entries_[(slot & 0xFFFFFFFFu) - 1];
                if (QStringView(e.word) == word) {
                    e.count += times;
                    return;
                }
            }
        }
    }

    // Entries are copied whether or not they are marked removed, so merging has to happen before
    // remove is called.
    void merge_into(WordCounter& other) const {
        for (const Entry& e : entries_)
            other.add(e.word, e.count);
    }

    // Entries are marked rather than erased, because the slots point at entry indices. A word that
    // is absent changes nothing, since the probe stops at the first empty slot.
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

    // Entries are appended in insertion order. Their counts are added to *total, which the caller
    // must set beforehand.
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

    // Slots are reinserted from their stored hashes without hashing the words again, and entry
    // indices stay the same.
    void grow() {
        // Slots are small (hash and entry number) so that probing stays in the cache.
        std::vector<quint64> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (const quint64 slot : old) {
            if (!slot)
                continue;
            std::size_t i = (slot >> 32) & mask;
            while (slots_[i])
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<quint64> slots_;
    std::vector<Entry> entries_;
};

// buffer is reused across lines to avoid allocation. The views handed to add point into buffer or
// into a local string, which works only because add copies each new word.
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
        int i = 0;
        while (i < n) {
            // The table is indexed by units below 0x80, which this branch guarantees.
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
    // Gives the code point at k and sets width to 2 for a valid surrogate pair, otherwise to 1.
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

// The cell lambda holds its own shared_ptr, so the list outlives the snapshot that reads it. row
// indexes entries; column 0 gives the word and any other column its count.
TableSnapshot word_list_snapshot(const std::shared_ptr<const WordList>& list) {
    TableSnapshot s;
    s.has_model = true;
    s.captions = word_list_captions();
    s.rows = list->distinct();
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
    // Below 40000 rows there is only one part. With 100000 rows on 8 cores, min(8, 5) gives 5
    // parts, and part 2 covers rows 40000 to 59999; the 64-bit product keeps rows * p from
    // overflowing.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int parts = std::max(1, std::min(cores, rows / 20000));
    std::vector<WordCounter> counters(static_cast<std::size_t>(parts));
    auto work = [&](int p) {
        QString buffer;
        const int from = static_cast<int>(static_cast<std::int64_t>(rows) * p / parts);
        const int to = static_cast<int>(static_cast<std::int64_t>(rows) * (p + 1) / parts);
        int row = 0;
        // row is the position of the span's first line within all the in-scope rows. Each span is
        // cut to the part's share [from, to).
        for (const RowSpan& s : spans) {
            const int len = s.last - s.first;
            const int a = std::max(from, row), b = std::min(to, row + len);
            // Cancellation is checked before every row. A thread that stops early leaves partial
            // counts, which are discarded below.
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
    // Part 0 runs on the calling thread. All threads are joined before any rethrow, since
    // destroying a joinable std::thread terminates the program.
    guarded(0);
    for (auto& t : threads)
        t.join();
    // Only the first failure, in part order, reaches the caller.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    WordList list;
    if (cancelled(cancel)) {
        list.cancelled = true;
        return list;
    }
    WordCounter& counter = counters[0];
    for (std::size_t p = 1; p < counters.size(); ++p)
        counters[p].merge_into(counter);

    // Speaker codes are not words of the transcript: drop each one that is a counted word.
    QSet<QString> codes;
    // seen stops the same code from being lowered twice across adjacent spans of one document. The
    // set removes repeats across documents, and empty codes and kNullSpeaker are skipped.
    int last_doc = -1;
    std::vector<char> seen;
    for (const RowSpan& s : spans) {
        const Document& doc = table.document(s.document);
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
    // Equal counts are ordered by code point, so the output is the same whatever order the threads
    // merged in.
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
