#pragma once

#include "corpus/cancel.h"
#include "corpus/line_table.h"

#include <QString>
#include <QStringList>

namespace pelmora {

/** What the File View page shows of one document. */
struct FileViewFigures {
    int lines = 0;
    int words = 0;          // white-space separated pieces, codes and punctuation included
    QStringList speakers;   // distinct codes, null left out, in order of first appearance
    QString text;           // the trimmed lines joined by LF
    bool cancelled = false; // stopped by the cancel flag: all else empty
};

/**
 * The figures of the document named `name`; an unknown name gives all zeros. `cancel` is looked
 * at between lines.
 */
FileViewFigures file_view_figures(const LineTable& table, const QString& name, const CancelFlag* cancel = nullptr);

} // namespace pelmora
