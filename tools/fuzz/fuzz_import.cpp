// libFuzzer target: every transcript reader on arbitrary bytes, the first byte choosing the format.
// A reader must never crash, hang or allocate without bound, must give a reason whenever it
// refuses, and what it accepts must become lines that are trimmed, without square brackets but a
// leading "[NAME] ", and as many times as lines. Cleaning is also checked against a plain reading
// of its rules, since it copies several characters at a time where it can.

#include "corpus/ingestion.h"
#include "import/import.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelmora;

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz_import: %s\n", what);
    std::abort();
}

// White space collapsed and trimmed, brackets turned round, one character at a time.
QString plain_clean(const QString& text) {
    QString out;
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c == QLatin1Char('[') ? QLatin1Char('(') : c == QLatin1Char(']') ? QLatin1Char(')') : c;
    }
    return out;
}

constexpr SourceFormat kFormats[] = {SourceFormat::WebVtt, SourceFormat::Srt,      SourceFormat::WhisperJson,
                                     SourceFormat::Chat,   SourceFormat::Elan,     SourceFormat::TextGrid,
                                     SourceFormat::Docx};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 20)
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size) - 1);
    const SourceFormat format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];

    const QString text = decode_utf8(bytes);
    if (clean_text(text) != plain_clean(text))
        fault("cleaning differs from its rules");

    ImportError error;
    const auto doc = import_transcript(format, bytes, QStringLiteral("doc"), std::nullopt, &error);
    if (!doc) {
        if (error.reason.isEmpty())
            fault("refused without a reason");
        return 0;
    }
    for (int i = 0; i < doc->line_count(); ++i) {
        const QStringRef line = doc->line(i);
        if (line.isEmpty() || line.trimmed().size() != line.size())
            fault("a line is empty or not trimmed");
        const int close = line.startsWith(QLatin1Char('[')) ? line.indexOf(QLatin1Char(']')) : -1;
        if (line.mid(close + 1).contains(QLatin1Char('[')) || line.mid(close + 1).contains(QLatin1Char(']')))
            fault("a bracket in the text");
    }
    if (doc->has_times() && doc->times().starts.size() != static_cast<std::size_t>(doc->line_count()))
        fault("times do not match the lines");
    QStringList tiers;
    if (!candidate_tiers(format, bytes, &tiers, &error))
        fault("tiers refused what the reader accepted");
    return 0;
}
