/*
 * Small helpers the pages share: the names a scope may offer, a count with grouped thousands, and
 * the box text for a page asked to compute with no documents.
 */
#include "common/page_support.h"

#include <QLocale>

QStringList scope_document_names(const pelmora::TokenLayer& layer) {
    QStringList names;
    for (int d = 0; d < layer.table()->document_count(); ++d)
        names.append(layer.table()->document(d).name());
    return names;
}

QStringList scope_speaker_names(const pelmora::TokenLayer& layer) {
    // mid(1) drops the first entry of speaker_names(), the null speaker's, which has no name to
    // tick.
    return layer.speaker_names().mid(1);
}

QString grouped(std::int64_t count) {
    // Always the English locale, whatever the user's, so the separator is a comma: 1234567 gives
    // "1,234,567".
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(count));
}

QString no_documents_message() {
    return QStringLiteral("You have not uploaded any file yet, please upload files to search in.");
}
