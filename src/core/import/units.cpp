/*
 * Holds the helpers the importers share: cleaning text, sorting units by time, turning units into
 * a document, reading decimal times, spotting speaker names and walking lines. Every reader
 * produces Units; units_to_document then cleans each unclean text, drops the empty ones, opens a
 * turn with "[NAME] " where the cleaned speaker changes, and keeps the line times parallel to the
 * lines. clean_into is the single cleaner beneath collapse_white_space, clean_text and
 * clean_speaker.
 */
#include "import/units.h"

#include "corpus/ingestion.h"

#include <QLocale>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <tuple>

namespace pelmora {

namespace {

// Past this a time is not a recording's (about 31,700 years), and sums of fields cannot overflow.
constexpr std::int64_t kMaxMs = 1000000000000000;

} // namespace

// ASCII by a table, with no branch on the blank that the processor cannot foresee: this runs over
// every text.
qsizetype clean_into(QStringView text, QChar* dest, int flags, bool* brackets) {
    // Kinds are looked up in the table for ASCII only; above 127 a character is a space if Unicode
    // says so, and plain otherwise.
    enum Kind : unsigned char { Plain, Space, Open, Close, Markup, Bracket };
    unsigned char kinds[128] = {}; // the blank itself is plain: see below
    for (unsigned c = 9; c <= 13; ++c)
        kinds[c] = Space;
    // With RoundBrackets, '[' and ']' become '(' and ')'. Without it, a caller that passes
    // brackets keeps them unchanged and learns that the text had one.
    if (flags & RoundBrackets) {
        kinds[unsigned('[')] = Open;
        kinds[unsigned(']')] = Close;
    } else if (brackets) {
        kinds[unsigned('[')] = kinds[unsigned(']')] = Bracket;
    }
    if (flags & SkipMarkup)
        kinds[unsigned('<')] = Markup;
    const ushort* const in = reinterpret_cast<const ushort*>(text.data());
    ushort* const first = reinterpret_cast<ushort*>(dest);
    ushort* o = first;
    // Every character is written; a blank after the start or after another blank is then taken
    // back, and one left at the end goes too.
    ushort last = ' ';
    bool closes = true; // a '>' may still follow
    // Example: "  Hi \t there " gives "Hi there"; the tab becomes a blank and is taken back after
    // the blank before it.
    const auto put = [&o, &last](ushort u) {
        *o = u;
        o += !((u == ' ') & (last == ' '));
        last = u;
    };
    const qsizetype n = text.size();
#if defined(__SSE2__)
    // Eight characters at a time while they are printable ASCII that needs nothing but copying,
    // single blanks included.
    const __m128i low = _mm_set1_epi16(0x21), span = _mm_set1_epi16(0x7E - 0x21), blank = _mm_set1_epi16(' ');
    // Brackets must take the slow path whenever they are turned round or reported, so that the
    // scalar code can do it.
    const bool watch_brackets = (flags & RoundBrackets) || brackets;
    const __m128i open = _mm_set1_epi16(watch_brackets ? '[' : 0);
    const __m128i close = _mm_set1_epi16(watch_brackets ? ']' : 0);
    const __m128i tag = _mm_set1_epi16((flags & SkipMarkup) ? '<' : 0);
    // Stores the eight characters at `i` if they copy as they are. The store comes after the load,
    // so it is right even where `dest` is the text itself, a little behind.
    const auto copy_as_is = [&](qsizetype i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Subtracting 0x21 and then saturating by 0x5D leaves zero only for 0x21 to 0x7E, the
        // printable ASCII other than the blank.
        const __m128i printable = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, low), span), _mm_setzero_si128());
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close)), _mm_cmpeq_epi16(v, tag));
        const __m128i blanks = _mm_cmpeq_epi16(v, blank);
        // before marks each lane whose previous character was a blank, with lane 0 taking the
        // character before the block; a blank there starts a run of blanks, which takes the slow
        // path.
        const __m128i before = _mm_insert_epi16(_mm_slli_si128(blanks, 2), last == ' ' ? 0xFFFF : 0, 0);
        const __m128i ok = _mm_andnot_si128(special, _mm_or_si128(printable, blanks));
        if (_mm_movemask_epi8(ok) != 0xFFFF || _mm_movemask_epi8(_mm_and_si128(blanks, before)) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
        return true;
    };
#endif
    for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
        while (i + 8 <= n && copy_as_is(i)) {
            o += 8;
            i += 8;
            last = in[i - 1];
        }
        if (i == n)
            break;
#endif
        const ushort u = in[i];
        const Kind kind = u < 128 ? static_cast<Kind>(kinds[u]) : QChar::isSpace(u) ? Space : Plain;
        switch (kind) {
        case Plain:
            put(u);
            break;
        case Space:
            put(' ');
            break;
        case Open:
            put('(');
            break;
        case Close:
            put(')');
            break;
        case Bracket:
            put(u);
            *brackets = true;
            break;
        // A markup span runs from '<' to the next '>', and both are dropped with no blank in their
        // place, so "a<i>b</i>" gives "ab"; a '<' with no '>' after it is kept.
        case Markup: {
            // Once no '>' follows, no later '<' can close either: do not look again.
            const qsizetype close = closes ? text.indexOf(QLatin1Char('>'), i + 1) : -1;
            closes = close >= 0;
            if (close < 0)
                put(u);
            else
                i = close;
            break;
        }
        }
    }
    // An all-blank text leaves o at first, so nothing is taken back.
    if (last == ' ' && o != first)
        --o;
    return o - first;
}

namespace {

// clean_into at the end of `out`.
void append_cleaned(QString& out, QStringView text, int flags) {
    const int start = out.size();
    // Each input character writes at most one, so the result never outgrows the text; this is why
    // the string can be sized to the text first and shrunk afterwards.
    out.resize(start + static_cast<int>(text.size()));
    out.resize(start + static_cast<int>(clean_into(text, out.data() + start, flags)));
}

} // namespace

void sort_by_time(std::vector<Unit>* units, bool by_end) {
    // Sorting positions and moving each unit once is cheaper than moving units while sorting.
    std::vector<std::size_t> order(units->size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    const std::vector<Unit>& u = *units;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::int64_t end_a = by_end ? u[a].end : 0, end_b = by_end ? u[b].end : 0;
        return std::tie(u[a].start, end_a, u[a].tier) < std::tie(u[b].start, end_b, u[b].tier);
    });
    std::vector<Unit> sorted;
    sorted.reserve(units->size());
    for (const std::size_t k : order)
        sorted.push_back(std::move((*units)[k]));
    *units = std::move(sorted);
}

QString collapse_white_space(QStringView text) {
    QString out;
    out.reserve(static_cast<int>(text.size()));
    append_cleaned(out, text, 0);
    return out;
}

QString clean_text(QStringView text) {
    QString out;
    out.reserve(static_cast<int>(text.size()));
    append_cleaned(out, text, RoundBrackets);
    return out;
}

std::optional<QString> clean_speaker(QStringView name) {
    QString collapsed = collapse_white_space(name);
    QStringView inner(collapsed);
    // One pair of brackets around the whole name is dropped before cleaning, so "[ Anna ]" gives
    // "Anna"; inner brackets are turned round, and a name left empty, such as "[]", is no speaker.
    if (inner.size() >= 2 && inner.startsWith(QLatin1Char('[')) && inner.endsWith(QLatin1Char(']')))
        inner = inner.mid(1, inner.size() - 2);
    QString cleaned = clean_text(inner);
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

const std::optional<QString>& SpeakerNames::clean(const std::optional<QString>& raw) {
    if (!raw)
        return none_;
    // Each raw name is cleaned once and cached; a missing name maps to the shared none_.
    auto it = cleaned_.find(*raw);
    if (it == cleaned_.end())
        it = cleaned_.insert(*raw, clean_speaker(*raw));
    return *it;
}

std::shared_ptr<const Document> units_to_document(const QString& name, const std::vector<Unit>& units,
                                                  const CancelFlag* cancel) {
    Document::Builder builder(name);
    qsizetype chars = 0;
    for (const Unit& u : units)
        chars += u.text.size();
    // Reserves an eighth more than the texts' characters, capped at kMaxTranscriptBytes, and one
    // line per unit.
    builder.reserve(std::min<qsizetype>(chars + chars / 8, kMaxTranscriptBytes), static_cast<qsizetype>(units.size()));
    LineTimes times;
    times.starts.reserve(units.size());
    times.ends.reserve(units.size());
    SpeakerNames names;
    std::vector<std::optional<QString>> speakers{std::nullopt}; // the last speaker given, if any
    QString head;                                               // "[NAME] " where a line opens a turn
    QString cleaned;                                            // a text that is not clean already
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (k % 4096 == 0 && cancelled(cancel))
            return nullptr;
        const Unit& u = units[k];
        QStringView text = u.text;
        if (!u.clean) {
            cleaned.resize(0);
            append_cleaned(cleaned, u.text, RoundBrackets);
            text = cleaned;
        }
        // Empty once cleaned: the unit neither opens nor continues a turn.
        if (text.isEmpty())
            continue;
        const std::optional<QString>& clean_name = names.clean(u.speaker);
        head.resize(0);
        // A unit with no speaker, or with the same cleaned speaker as the last one named, gets no
        // head and continues the turn: speakers A, A, none, B give heads "[A] ", "", "", "[B] ".
        if (clean_name && clean_name != speakers.front()) {
            head += QLatin1Char('[');
            head += *clean_name;
            head += QLatin1String("] ");
            speakers.front() = clean_name;
        }
        builder.add_line(head, text, speakers);
        // Times are pushed only for lines that were added, so starts and ends stay one per line.
        times.starts.push_back(u.start);
        times.ends.push_back(u.end);
    }
    builder.set_times(std::move(times));
    return builder.finish();
}

QString decode_source_utf8(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode_utf8(QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3));
    return decode_utf8(bytes);
}

std::optional<std::int64_t> decimal_to_ms(QStringView s, int scale) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    // The significant digits, and the power of ten of the last one.
    QByteArray digits;
    qint64 exponent = 0;
    bool any_digit = false;
    // Leading zeros are not significant: "0.050" keeps the digits "50" with an exponent of -3.
    for (; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        any_digit = true;
        if (!digits.isEmpty() || s[i] != QLatin1Char('0'))
            digits += static_cast<char>(s[i].unicode());
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        for (++i; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
            any_digit = true;
            if (!digits.isEmpty() || s[i] != QLatin1Char('0'))
                digits += static_cast<char>(s[i].unicode());
            --exponent;
        }
    }
    if (!any_digit)
        return std::nullopt;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool exp_negative = false;
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            exp_negative = s[i++] == QLatin1Char('-');
        qint64 e = 0;
        bool exp_digit = false;
        for (; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
            exp_digit = true;
            // The exponent is capped at a million so the sum cannot overflow; any number the cap
            // touches fails the 16-digit check below or rounds to zero.
            e = std::min<qint64>(e * 10 + (s[i].unicode() - '0'), 1000000);
        }
        if (!exp_digit)
            return std::nullopt;
        exponent += exp_negative ? -e : e;
    }
    // Anything left after the number, even a blank, makes it invalid, as do "", "." and "-".
    if (i != n)
        return std::nullopt;
    if (digits.isEmpty())
        return 0;
    // A scale of 1000 reads seconds and shifts by three places; any other scale takes the number
    // as milliseconds already.
    exponent += scale == 1000 ? 3 : 0;
    // digits * 10^exponent: the whole part, then the first digit dropped decides the rounding.
    const qint64 whole_digits = digits.size() + exponent;
    if (whole_digits > 16)
        return std::nullopt;
    std::int64_t whole = 0;
    for (qint64 k = 0; k < whole_digits; ++k)
        whole = whole * 10 + (k < digits.size() ? digits[static_cast<int>(k)] - '0' : 0);
    if (whole_digits >= 0 && whole_digits < digits.size() && digits[static_cast<int>(whole_digits)] >= '5')
        ++whole;
    if (whole > kMaxMs)
        return std::nullopt;
    // Rounding works on the magnitude, so halves round away from zero: "-0.0005" seconds gives -1.
    return negative ? -whole : whole;
}

std::optional<std::int64_t> json_number_to_ms(double value, int scale) {
    // Infinities and NaN have no time. Example: 0.1 prints as "0.1" and so gives exactly 100 ms at
    // scale 1000.
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest text that reads back as the same double is the number the file wrote.
    return decimal_to_ms(QString::number(value, 'g', QLocale::FloatingPointShortest), scale);
}

bool is_speaker_name(QStringView name) {
    qsizetype code_points = 0;
    bool only_digits = true;
    for (qsizetype k = 0; k < name.size(); ++k) {
        if (name[k] == QLatin1Char(':'))
            return false;
        if (!(name[k].isLowSurrogate() && k > 0 && name[k - 1].isHighSurrogate()))
            ++code_points;
        if (!name[k].isDigit())
            only_digits = false;
    }
    // A name has 1 to 40 code points (a surrogate pair counts once), no colon and not only digits,
    // so the "12" of "12: ..." is not taken as a name.
    return code_points >= 1 && code_points <= 40 && !only_digits;
}

qsizetype name_prefix_end(QStringView line) {
    // 40 code points take at most 80 UTF-16 units.
    const qsizetype colon = line.left(81).indexOf(QLatin1Char(':'));
    // Example: "Anna: hi" has its colon at 4 and returns 6, where "hi" starts; "10:30 start" fails
    // because no blank follows the colon.
    if (colon <= 0 || colon + 1 >= line.size() || line[colon + 1] != QLatin1Char(' ') ||
        !is_speaker_name(line.left(colon)))
        return -1;
    return colon + 2;
}

QString remove_spans(QStringView text, QChar open, QChar close) {
    if (!text.contains(open))
        return text.toString();
    QString out;
    out.reserve(static_cast<int>(text.size()));
    qsizetype i = 0;
    while (i < text.size()) {
        // The first close after an open ends a span, so spans do not nest: "a(b(c)d)e" gives
        // "ad)e". From an open that has no close, the rest of the text is kept as it is.
        const qsizetype from = text.indexOf(open, i);
        const qsizetype to = from < 0 ? -1 : text.indexOf(close, from + 1);
        if (to < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, from - i);
        i = to + 1;
    }
    return out;
}

QString decode_caption_entities(QStringView text) {
    if (!text.contains(QLatin1Char('&')))
        return text.toString();
    static const struct {
        QLatin1String name;
        QStringView value;
    } kEntities[] = {
        {QLatin1String("&amp;"), u"&"},  {QLatin1String("&lt;"), u"<"}, {QLatin1String("&gt;"), u">"},
        {QLatin1String("&nbsp;"), u" "}, {QLatin1String("&lrm;"), u""}, {QLatin1String("&rlm;"), u""},
    };
    QString out;
    out.reserve(static_cast<int>(text.size()));
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('&')) {
            bool decoded = false;
            // Only the six listed entities are decoded and others stay as text; decoded text is
            // not read again, so "&amp;lt;" gives "&lt;".
            for (const auto& e : kEntities)
                if (text.mid(i).startsWith(e.name)) {
                    out += e.value;
                    i += e.name.size();
                    decoded = true;
                    break;
                }
            if (decoded)
                continue;
        }
        out += text[i++];
    }
    return out;
}

qsizetype NextChar::from(qsizetype pos) {
    // The cached position is searched again only once the caller has moved past it, so the
    // positions passed must never go back; once no c_ is left, at_ stays at the end and no later
    // search runs.
    if (at_ < pos) {
        at_ = text_.indexOf(c_, pos);
        if (at_ < 0)
            at_ = text_.size();
    }
    return at_;
}

bool LineCursor::next(QStringView* line) {
    if (pos_ >= text_.size())
        return false;
    const qsizetype lf = lf_.from(pos_);
    const qsizetype cr = cr_.from(pos_);
    const qsizetype end = std::min(lf, cr);
    *line = text_.mid(pos_, end - pos_);
    // A CR followed directly by LF ends one line, and so does a lone CR or LF. After the last line
    // pos_ is at or past the end, so a text ending in a break yields no empty final line:
    // "a\r\nb\n" gives "a" and "b".
    pos_ = end + (cr == end && lf == end + 1 ? 2 : 1);
    return true;
}

bool is_blank(QStringView line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace pelmora
