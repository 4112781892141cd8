#pragma once

#include "corpus/cancel.h"
#include "corpus/line_table.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pelmora {

/**
 * A piece of a transcript as its source format gives it: a cue, a segment, an utterance, an
 * annotation, an interval or a paragraph. Texts and names are raw; the shared step cleans them.
 */
struct Unit {
    QString text;
    std::optional<QString> speaker;
    std::int64_t start = kNoTime;
    std::int64_t end = kNoTime;
    int tier = -1;      // index into SourceUnits::tiers, for formats with tiers
    bool clean = false; // the text is as cleaning leaves it already (caption lines often are)
};

/** A tier of an ELAN or Praat file; only speech tiers (candidates) give units. */
struct Tier {
    QString name;
    bool candidate = false;
};

struct SourceUnits {
    std::vector<Unit> units;
    std::vector<Tier> tiers;
    QString storage; // the text that units made with QString::fromRawData point into
};

/** Why a reader refused a file; line 0 when no line can be named. */
struct ImportError {
    QString reason;
    int line = 0;
};

/**
 * Puts units in time order: by start, then by end when `by_end`, then by tier, ties keeping
 * source order.
 */
void sort_by_time(std::vector<Unit>* units, bool by_end);

/** Runs of white space become one blank; leading and trailing white space goes. */
QString collapse_white_space(QStringView text);

/** What clean_into does besides collapsing white space. */
enum CleanFlag { RoundBrackets = 1, SkipMarkup = 2 };

/**
 * Writes `text` to `dest` with white space collapsed and trimmed; with RoundBrackets square
 * brackets turn round, with SkipMarkup every "<...>" goes (a '<' without a later '>' stays).
 * Returns the length written, never more than the text's: `dest` may be the text's own start.
 * *brackets, when given, is set if a square bracket was written.
 */
qsizetype clean_into(QStringView text, QChar* dest, int flags, bool* brackets = nullptr);

/** collapse_white_space, then square brackets turned round: '[' to '(' and ']' to ')'. */
QString clean_text(QStringView text);

/**
 * A speaker name as a line's code: cleaned as text, except that a name written in brackets
 * ("[SPEAKER_01]") loses them. nullopt when nothing is left.
 */
std::optional<QString> clean_speaker(QStringView name);

/** clean_speaker, each name cleaned once: a transcript has few speakers and many turns. */
class SpeakerNames {
public:
    /** The cleaned name; the reference holds until the next call. */
    const std::optional<QString>& clean(const std::optional<QString>& raw);

private:
    QHash<QString, std::optional<QString>> cleaned_;
    std::optional<QString> none_;
};

/**
 * The units as the lines of a document, as if its bracket text were loaded: units left empty by
 * cleaning are dropped, a line opens with "[NAME] " when its speaker differs from the last
 * speaker given in the document (whose turn a line without a speaker carries on), and each line
 * keeps its unit's times. Returns nullptr only when `cancel` is set meanwhile.
 */
std::shared_ptr<const Document> units_to_document(const QString& name, const std::vector<Unit>& units,
                                                  const CancelFlag* cancel = nullptr);

/** The bytes as text: one leading UTF-8 byte-order mark skipped, invalid bytes as U+FFFD. */
QString decode_source_utf8(const QByteArray& bytes);

/**
 * A decimal number (optional sign, digits with an optional fraction, optional exponent) times
 * `scale`, rounded half away from zero, computed on the digits so that what the file says is what
 * counts. nullopt for anything else and for magnitudes beyond any recording.
 */
std::optional<std::int64_t> decimal_to_ms(QStringView number, int scale);

/** A number as JSON holds it, times `scale`, rounded as decimal_to_ms does. */
std::optional<std::int64_t> json_number_to_ms(double value, int scale);

/** A name as captions and documents write it before ": ": 1 to 40 characters without ':', not only digits. */
bool is_speaker_name(QStringView name);

/**
 * Splits "NAME: text": NAME 1 to 40 characters without ':', not only digits, then ": ". Gives
 * the position of the text after ": ", or -1 when the line does not start that way.
 */
qsizetype name_prefix_end(QStringView line);

/** The text without every span from `open` to the next `close` (an `open` without a later `close` stays). */
QString remove_spans(QStringView text, QChar open, QChar close);

/** Decodes &amp; &lt; &gt; &nbsp; (to a blank), &lrm; and &rlm; (to nothing). */
QString decode_caption_entities(QStringView text);

/**
 * Where a character next stands in a text, for positions asked in rising order: the text is
 * searched once however many positions are asked.
 */
class NextChar {
public:
    NextChar(QStringView text, QChar c) : text_(text), c_(c) {}
    /** The first position at or after `pos` holding the character, or the text's size. */
    qsizetype from(qsizetype pos);

private:
    QStringView text_;
    QChar c_;
    qsizetype at_ = -1;
};

/**
 * The lines of a text one at a time, split as split_file_lines splits them (at CR LF, CR and
 * LF), without a list of them all: for large files of many short lines.
 */
class LineCursor {
public:
    explicit LineCursor(QStringView text) : text_(text), lf_(text, QLatin1Char('\n')), cr_(text, QLatin1Char('\r')) {}
    /** The next line; false at the end. */
    bool next(QStringView* line);

private:
    QStringView text_;
    qsizetype pos_ = 0;
    NextChar lf_, cr_;
};

/** A line that is empty or holds only white space. */
bool is_blank(QStringView line);

} // namespace pelmora
