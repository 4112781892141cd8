#include "corpus/file_names.h"

#include "corpus/ingestion.h"

#include <QCoreApplication>
#include <QTextCodec>

namespace pelmora {

namespace {

constexpr ushort kEscape = 0xDC00;

bool is_escape(ushort c) {
    return c >= kEscape + 0x80 && c <= kEscape + 0xFF;
}

// Length of the valid UTF-8 sequence at s[i], 0 when the bytes there start no valid sequence,
// or -1 when they are a valid start cut off by the end of the input.
int sequence_length(const unsigned char* s, qsizetype i, qsizetype n) {
    const unsigned char b = s[i];
    if (b < 0x80)
        return 1;
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    for (int k = 1; k <= need; ++k) {
        if (i + k >= n)
            return -1;
        if (s[i + k] < lo || s[i + k] > hi)
            return 0;
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}

// Decodes bytes with escapes. With `tail` set, a valid start cut off at the end is not decoded;
// *tail gets its length so that the caller can keep it for the next piece.
QString decode(const char* data, qsizetype n, qsizetype* tail) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    QString out;
    out.reserve(static_cast<int>(n));
    qsizetype i = 0, run = 0; // valid bytes from `run` to `i` are decoded in one go
    auto flush = [&] { out += QString::fromUtf8(data + run, static_cast<int>(i - run)); };
    if (tail)
        *tail = 0;
    while (i < n) {
        const int len = sequence_length(s, i, n);
        if (len > 0) {
            i += len;
            continue;
        }
        flush();
        if (len < 0 && tail) {
            *tail = n - i;
            return out;
        }
        // Only this byte is kept aside; the next one may start a valid sequence.
        out += QChar(static_cast<ushort>(kEscape + s[i]));
        run = ++i;
    }
    flush();
    return out;
}

// Encodes text, turning escapes back into their bytes. With `pending` set, a high surrogate at
// the end is left for the next piece.
QByteArray encode(const QChar* d, qsizetype n, ushort* pending, int* invalid) {
    QByteArray out;
    out.reserve(static_cast<int>(n * 3));
    qsizetype i = 0, run = 0; // characters from `run` to `i` are plain text
    auto flush = [&] { out += QStringView(d + run, i - run).toUtf8(); };
    if (pending)
        *pending = 0;
    while (i < n) {
        const ushort c = d[i].unicode();
        if (!QChar::isSurrogate(c)) {
            ++i;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            i += 2;
            continue;
        }
        flush();
        if (is_escape(c)) {
            out += static_cast<char>(c - kEscape);
        } else if (QChar::isHighSurrogate(c) && i + 1 == n && pending) {
            *pending = c;
            return out;
        } else {
            out += "\xEF\xBF\xBD";
            if (invalid)
                ++*invalid;
        }
        run = ++i;
    }
    flush();
    return out;
}

class ExactFileNameCodec : public QTextCodec {
public:
    QByteArray name() const override { return QByteArrayLiteral("UTF-8 (bytes kept)"); }
    // No IANA number fits; Qt leaves negative numbers to private codecs.
    int mibEnum() const override { return -106; }

protected:
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override {
        if (!state)
            return decode(in, length, nullptr);
        QByteArray bytes;
        for (int k = 0; k < state->remainingChars; ++k)
            bytes += static_cast<char>(state->state_data[k]);
        bytes.append(in, length);
        qsizetype tail = 0;
        const QString out = decode(bytes.constData(), bytes.size(), &tail);
        state->remainingChars = static_cast<int>(tail);
        for (qsizetype k = 0; k < tail; ++k)
            state->state_data[k] = static_cast<unsigned char>(bytes.at(static_cast<int>(bytes.size() - tail + k)));
        return out;
    }

    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override {
        if (!state)
            return encode(in, length, nullptr, nullptr);
        QString text;
        if (state->remainingChars)
            text += QChar(static_cast<ushort>(state->state_data[0]));
        text.append(in, length);
        ushort pending = 0;
        const QByteArray out = encode(text.constData(), text.size(), &pending, &state->invalidChars);
        state->remainingChars = pending ? 1 : 0;
        state->state_data[0] = pending;
        return out;
    }
};

} // namespace

QString file_name_from_bytes(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size(), nullptr);
}

QByteArray file_name_bytes(const QString& name) {
    return encode(name.constData(), name.size(), nullptr, nullptr);
}

QString shown_file_name(const QString& name) {
    for (const QChar c : name)
        if (QChar::isSurrogate(c.unicode()))
            return decode_utf8(file_name_bytes(name));
    return name;
}

void use_exact_file_names() {
    QTextCodec* locale = QTextCodec::codecForLocale();
    if (locale && locale->mibEnum() == 106)
        QTextCodec::setCodecForLocale(new ExactFileNameCodec); // Qt owns codecs once made
}

} // namespace pelmora

namespace {
void install_exact_file_names() {
    pelmora::use_exact_file_names();
}
} // namespace

// Runs in QCoreApplication's constructor, before main() can decode an argument or list a folder.
Q_COREAPP_STARTUP_FUNCTION(install_exact_file_names)
