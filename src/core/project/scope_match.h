#pragma once

#include "corpus/selection.h"

#include <QString>
#include <QStringList>

namespace pelmora {

/** Which left-panel list a restored scope lives in. */
enum class ScopeList { None, Documents, Speakers, MergedDocuments, MergedSpeakers };

/** What a stored scope label names: the outcome code and the entry to make current. */
struct ScopeMatch {
    int code = 0; // 1 all documents, 2 a document, 3 a speaker, 4 a merge, 0 nothing
    ScopeList list = ScopeList::None;
    int row = -1;
};

/** The left panel's lists as a project restores them. */
struct PanelLists {
    QStringList documents;
    QStringList speakers;
    QStringList merged_documents;
    QStringList merged_speakers;
};

/**
 * Finds the scope a stored label shows. The label is read by the very forms that the searches
 * and word lists write, and names are compared whole, never by containment: a document named
 * "doc" never stands in for "doc1", and the label's own fixed words never match a name.
 */
ScopeMatch match_scope(const QString& label, const Selection& files, const Selection& speakers,
                       const PanelLists& lists);

/** The document a stored File View name label shows, or an empty optional. */
std::optional<QString> file_view_name(const QString& label);

} // namespace pelmora
