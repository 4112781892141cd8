/*
 * Gathers one document's File View figures in a single pass over its lines: line and word counts,
 * the lines joined into one text, and its speaker codes, each once.
 */
#include "wordlist/file_view.h"

namespace pelmora {

FileViewFigures file_view_figures(const LineTable& table, const QString& name, const CancelFlag* cancel) {
    FileViewFigures f;
    const int d = table.find_document(name);
    if (d < 0)
        return f;
    const Document& doc = table.document(d);
    f.lines = doc.line_count();
    std::vector<char> seen(doc.codes().size(), 0);
    int chars = 0;
    // Each line's length plus one for its LF, an upper bound since the first line has none, so the
    // text never regrows.
    for (int i = 0; i < doc.line_count(); ++i)
        chars += doc.line_length(i) + 1;
    f.text.reserve(chars);
    for (int i = 0; i < doc.line_count(); ++i) {
        // A cancelled run returns fresh figures with only the flag set, so no partial counts get
        // out.
        if (cancelled(cancel)) {
            FileViewFigures none;
            none.cancelled = true;
            return none;
        }
        const QStringRef line = doc.line(i);
        bool in_word = false;
        for (const QChar c : line) {
            // A word starts at each non-space after a space or the line start: "  a bc d" counts
            // 3.
            const bool space = c.isSpace();
            if (!space && !in_word)
                ++f.words;
            in_word = !space;
        }
        if (i > 0)
            f.text += QLatin1Char('\n');
        f.text += line;
        for (const CodeId* c = doc.speakers_begin(i); c != doc.speakers_end(i); ++c)
            if (*c != kNullSpeaker && !seen[static_cast<std::size_t>(*c)]) {
                seen[static_cast<std::size_t>(*c)] = 1;
                f.speakers.append(doc.code(*c));
            }
    }
    return f;
}

} // namespace pelmora
