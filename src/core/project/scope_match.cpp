/*
 * Turns a stored scope label, "Text File(s) Searched: <b>" + scope + "</b>", back into the panel
 * list and row it names. match_scope strips that frame and tries the printed-list forms through
 * match_printed, then the single-name forms through match_bare: first on the text between blanks,
 * then on the text as it stands. The stored file and speaker selections settle which row a name
 * means when it could mean several.
 */
#include "project/scope_match.h"

#include "corpus/merge_label.h"

namespace pelmora {

namespace {

const QString kPrefix = QStringLiteral("Text File(s) Searched: <b>");
const QString kSuffix = QStringLiteral("</b>");

std::optional<QStringList> list_of(const Selection& s) {
    if (s && std::holds_alternative<QStringList>(*s))
        return std::get<QStringList>(*s);
    return std::nullopt;
}

std::optional<QString> text_of(const Selection& s) {
    if (s && std::holds_alternative<QString>(*s))
        return std::get<QString>(*s);
    return std::nullopt;
}

// A negative row from indexOf or merge_with_names becomes the empty match, code 0.
ScopeMatch found(int code, ScopeList list, int row) {
    return row < 0 ? ScopeMatch{} : ScopeMatch{code, list, row};
}

// The first merge whose label reads back as exactly these names.
int merge_with_names(const QStringList& merges, const QStringList& names) {
    for (int i = 0; i < merges.size(); ++i)
        if (names_in_merge_label(merges[i]) == names)
            return i;
    return -1;
}

// A payload shown as a printed list: a merge of documents or speakers, or one selected document.
std::optional<ScopeMatch> match_printed(const QString& payload, const Selection& files, const Selection& speakers,
                                        const PanelLists& lists) {
    // When the stored file list prints as the payload, a merge of exactly those documents wins,
    // then a lone document; anything else is a definite empty match, which match_scope returns
    // without trying bare names.
    if (const auto f = list_of(files); f && printed_list(*f) == payload) {
        const int merge = merge_with_names(lists.merged_documents, *f);
        if (merge >= 0)
            return ScopeMatch{4, ScopeList::MergedDocuments, merge};
        if (f->size() == 1)
            return found(2, ScopeList::Documents, lists.documents.indexOf(f->first()));
        return ScopeMatch{};
    }
    if (const auto s = list_of(speakers); s && printed_list(*s) == payload)
        return found(4, ScopeList::MergedSpeakers, merge_with_names(lists.merged_speakers, *s));
    // An older selection may be stored; the label alone still names one document.
    for (int i = 0; i < lists.documents.size(); ++i)
        if (printed_list({lists.documents[i]}) == payload)
            return ScopeMatch{2, ScopeList::Documents, i};
    // Merges are matched by the printed form of the names their labels hold.
    for (int i = 0; i < lists.merged_documents.size(); ++i)
        if (printed_list(names_in_merge_label(lists.merged_documents[i])) == payload)
            return ScopeMatch{4, ScopeList::MergedDocuments, i};
    for (int i = 0; i < lists.merged_speakers.size(); ++i)
        if (printed_list(names_in_merge_label(lists.merged_speakers[i])) == payload)
            return ScopeMatch{4, ScopeList::MergedSpeakers, i};
    // nullopt, unlike an empty match, lets match_scope go on to the bare forms.
    return std::nullopt;
}

// A bare name: a document, a speaker code, or (after a concordance run from the word list) the
// text of the word list's active selection, which may be a merge label.
ScopeMatch match_bare(const QString& name, const Selection& files, const Selection& speakers, const PanelLists& lists) {
    const int document = lists.documents.indexOf(name);
    const int speaker = lists.speakers.indexOf(name);
    const bool chosen_speaker = (text_of(speakers) && *text_of(speakers) == name) ||
                                (list_of(speakers) && *list_of(speakers) == QStringList{name});
    const bool chosen_document = list_of(files) && *list_of(files) == QStringList{name};
    // A speaker beats a same-named document only when the speaker selection is that name alone and
    // the file selection is not: with a document and a speaker both "A", speakers "A" and files
    // null give the speaker; files ["A"] give the document.
    if (speaker >= 0 && (chosen_speaker && !chosen_document))
        return {3, ScopeList::Speakers, speaker};
    if (document >= 0)
        return {2, ScopeList::Documents, document};
    if (speaker >= 0)
        return {3, ScopeList::Speakers, speaker};
    if (const int merge = lists.merged_documents.indexOf(name); merge >= 0)
        return {4, ScopeList::MergedDocuments, merge};
    if (const int merge = lists.merged_speakers.indexOf(name); merge >= 0)
        return {4, ScopeList::MergedSpeakers, merge};
    return {};
}

} // namespace

ScopeMatch match_scope(const QString& label, const Selection& files, const Selection& speakers,
                       const PanelLists& lists) {
    // The size check keeps the lengths handed to mid() from going negative.
    if (!label.startsWith(kPrefix) || !label.endsWith(kSuffix) || label.size() < kPrefix.size() + kSuffix.size())
        return {};
    const QString inner = label.mid(kPrefix.size(), label.size() - kPrefix.size() - kSuffix.size());
    if (inner == QLatin1String(" All Text Files "))
        return {1, ScopeList::None, -1};
    // Searches write their scope between blanks; word lists and the selected document without.
    if (inner.size() >= 2 && inner.startsWith(QLatin1Char(' ')) && inner.endsWith(QLatin1Char(' '))) {
        const QString payload = inner.mid(1, inner.size() - 2);
        if (const auto m = match_printed(payload, files, speakers, lists))
            return *m;
        const ScopeMatch bare = match_bare(payload, files, speakers, lists);
        // An empty bare match falls through to the text with its blanks kept.
        if (bare.code)
            return bare;
    }
    if (const auto m = match_printed(inner, files, speakers, lists))
        return *m;
    return match_bare(inner, files, speakers, lists);
}

std::optional<QString> file_view_name(const QString& label) {
    const QString prefix = QStringLiteral("File Name: <b> <font color='#b53464'> ");
    const QString suffix = QStringLiteral(" </b>");
    // Both frame parts hold a blank, so "File Name: <b> <font color='#b53464'> doc </b>" gives
    // "doc".
    if (!label.startsWith(prefix) || !label.endsWith(suffix) || label.size() < prefix.size() + suffix.size())
        return std::nullopt;
    return label.mid(prefix.size(), label.size() - prefix.size() - suffix.size());
}

} // namespace pelmora
