/*
 * Reads a transcript into units: a line starting with '*' and holding a colon opens an utterance,
 * its speaker between the star and the colon. Lines starting with a tab continue the line above,
 * and any other line closes the open utterance and is skipped. Time bullets are taken from each
 * utterance as it closes.
 */
#include "import/readers.h"

#include "corpus/ingestion.h"

#include <algorithm>

namespace pelmora {

namespace {

constexpr QChar kBullet(0x15);

bool all_digits(QStringView s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Takes the first "START_END" time bullet as the unit's times and blanks out every bullet.
void take_bullets(Unit* unit) {
    const QString& text = unit->text;
    if (!text.contains(kBullet))
        return;
    QString out;
    out.reserve(text.size());
    bool timed = false;
    qsizetype from = 0;
    // Bullets pair up left to right and each pair with its contents becomes one space, so a,
    // bullet, 10_20, bullet, b reads "a b"; a last unpaired bullet stays.
    while (true) {
        const qsizetype open = text.indexOf(kBullet, static_cast<int>(from));
        const qsizetype close = open < 0 ? -1 : text.indexOf(kBullet, static_cast<int>(open + 1));
        if (close < 0)
            break;
        const QStringView inside = QStringView(text).mid(open + 1, close - open - 1);
        const qsizetype underscore = inside.indexOf(QLatin1Char('_'));
        // Only the first pair with digits on both sides of an underscore sets the times, unless
        // decimal_to_ms rejects them.
        if (!timed && underscore > 0 && all_digits(inside.left(underscore)) && all_digits(inside.mid(underscore + 1))) {
            const auto start = decimal_to_ms(inside.left(underscore), 1);
            const auto end = decimal_to_ms(inside.mid(underscore + 1), 1);
            if (start && end) {
                unit->start = *start;
                unit->end = *end;
                timed = true;
            }
        }
        out += QStringView(text).mid(from, open - from);
        out += QLatin1Char(' ');
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    unit->text = std::move(out);
}

} // namespace

bool read_chat(const QByteArray& bytes, SourceUnits* out, ImportError*) {
    const QString text = decode_source_utf8(bytes);
    Unit utterance;
    bool open = false;
    auto finish = [&] {
        if (!open)
            return;
        take_bullets(&utterance);
        out->units.push_back(std::move(utterance));
        utterance = Unit();
        open = false;
    };
    for (const QStringView line : split_file_lines(text)) {
        if (line.startsWith(QLatin1Char('\t'))) {
            // A continuation line belongs to the line above: text for an utterance, else skipped.
            if (open) {
                utterance.text += QLatin1Char('\n');
                utterance.text += line;
            }
            continue;
        }
        finish();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // "*:" also opens an utterance, with an empty speaker; the text keeps any blank after the
        // colon.
        if (line.startsWith(QLatin1Char('*')) && colon > 0) {
            open = true;
            utterance.speaker = line.mid(1, colon - 1).toString();
            utterance.text = line.mid(colon + 1).toString();
        }
    }
    // The last utterance has no following line to close it; reading always succeeds.
    finish();
    return true;
}

} // namespace pelmora
