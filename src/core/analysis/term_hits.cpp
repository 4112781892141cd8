#include "analysis/term_hits.h"

#include "analysis/parallel.h"
#include "concordance/engine.h"
#include "concordance/line_filter.h"

#include <QRegularExpression>

namespace pelmora {

namespace {

constexpr QRegularExpression::PatternOptions kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Returns the line on which the pattern engine gave up, or -1.
int scan_document(const TokenLayer& layer, int d, const QRegularExpression& re, const LineFilter& filter,
                  const ResolvedScope& scope, const CancelFlag* cancel, std::vector<TermHit>* out) {
    const Document& doc = layer.table()->document(d);
    const DocumentTokens& dt = layer.document(d);
    const std::vector<Tag>& tags = dt.tags();
    const std::vector<Note>& notes = dt.notes();
    for (int i = 0; i < doc.line_count(); ++i) {
        if ((i & 255) == 0 && cancelled(cancel))
            return -1;
        const QStringRef line = doc.line(i);
        if (!filter.may_match(line))
            continue;
        int tag = dt.line_first_tag(i);
        const int tag_end = dt.line_first_tag(i + 1);
        int note = dt.line_first_note(i);
        const int note_end = dt.line_first_note(i + 1);
        QRegularExpressionMatchIterator it = re.globalMatch(line);
        int start = -1, end = -1;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            start = m.capturedStart();
            end = m.capturedEnd();
            // Matches come left to right: skip the tags that end before this one can touch them.
            while (tag < tag_end && tags[static_cast<std::size_t>(tag)].end <= start)
                ++tag;
            if (tag < tag_end && tags[static_cast<std::size_t>(tag)].start < end)
                continue; // inside or across a tag: not speech
            while (note < note_end && notes[static_cast<std::size_t>(note)].end <= start)
                ++note;
            if (note < note_end && notes[static_cast<std::size_t>(note)].start < end)
                continue; // inside or across a note: not speech either
            const SpeakerId speaker = dt.speaker_at(i, start);
            if (!scope.has_speaker(speaker))
                continue;
            out->push_back({d, i, start, end, speaker, dt.position_at(i, start, doc)});
        }
        // As in the concordance: an invalid iterator is a limit of the pattern engine, unless it
        // follows an empty match at the end of the line.
        if (!it.isValid() && !(start == end && end == line.size()))
            return i;
    }
    return -1;
}

} // namespace

TermHits find_term_hits(const TokenLayer& layer, const QString& pattern, const ResolvedScope& scope,
                        const CancelFlag* cancel) {
    TermHits result;
    const QRegularExpression probe(pattern, kOptions);
    if (!probe.isValid()) {
        result.error = QStringLiteral("The search term is not a valid pattern: ") + probe.errorString();
        return result;
    }
    std::vector<int> docs;
    for (int d = 0; d < layer.document_count(); ++d)
        if (scope.has_document(d))
            docs.push_back(d);
    const int parts = threads_for_work(static_cast<std::int64_t>(docs.size()), 1);
    // Documents go round-robin to the threads; each keeps its hits per document, merged in order.
    std::vector<std::vector<TermHit>> per_doc(docs.size());
    std::vector<int> gave_up(docs.size(), -1);
    const LineFilter filter(pattern);
    run_parts(parts, [&](int p) {
        QRegularExpression re(pattern, kOptions);
        re.optimize();
        for (std::size_t k = static_cast<std::size_t>(p); k < docs.size(); k += static_cast<std::size_t>(parts))
            gave_up[k] = scan_document(layer, docs[k], re, filter, scope, cancel, &per_doc[k]);
    });
    if (cancelled(cancel)) {
        result.cancelled = true;
        return result;
    }
    for (std::size_t k = 0; k < docs.size(); ++k)
        if (gave_up[k] >= 0) {
            result.error = search_gave_up_message(layer.table()->document(docs[k]).name(), gave_up[k]);
            return result;
        }
    std::size_t total = 0;
    for (const auto& h : per_doc)
        total += h.size();
    result.hits.reserve(total);
    for (const auto& h : per_doc)
        result.hits.insert(result.hits.end(), h.begin(), h.end());
    return result;
}

} // namespace pelmora
