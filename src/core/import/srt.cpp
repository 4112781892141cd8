/*
 * Reads SubRip captions in two passes. The first splits the file into blocks at blank lines, finds
 * each block's timing line and cleans its payload lines. The second decides across all cues
 * whether leading "NAME: " prefixes are speaker names, then moves them out of the text.
 */
#include "import/captions.h"
#include "import/readers.h"

#include "corpus/ingestion.h"

namespace pelmora {

bool read_srt(const QByteArray& bytes, SourceUnits* out, ImportError* error) {
    const QString text = decode_source_utf8(bytes);
    const std::vector<QStringView> lines = split_file_lines(text);
    const std::size_t n = lines.size();
    std::vector<Unit> cues;
    std::vector<std::vector<QString>> payloads;
    std::vector<char> name_first;
    std::size_t i = 0;
    while (i < n) {
        if (is_blank(lines[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && !is_blank(lines[end]))
            ++end;
        Unit cue;
        std::size_t timing = i;
        // The timing is the block's first line, or its second after a cue number; otherwise the
        // error gives the block's first line, counted from 1.
        if (!parse_cue_timing(lines[i], true, &cue.start, &cue.end)) {
            timing = i + 1;
            if (timing >= end || !parse_cue_timing(lines[timing], true, &cue.start, &cue.end)) {
                *error = {QStringLiteral("the block has no timing line"), static_cast<int>(i + 1)};
                return false;
            }
        }
        std::vector<QString> payload;
        for (std::size_t p = timing + 1; p < end; ++p) {
            QString line(static_cast<int>(lines[p].size()), Qt::Uninitialized);
            line.truncate(static_cast<int>(caption_line(lines[p], true, line.data())));
            payload.push_back(std::move(line));
        }
        name_first.push_back(!payload.empty() && name_prefix_end(payload.front()) >= 0);
        cues.push_back(std::move(cue));
        payloads.push_back(std::move(payload));
        i = end;
    }

    const bool names = speaker_names_in_use(name_first);
    for (std::size_t c = 0; c < cues.size(); ++c) {
        std::vector<QString>& payload = payloads[c];
        // Example: "Anna: hello" has its prefix end at 6, so the speaker is "Anna" (the cut minus
        // the colon and blank) and the text is "hello".
        if (names && name_first[c]) {
            const qsizetype cut = name_prefix_end(payload.front());
            cues[c].speaker = payload.front().left(static_cast<int>(cut) - 2);
            payload.front().remove(0, static_cast<int>(cut));
        }
        // Payload lines are joined with line breaks; a block with only a timing line gives an
        // empty text.
        cues[c].text = payload.empty() ? QString() : payload.front();
        for (std::size_t p = 1; p < payload.size(); ++p)
            cues[c].text += QLatin1Char('\n') + payload[p];
        out->units.push_back(std::move(cues[c]));
    }
    return true;
}

} // namespace pelmora
