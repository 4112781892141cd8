#pragma once

#include <QString>
#include <QStringView>

namespace pelmora {

/** A word character: a Unicode letter, a Unicode number, or the underscore. */
bool is_word_char(char32_t cp);

/** is_word_char() for the ASCII code points, looked up without a call: kAsciiWordChars.table[c]. */
struct AsciiWordChars {
    bool table[128];
    constexpr AsciiWordChars() : table() {
        for (int c = 0; c < 128; ++c)
            table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
};
inline constexpr AsciiWordChars kAsciiWordChars;

/**
 * Unicode lower-casing, independent of locale, with the final form of sigma at the end of a word
 * (Unicode's Final_Sigma context, by the Cased and Case_Ignorable properties). Cheap on short
 * texts; ASCII takes a path of its own.
 */
QString lower_case(QStringView text);
/** As above; a text that lower-casing leaves as it is comes back shared, without a copy. */
QString lower_case(const QString& text);

/** Orders two texts code point by code point (UTF-16 order differs above the surrogates). */
bool code_point_less(const QString& a, const QString& b);

} // namespace pelmora
