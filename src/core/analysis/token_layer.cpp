/*
 * Builds the TokenLayer that the DocumentTokens queries read, in three passes that must run in
 * order. First it tokenizes contiguous runs of documents on separate threads, each with its own
 * Interner for forms and tag codes, then merges those vocabularies in run order so that global ids
 * follow first appearance in the corpus. Next it maps each tag code to a speaker in corpus order,
 * and on threads again it turns those into line speakers, turns and tag effects. Last it counts
 * form frequencies and ranks forms by code point. The queries find their answers by binary search
 * over the per-line and per-turn start arrays built here.
 */
#include "analysis/token_layer.h"

#include "analysis/parallel.h"
#include "wordlist/word_count.h"

#include <algorithm>
#include <numeric>

namespace pelmora {

namespace {

// The code point at i and its width in UTF-16 units (a lone surrogate stands for itself).
inline char32_t code_point(const QChar* d, int i, int n, int* width) {
    // Only a high surrogate followed by a low one forms a pair; a high surrogate at the end, or
    // one before any other unit, takes the one-unit path below.
    if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(d[i], d[i + 1]);
    }
    *width = 1;
    return d[i].unicode();
}

inline bool word_char_at(const QChar* d, int i, int n, int* width) {
    const ushort u = d[i].unicode();
    // ASCII is looked up in the table. Either way *width is set, even for a character that is not
    // a word character, so callers can step over it.
    if (u < 0x80) {
        *width = 1;
        return kAsciiWordChars.table[u];
    }
    return is_word_char(code_point(d, i, n, width));
}

// Interns texts looked up by view, so that known texts cost no allocation. The texts lie back to
// back in one buffer and each slot holds what a probe needs, so a lookup touches little memory.
// FNV-1a over UTF-16 units, with a final mix so that the low bits, which pick a slot, are good.
constexpr quint32 kHashBasis = 2166136261u;
// One FNV-1a step: xor in the unit, then multiply by the FNV prime.
inline quint32 hash_step(quint32 h, ushort c) {
    return (h ^ c) * 16777619u;
}
inline quint32 hash_end(quint32 h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    return h ^ (h >> 15);
}
// Equals the hash that tokens_between builds step by step over the lower-cased run, so a form
// added by either path lands in the same slot.
inline quint32 text_hash(QStringView text) {
    quint32 h = kHashBasis;
    for (const QChar c : text)
        h = hash_step(h, c.unicode());
    return hash_end(h);
}

class Interner {
public:
    // The slot count stays a power of two, here and in grow(), so `& mask` can stand in for a
    // modulo.
    Interner() { slots_.assign(1 << 12, Slot{}); }

    std::uint32_t add(QStringView text) { return add(text, text_hash(text)); }
    /** `h` must be text_hash(text). */
    std::uint32_t add(QStringView text, quint32 h) {
        const auto len = static_cast<std::uint32_t>(text.size());
        const std::size_t mask = slots_.size() - 1;
        // Linear probing. It always meets a free slot, because the table is grown before it is
        // more than half full.
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id == 0) {
                // The id is stored one above the text's index so that 0 can mark a free slot; the
                // first text added gets slot id 1 and returns 0.
                slot = {h, static_cast<std::uint32_t>(offsets_.size() + 1), static_cast<std::uint32_t>(buffer_.size()),
                        len};
                offsets_.push_back(slot.offset);
                lengths_.push_back(len);
                buffer_.insert(buffer_.end(), text.begin(), text.end());
                const std::uint32_t id = slot.id - 1;
                // With 4096 slots, adding the 2049th text doubles the table to 8192.
                if (offsets_.size() * 2 > slots_.size())
                    grow();
                return id;
            }
            // Hash and length are compared before the characters, so most mismatches cost no text
            // comparison.
            if (slot.hash == h && slot.length == len &&
                std::equal(text.begin(), text.end(), buffer_.begin() + slot.offset))
                return slot.id - 1;
        }
    }
    std::size_t size() const { return offsets_.size(); }
    // Returns a copy of the interned characters; ids are dense from 0 to size() - 1.
    QString text(std::size_t id) const {
        return QString(buffer_.data() + offsets_[id], static_cast<int>(lengths_[id]));
    }

private:
    struct Slot {
        quint32 hash = 0;
        std::uint32_t id = 0; // one more than the text's id; 0 marks a free slot
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    // Reinserts by the stored hash, so no text is hashed again. Ids, offsets and the buffer stay
    // unchanged.
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.id)
                continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].id)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::vector<QChar> buffer_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> lengths_;
};

// Notes are the matches of \([^()\[\]]*\) in the line with its tags blanked out, left to right
// without overlap.
void find_notes(QStringView line, const Tag* first_tag, const Tag* last_tag, std::vector<Note>* notes) {
    // Tags are blanked with spaces of the same length, so brackets inside a tag are ignored and
    // offsets still match the line.
    QString blanked = line.toString();
    for (const Tag* t = first_tag; t != last_tag; ++t)
        std::fill(blanked.begin() + t->start, blanked.begin() + t->end, QLatin1Char(' '));
    const int n = blanked.size();
    int i = 0;
    while ((i = blanked.indexOf(QLatin1Char('('), i)) >= 0) {
        int j = i + 1;
        // The scan stops at any bracket, so a note cannot hold '(', ')', '[' or ']'.
        while (j < n && blanked[j] != QLatin1Char('(') && blanked[j] != QLatin1Char(')') &&
               blanked[j] != QLatin1Char('[') && blanked[j] != QLatin1Char(']'))
            ++j;
        // Only a ')' closes a note. In "a (b ( c) d" the '(' at 2 meets another '(' at 4 and
        // yields nothing, and the search resumes at 4, which gives the note [4, 9).
        if (j < n && blanked[j] == QLatin1Char(')')) {
            notes->push_back({i, j + 1});
            ++j;
        }
        // No note starts between i and j: there is no '(' there.
        i = j;
    }
}

} // namespace

// When every unit is ASCII, only A-Z are lowered. Other text goes to lower_case().
QString token_form(QStringView run) {
    bool ascii = true;
    for (const QChar c : run)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii)
        return lower_case(run.toString());
    QString form(run.size(), Qt::Uninitialized);
    QChar* out = form.data();
    for (const QChar c : run) {
        const ushort u = c.unicode();
        *out++ = QChar(static_cast<ushort>(u >= 'A' && u <= 'Z' ? u + 32 : u));
    }
    return form;
}

int DocumentTokens::line_of(int token) const {
    const auto it = std::upper_bound(line_first_.begin(), line_first_.end(), token);
    return static_cast<int>(it - line_first_.begin()) - 1;
}

int DocumentTokens::end_in_line(int token, QStringView line) const {
    const QChar* d = line.data();
    const int n = static_cast<int>(line.size());
    int i = start(token);
    int w;
    // The end is found by scanning word characters from the start again, so it depends on the same
    // word-character test that tokenize_document used.
    while (i < n && word_char_at(d, i, n, &w))
        i += w;
    return i;
}

int DocumentTokens::end(int token, const Document& document) const {
    return end_in_line(token, document.line(line_of(token)));
}

int DocumentTokens::turn_of(int token) const {
    // Works like line_of over the turn starts; the final sentinel, the token count, keeps the last
    // turn bounded.
    const auto it = std::upper_bound(turn_first_.begin(), turn_first_.end(), token);
    return static_cast<int>(it - turn_first_.begin()) - 1;
}

SpeakerId DocumentTokens::speaker_at(int line, int offset) const {
    const auto first = tags_.begin() + line_first_tag(line);
    const auto last = tags_.begin() + line_first_tag(line + 1);
    // Tags of a line do not overlap, so their ends rise with their starts.
    const auto after = std::upper_bound(first, last, offset, [](int o, const Tag& t) { return o < t.end; });
    if (after == first)
        return line_speaker_[static_cast<std::size_t>(line)];
    return tag_effect_[static_cast<std::size_t>(after - tags_.begin() - 1)];
}

int DocumentTokens::position_at(int line, int offset, const Document& document) const {
    const auto first = start_.begin() + line_first(line);
    const auto last = start_.begin() + line_first(line + 1);
    // k is the last token starting at or before `offset`. If it ends at or before `offset`, the
    // answer is k + 1, which can be the first token of a later line. For "abc   def" with offset
    // 4, k = 0 ends at 3, so the result is 1.
    const auto after = std::upper_bound(first, last, offset);
    if (after == first)
        return static_cast<int>(after - start_.begin());
    const int k = static_cast<int>(after - start_.begin()) - 1;
    return end_in_line(k, document.line(line)) > offset ? k : k + 1;
}

int DocumentTokens::first_token_from(int line, int offset) const {
    const auto first = start_.begin() + line_first(line);
    const auto last = start_.begin() + line_first(line + 1);
    // lower_bound gives a token starting exactly at `offset`; without one, the next start, or the
    // index of the next line's first token.
    return static_cast<int>(std::lower_bound(first, last, offset) - start_.begin());
}

std::int64_t TokenLayer::find_form(const QString& form) const {
    const auto it = form_index_.constFind(form);
    // The result is widened to int64 so that -1 cannot collide with any uint32 form id.
    return it == form_index_.constEnd() ? -1 : std::int64_t(*it);
}

SpeakerId TokenLayer::find_speaker(const QString& name) const {
    const auto it = speaker_index_.constFind(name);
    return it == speaker_index_.constEnd() ? -1 : *it;
}

// Owns the layer being built until build() hands it over; on a failed build the unique_ptr frees
// it.
class TokenLayerBuilder {
public:
    TokenLayerBuilder(const LineTable::Ptr& table, const SpeakerMap& map, const CancelFlag* cancel)
        : table_(table), cancel_(cancel), layer_(new TokenLayer) {
        layer_->table_ = table;
        layer_->map_ = map;
        layer_->documents_.resize(static_cast<std::size_t>(table->document_count()));
    }

    TokenLayer::Ptr build() {
        // Order matters: resolve_speakers reads codes_ and tags_, which tokenize fills, and
        // count_forms reads the renumbered form ids.
        if (!tokenize() || !resolve_speakers())
            return nullptr;
        count_forms();
        return TokenLayer::Ptr(layer_.release());
    }

private:
    // Splits the documents into contiguous runs of about equal text size, one per thread.
    std::vector<std::pair<int, int>> document_runs() const {
        std::int64_t total = 0;
        for (int d = 0; d < table_->document_count(); ++d)
            total += table_->document(d).text_buffer().size();
        const int parts = threads_for_work(total, 4 << 20);
        std::vector<std::pair<int, int>> runs;
        std::int64_t done = 0;
        int from = 0;
        for (int d = 0; d < table_->document_count(); ++d) {
            done += table_->document(d).text_buffer().size();
            // A run closes once the cumulative size reaches its share of the total. With parts = 2
            // and four documents of size 10, the first run closes at document 1 (20 * 2 >= 40) and
            // the last at the final document, giving (0, 2) and (2, 4). A large document can leave
            // fewer runs than parts.
            if (done * parts >= total * static_cast<std::int64_t>(runs.size() + 1) ||
                d + 1 == table_->document_count()) {
                runs.emplace_back(from, d + 1);
                from = d + 1;
            }
        }
        // With no documents there is still one empty run, so the merge below has one part to loop
        // over.
        if (runs.empty())
            runs.emplace_back(0, 0);
        return runs;
    }

    bool tokenize() {
        const auto runs = document_runs();
        const int parts = static_cast<int>(runs.size());
        // Each part has its own interners, so threads share no mutable state while tokenizing.
        std::vector<Interner> forms(static_cast<std::size_t>(parts)), codes(static_cast<std::size_t>(parts));
        run_parts(parts, [&](int p) {
            for (int d = runs[static_cast<std::size_t>(p)].first; d < runs[static_cast<std::size_t>(p)].second; ++d)
                if (!tokenize_document(d, forms[static_cast<std::size_t>(p)], codes[static_cast<std::size_t>(p)]))
                    return;
        });
        // A part stops at its first cancelled document, so the layer may be incomplete here; it is
        // discarded.
        if (cancelled(cancel_))
            return false;

        // One vocabulary of forms and one of codes, in order of first appearance; renumber each part.
        Interner all_forms, all_codes;
        // Parts are merged in document order, and each interner numbers by first appearance, so
        // global ids follow first appearance in the whole corpus.
        for (int p = 0; p < parts; ++p) {
            std::vector<FormId> form_map, code_map;
            const Interner& f = forms[static_cast<std::size_t>(p)];
            for (std::size_t k = 0; k < f.size(); ++k)
                form_map.push_back(all_forms.add(f.text(k)));
            const Interner& c = codes[static_cast<std::size_t>(p)];
            for (std::size_t k = 0; k < c.size(); ++k)
                code_map.push_back(all_codes.add(c.text(k)));
            for (int d = runs[static_cast<std::size_t>(p)].first; d < runs[static_cast<std::size_t>(p)].second; ++d) {
                DocumentTokens& dt = layer_->documents_[static_cast<std::size_t>(d)];
                // The part-local ids that tokenize_document stored are rewritten in place to
                // global ids.
                for (FormId& f : dt.form_)
                    f = form_map[f];
                for (Tag& t : dt.tags_)
                    t.code = static_cast<std::int32_t>(code_map[static_cast<std::size_t>(t.code)]);
            }
        }
        layer_->forms_.reserve(all_forms.size());
        for (std::size_t k = 0; k < all_forms.size(); ++k)
            layer_->forms_.push_back(all_forms.text(k));
        for (std::size_t k = 0; k < all_codes.size(); ++k)
            layer_->codes_.append(all_codes.text(k));
        return true;
    }

    bool tokenize_document(int d, Interner& forms, Interner& codes) {
        const Document& doc = table_->document(d);
        DocumentTokens& dt = layer_->documents_[static_cast<std::size_t>(d)];
        const int lines = doc.line_count();
        const bool notes = layer_->map_.notes_not_speech();
        dt.line_first_.reserve(static_cast<std::size_t>(lines) + 1);
        dt.line_first_tag_.reserve(static_cast<std::size_t>(lines) + 1);
        if (notes)
            dt.line_first_note_.reserve(static_cast<std::size_t>(lines) + 1);
        // About one token per six characters of text.
        dt.form_.reserve(static_cast<std::size_t>(doc.text_buffer().size() / 6));
        dt.start_.reserve(dt.form_.capacity());
        // Runs longer than the buffer are still counted, so they can be sent to the slow path
        // below.
        constexpr int kRunBuffer = 256;
        QChar run_buffer[kRunBuffer];
        for (int i = 0; i < lines; ++i) {
            // Cancellation is checked every 1024 lines, which keeps the check cheap on long
            // documents.
            if ((i & 1023) == 0 && cancelled(cancel_))
                return false;
            // The line's first token index is recorded before its tokens are added, so line i
            // spans [line_first_[i], line_first_[i + 1]).
            dt.line_first_.push_back(static_cast<std::int32_t>(dt.form_.size()));
            dt.line_first_tag_.push_back(static_cast<std::int32_t>(dt.tags_.size()));
            const QStringRef ref = doc.line(i);
            const QStringView line(ref.constData(), ref.size());
            const int n = static_cast<int>(line.size());
            auto tokens_between = [&](int from, int to) {
                const QChar* c = line.data();
                int k = from;
                int w = 1;
                while (k < to) {
                    const ushort u = c[k].unicode();
                    if (u < 0x80 && !kAsciiWordChars.table[u]) {
                        ++k;
                        continue;
                    }
                    const int start = k;
                    // Most runs are ASCII: lower-case and hash them in one pass into a buffer.
                    quint32 h = kHashBasis;
                    int length = 0;
                    while (k < to) {
                        const ushort a = c[k].unicode();
                        if (a >= 0x80 || !kAsciiWordChars.table[a])
                            break;
                        // The unsigned subtraction wraps for units below 'A', so one comparison
                        // tests for A-Z.
                        const ushort low = static_cast<ushort>(static_cast<unsigned>(a - 'A') < 26u ? a + 32 : a);
                        if (length < kRunBuffer)
                            run_buffer[length] = QChar(low);
                        ++length;
                        h = hash_step(h, low);
                        ++k;
                    }
                    FormId id;
                    // The fast path needs the run to end at `to` or at a non-word character, so no
                    // non-ASCII word character extends it, and it needs the run to fit the buffer.
                    // A run that starts with a non-ASCII unit has length 0 and goes to the slow
                    // path.
                    if ((k == to || !word_char_at(c, k, n, &w)) && length > 0 && length <= kRunBuffer) {
                        id = forms.add(QStringView(run_buffer, length), hash_end(h));
                    } else {
                        while (k < to && word_char_at(c, k, n, &w))
                            k += w;
                        // Nothing was consumed: the unit at start is a non-ASCII non-word
                        // character, and w, set by word_char_at, steps over it, surrogate pair
                        // included.
                        if (k == start) {
                            k += w; // a character that is no word character
                            continue;
                        }
                        // The whole run from its start, ASCII prefix included, is lower-cased and
                        // hashed again by add().
                        id = forms.add(lower_case(line.mid(start, k - start).toString()));
                    }
                    dt.form_.push_back(id);
                    dt.start_.push_back(start);
                }
            };
            const std::size_t first_tag = dt.tags_.size();
            for_each_tag(line, [&](int open, int close) {
                dt.tags_.push_back(
                    {i, open, close, static_cast<std::int32_t>(codes.add(line.mid(open + 1, close - open - 2)))});
            });
            const std::size_t first_note = dt.notes_.size();
            if (notes) {
                dt.line_first_note_.push_back(static_cast<std::int32_t>(first_note));
                // Lines without '(' cannot hold a note, so find_notes and its copy of the line are
                // skipped.
                if (line.contains(QLatin1Char('(')))
                    find_notes(line, dt.tags_.data() + first_tag, dt.tags_.data() + dt.tags_.size(), &dt.notes_);
            }
            // Tokens lie between the blanked spans, tags and notes taken in order of their starts;
            // a note may hold a tag.
            int from = 0;
            std::size_t t = first_tag, m = first_note;
            while (t < dt.tags_.size() || m < dt.notes_.size()) {
                int start, end;
                // Tags and notes are merged by start to give the spans that hold no tokens.
                if (m == dt.notes_.size() || (t < dt.tags_.size() && dt.tags_[t].start < dt.notes_[m].start)) {
                    start = dt.tags_[t].start;
                    end = dt.tags_[t++].end;
                } else {
                    start = dt.notes_[m].start;
                    end = dt.notes_[m++].end;
                }
                if (start > from)
                    tokens_between(from, start);
                // The max matters when a note holds a tag. For a note [3, 12) holding a tag [5,
                // 8), the note comes first and sets from = 12; the tag then neither emits tokens
                // nor pulls from back to 8.
                from = std::max(from, end);
            }
            tokens_between(from, n);
        }
        // Closing sentinels, so the last line's range is bounded like every other line's.
        dt.line_first_.push_back(static_cast<std::int32_t>(dt.form_.size()));
        dt.line_first_tag_.push_back(static_cast<std::int32_t>(dt.tags_.size()));
        if (notes)
            dt.line_first_note_.push_back(static_cast<std::int32_t>(dt.notes_.size()));
        dt.form_.shrink_to_fit();
        dt.start_.shrink_to_fit();
        dt.tags_.shrink_to_fit();
        dt.notes_.shrink_to_fit();
        return true;
    }

    bool resolve_speakers() {
        // What each tag does, found in corpus order so that speaker names come in order of first
        // appearance: kAnnotation, or the speaker it names. tag_effect_ holds it until
        // assign_speakers() puts the speaker in effect there.
        constexpr SpeakerId kAnnotation = -1;
        constexpr SpeakerId kNotYet = -2;
        const SpeakerMap& map = layer_->map_;
        // Index 0 is kNoSpeaker, so speaker names from tags start at 1.
        layer_->speaker_names_.append(QStringLiteral("None"));
        // Interns a mapped name, giving new names the next id in order of first appearance. No
        // name means the tag is an annotation.
        auto speaker_id = [&](const std::optional<QString>& name) {
            if (!name)
                return kAnnotation;
            auto it = layer_->speaker_index_.constFind(*name);
            if (it == layer_->speaker_index_.constEnd()) {
                it = layer_->speaker_index_.insert(*name, static_cast<SpeakerId>(layer_->speaker_names_.size()));
                layer_->speaker_names_.append(*name);
            }
            return *it;
        };
        const QStringList& codes = layer_->codes_;
        const auto code_count = static_cast<std::size_t>(codes.size());
        // Results for codes without document entries are cached for the whole corpus, since they
        // are resolved with an empty document name.
        std::vector<SpeakerId> everywhere(code_count, kNotYet);
        // Codes with an entry for some document, and what they name in the document at hand.
        std::vector<char> own_entry(code_count, 0);
        if (map.has_document_entries())
            for (std::size_t c = 0; c < code_count; ++c)
                own_entry[c] = map.has_document_entry(codes[static_cast<int>(c)]);
        // Codes with a document entry are cached per document. Only the entries listed in
        // seen_here are reset after each document, which avoids clearing the whole vector for
        // every document.
        std::vector<SpeakerId> here(code_count, kNotYet);
        std::vector<std::int32_t> seen_here;
        for (std::size_t d = 0; d < layer_->documents_.size(); ++d) {
            if (cancelled(cancel_))
                return false;
            DocumentTokens& dt = layer_->documents_[d];
            const QString& document = table_->document(static_cast<int>(d)).name();
            dt.tag_effect_.resize(dt.tags_.size());
            for (std::size_t t = 0; t < dt.tags_.size(); ++t) {
                const auto c = static_cast<std::size_t>(dt.tags_[t].code);
                SpeakerId& s = own_entry[c] ? here[c] : everywhere[c];
                if (s == kNotYet) {
                    s = speaker_id(map.resolve(codes[static_cast<int>(c)], own_entry[c] ? document : QString()));
                    if (own_entry[c])
                        seen_here.push_back(static_cast<std::int32_t>(c));
                }
                dt.tag_effect_[t] = s;
            }
            for (const std::int32_t c : seen_here)
                here[static_cast<std::size_t>(c)] = kNotYet;
            seen_here.clear();
        }

        std::int64_t total = 0;
        for (const DocumentTokens& dt : layer_->documents_)
            total += dt.token_count();
        layer_->token_count_ = total;
        const int parts = threads_for_work(total, 1 << 20);
        // Documents are dealt to parts by stride. Each document's turns depend only on its own
        // tags, so parts write disjoint DocumentTokens.
        run_parts(parts, [&](int p) {
            for (std::size_t d = static_cast<std::size_t>(p); d < layer_->documents_.size();
                 d += static_cast<std::size_t>(parts))
                assign_speakers(layer_->documents_[d], kAnnotation);
        });
        return !cancelled(cancel_);
    }

    static void assign_speakers(DocumentTokens& dt, SpeakerId annotation) {
        const int lines = static_cast<int>(dt.line_first_.size()) - 1;
        dt.line_speaker_.resize(static_cast<std::size_t>(lines));
        // The default covers a document with no speaker tag: then every token counts as before the
        // first one.
        dt.before_first_speaker_tag_ = dt.token_count();
        bool seen_speaker_tag = false;
        SpeakerId current = kNoSpeaker;
        SpeakerId last_turn_speaker = -1;
        for (int i = 0; i < lines; ++i) {
            // This is recorded before the line's own tags apply, so it holds the speaker at the
            // line's start.
            dt.line_speaker_[static_cast<std::size_t>(i)] = current;
            int tag = dt.line_first_tag_[static_cast<std::size_t>(i)];
            const int tag_end = dt.line_first_tag_[static_cast<std::size_t>(i) + 1];
            for (int k = dt.line_first_[static_cast<std::size_t>(i)];
                 k < dt.line_first_[static_cast<std::size_t>(i) + 1]; ++k) {
                const int start = dt.start_[static_cast<std::size_t>(k)];
                // Tags that end before this token change the speaker in effect.
                while (tag < tag_end && dt.tags_[static_cast<std::size_t>(tag)].end <= start) {
                    current = apply_tag(dt, tag, annotation, current, &seen_speaker_tag, k);
                    ++tag;
                }
                // A change of speaker opens a new turn, and the first token always opens one. A
                // document without tokens gets no turn.
                if (current != last_turn_speaker || k == 0) {
                    dt.turn_first_.push_back(k);
                    dt.turn_speaker_.push_back(current);
                    last_turn_speaker = current;
                }
            }
            // Tags after the line's last token still apply, so their speaker carries over into the
            // next line.
            for (; tag < tag_end; ++tag)
                current = apply_tag(dt, tag, annotation, current, &seen_speaker_tag,
                                    dt.line_first_[static_cast<std::size_t>(i) + 1]);
        }
        // The closing sentinel lets turn_first(t + 1) bound the last turn.
        dt.turn_first_.push_back(dt.token_count());
        dt.turn_first_.shrink_to_fit();
        dt.turn_speaker_.shrink_to_fit();
    }

    // The tag's own speaker (or `annotation`) is in tag_effect_ on entry; it leaves the speaker in effect there.
    static SpeakerId apply_tag(DocumentTokens& dt, int tag, SpeakerId annotation, SpeakerId current,
                               bool* seen_speaker_tag, int next_token) {
        const SpeakerId s = dt.tag_effect_[static_cast<std::size_t>(tag)];
        // An annotation tag leaves the speaker unchanged, and its effect becomes the speaker
        // already in effect.
        if (s != annotation) {
            current = s;
            if (!*seen_speaker_tag) {
                *seen_speaker_tag = true;
                // next_token is the first token after this tag, which for a tag after a line's
                // last token is the next line's first token.
                dt.before_first_speaker_tag_ = next_token;
            }
        }
        dt.tag_effect_[static_cast<std::size_t>(tag)] = current;
        return current;
    }

    void count_forms() {
        const std::size_t forms = layer_->forms_.size();
        const int parts = threads_for_work(layer_->token_count_, 1 << 20);
        // Each part counts into its own vector with one entry per form, so no counts are shared
        // across threads; memory is parts times forms.
        std::vector<std::vector<std::uint32_t>> counts(static_cast<std::size_t>(parts),
                                                       std::vector<std::uint32_t>(forms, 0));
        run_parts(parts, [&](int p) {
            auto& c = counts[static_cast<std::size_t>(p)];
            for (std::size_t d = static_cast<std::size_t>(p); d < layer_->documents_.size();
                 d += static_cast<std::size_t>(parts))
                for (const FormId f : layer_->documents_[d].form_)
                    ++c[f];
        });
        layer_->form_frequency_ = std::move(counts[0]);
        for (std::size_t p = 1; p < counts.size(); ++p)
            for (std::size_t f = 0; f < forms; ++f)
                layer_->form_frequency_[f] += counts[p][f];

        std::vector<FormId> order(forms);
        std::iota(order.begin(), order.end(), 0);
        // Ranks follow code_point_less of the texts; forms are distinct, so no two share a rank.
        std::sort(order.begin(), order.end(),
                  [&](FormId a, FormId b) { return code_point_less(layer_->forms_[a], layer_->forms_[b]); });
        layer_->form_rank_.resize(forms);
        for (std::size_t r = 0; r < forms; ++r)
            layer_->form_rank_[order[r]] = static_cast<std::uint32_t>(r);
        layer_->form_index_.reserve(static_cast<int>(forms));
        for (std::size_t f = 0; f < forms; ++f)
            layer_->form_index_.insert(layer_->forms_[f], static_cast<FormId>(f));
    }

    LineTable::Ptr table_;
    const CancelFlag* cancel_;
    std::unique_ptr<TokenLayer> layer_;
};

TokenLayer::Ptr TokenLayer::build(const LineTable::Ptr& table, const SpeakerMap& map, const CancelFlag* cancel) {
    return TokenLayerBuilder(table, map, cancel).build();
}

} // namespace pelmora
