/*
 * Reads Praat TextGrid text files, long or short, by reducing them to a stream of values and
 * taking those values in the fixed order the format writes them. Values scans the decoded text and
 * counts lines for errors. Reader takes one value at a time of an expected kind, with a one-value
 * lookahead for the optional flag. read_textgrid walks the header, the tiers and their items, and
 * keeps units from interval tiers only.
 */
#include "import/readers.h"

namespace pelmora {

namespace {

// Praat's text files, long or short, are a run of values: numbers, "texts" and <flags>. Labels
// ("xmin =", "item [1]:", "intervals: size =") only help the reader and are stepped over.
class Values {
public:
    enum Kind { End, Text, Number, Flag };
    struct Value {
        Kind kind = End;
        QString text;
        int line = 0;
    };

    explicit Values(QStringView text) : s_(text) {}

    bool next(Value* v, ImportError* error);

private:
    // Counts a line at each LF, and at a CR only when no LF follows it, so CRLF counts once.
    void line_break(qsizetype i) {
        if (s_[i] == QLatin1Char('\n') ||
            (s_[i] == QLatin1Char('\r') && !(i + 1 < s_.size() && s_[i + 1] == QLatin1Char('\n'))))
            ++line_;
    }
    bool is_digit(qsizetype i) const { return i < s_.size() && s_[i] >= QLatin1Char('0') && s_[i] <= QLatin1Char('9'); }

    QStringView s_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

bool Values::next(Value* v, ImportError* error) {
    const qsizetype n = s_.size();
    while (pos_ < n) {
        const QChar c = s_[pos_];
        v->line = line_;
        if (c.isSpace()) {
            line_break(pos_++);
        } else if (c == QLatin1Char('!')) {
            // A '!' starts a comment that runs to the end of its line.
            while (pos_ < n && s_[pos_] != QLatin1Char('\n') && s_[pos_] != QLatin1Char('\r'))
                ++pos_;
        } else if (c == QLatin1Char('"')) {
            // In a text, "" stands for one ".
            v->kind = Text;
            v->text.clear();
            ++pos_;
            while (true) {
                const qsizetype quote = s_.indexOf(QLatin1Char('"'), pos_);
                if (quote < 0) {
                    *error = {QStringLiteral("a text is not closed"), v->line};
                    return false;
                }
                // Line breaks inside a text still count, so later values report their own lines.
                for (qsizetype i = pos_; i < quote; ++i)
                    line_break(i);
                v->text += s_.mid(pos_, quote - pos_);
                pos_ = quote + 1;
                if (pos_ < n && s_[pos_] == QLatin1Char('"')) {
                    v->text += QLatin1Char('"');
                    ++pos_;
                    continue;
                }
                return true;
            }
        } else if (c == QLatin1Char('<') || c == QLatin1Char('[')) {
            // Both kinds must close on their own line; a [..] index, as in "item [1]:", is then
            // dropped, and only a <..> flag is returned.
            const QChar close = c == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char(']');
            qsizetype end = pos_ + 1;
            while (end < n && s_[end] != close && s_[end] != QLatin1Char('\n') && s_[end] != QLatin1Char('\r'))
                ++end;
            if (end == n || s_[end] != close) {
                *error = {QStringLiteral("a %1 is not closed on its line").arg(c), v->line};
                return false;
            }
            const QStringView inside = s_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            if (c == QLatin1Char('<')) {
                v->kind = Flag;
                v->text = inside.toString();
                return true;
            }
        } else if (is_digit(pos_) ||
                   ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) &&
                    (is_digit(pos_ + 1) || (s_.mid(pos_ + 1, 1) == QLatin1String(".") && is_digit(pos_ + 2))))) {
            // A number starts with a digit, with a sign or dot before a digit, or with a sign, a
            // dot and a digit, as in "-.5"; the rest takes digits, dots, signs and exponent
            // letters loosely and leaves the real check to decimal_to_ms or toLongLong.
            qsizetype end = pos_ + 1;
            while (end < n &&
                   (is_digit(end) || s_[end] == QLatin1Char('.') || s_[end] == QLatin1Char('e') ||
                    s_[end] == QLatin1Char('E') || s_[end] == QLatin1Char('-') || s_[end] == QLatin1Char('+')))
                ++end;
            v->kind = Number;
            v->text = s_.mid(pos_, end - pos_).toString();
            pos_ = end;
            return true;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (pos_ < n && (s_[pos_].isLetterOrNumber() || s_[pos_] == QLatin1Char('_')))
                ++pos_;
        } else {
            ++pos_;
        }
    }
    v->kind = End;
    v->line = line_;
    return true;
}

class Reader {
public:
    Reader(QStringView text, ImportError* error) : values_(text), error_(error) {}

    bool text(QString* out) {
        if (!take(Values::Text, QStringLiteral("a text in quotes")))
            return false;
        *out = v_.text;
        return true;
    }
    bool time(std::int64_t* ms) {
        if (!take(Values::Number, QStringLiteral("a time")))
            return false;
        // TextGrid times are in seconds; the scale of 1000 gives milliseconds, so "1.5" becomes
        // 1500.
        const std::optional<std::int64_t> t = decimal_to_ms(v_.text, 1000);
        if (!t)
            return fail(QStringLiteral("%1 is not a valid time").arg(v_.text));
        *ms = *t;
        return true;
    }
    bool count(qint64* out) {
        if (!take(Values::Number, QStringLiteral("a count")))
            return false;
        bool ok = false;
        *out = v_.text.toLongLong(&ok);
        // Counts must be whole and not negative: "-1" and "2.0" both fail.
        if (!ok || *out < 0)
            return fail(QStringLiteral("%1 is not a valid count").arg(v_.text));
        return true;
    }
    // Reads the next value only if it is a flag.
    bool flag(std::optional<QString>* out) {
        Values::Value peek;
        // A value that is not a flag stays pending and the next take returns it, so the flag is
        // optional and no value is lost.
        if (!peeked_) {
            if (!values_.next(&peek, error_))
                return false;
            pending_ = peek;
            peeked_ = true;
        }
        if (pending_.kind == Values::Flag) {
            *out = pending_.text;
            peeked_ = false;
        }
        return true;
    }
    bool fail(const QString& reason) {
        *error_ = {reason, v_.line};
        return false;
    }

private:
    bool take(Values::Kind kind, const QString& what) {
        if (peeked_) {
            v_ = pending_;
            peeked_ = false;
        } else if (!values_.next(&v_, error_)) {
            return false;
        }
        if (v_.kind == kind)
            return true;
        return fail(v_.kind == Values::End ? QStringLiteral("it ends where %1 was expected").arg(what)
                                           : QStringLiteral("%1 was expected").arg(what));
    }

    Values values_;
    ImportError* error_;
    Values::Value v_;
    Values::Value pending_;
    bool peeked_ = false;
};

// Praat writes UTF-16 with a byte-order mark when a text is not ASCII.
QString decode_textgrid(const QByteArray& bytes) {
    // Without a UTF-16 byte-order mark the bytes are read as UTF-8. With one, the mark's two bytes
    // are skipped and each following pair forms one UTF-16 unit, high byte first for FE FF and low
    // byte first for FF FE; a lone trailing byte becomes a replacement character.
    const bool big = bytes.startsWith("\xFE\xFF");
    if (!big && !bytes.startsWith("\xFF\xFE"))
        return decode_source_utf8(bytes);
    const int units = (bytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2;
    for (int k = 0; k < units; ++k)
        text[k] = QChar(big ? (b[2 * k] << 8 | b[2 * k + 1]) : (b[2 * k + 1] << 8 | b[2 * k]));
    if (bytes.size() % 2 != 0)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

} // namespace

bool read_textgrid(const QByteArray& bytes, SourceUnits* out, ImportError* error) {
    const QString source = decode_textgrid(bytes);
    Reader r(source, error);
    QString file_type, object_class;
    std::int64_t xmin, xmax;
    // The header is the file type text, which must start with ooTextFile, and then the object
    // class, which must be TextGrid.
    if (!r.text(&file_type) || !file_type.startsWith(QLatin1String("ooTextFile")))
        return r.fail(QStringLiteral("it is not a Praat text file"));
    if (!r.text(&object_class))
        return false;
    if (object_class != QLatin1String("TextGrid"))
        return r.fail(QStringLiteral("it is not a TextGrid (its object class is %1)").arg(object_class));
    std::optional<QString> tiers_flag;
    // The grid's xmin and xmax are read only to step over them; each tier's own pair later
    // overwrites these variables.
    if (!r.time(&xmin) || !r.time(&xmax) || !r.flag(&tiers_flag))
        return false;
    // <absent> means the grid has no tiers, which is an empty but valid result; when no flag is
    // there, the count is read at once, as after <exists>.
    if (tiers_flag == QLatin1String("absent"))
        return true;
    if (tiers_flag && tiers_flag != QLatin1String("exists"))
        return r.fail(QStringLiteral("<%1> is not <exists> or <absent>").arg(*tiers_flag));
    qint64 tier_count;
    if (!r.count(&tier_count))
        return false;
    // A tier count far beyond the file's content allocates nothing; the loop fails with "it ends
    // where …" once the values run out.
    for (qint64 t = 0; t < tier_count; ++t) {
        QString tier_class, name;
        qint64 items;
        if (!r.text(&tier_class) || !r.text(&name) || !r.time(&xmin) || !r.time(&xmax) || !r.count(&items))
            return false;
        const bool intervals = tier_class == QLatin1String("IntervalTier");
        if (!intervals && tier_class != QLatin1String("TextTier"))
            return r.fail(QStringLiteral("the tier %1 has the unknown class %2").arg(name, tier_class));
        out->tiers.push_back({name, intervals});
        const int tier = static_cast<int>(out->tiers.size()) - 1;
        for (qint64 k = 0; k < items; ++k) {
            Unit unit;
            QString mark;
            // An interval is a start, an end and a text; a point of a TextTier is a time and a
            // mark, read only to step over it.
            if (!r.time(&unit.start) || (intervals && !r.time(&unit.end)) || !r.text(intervals ? &unit.text : &mark))
                return false;
            if (!intervals)
                continue;
            unit.speaker = name;
            unit.tier = tier;
            out->units.push_back(std::move(unit));
        }
    }
    // Units are sorted by start and then by tier, with ties keeping file order, so the tiers
    // interleave in time.
    sort_by_time(&out->units, false);
    return true;
}

} // namespace pelmora
