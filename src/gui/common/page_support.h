#pragma once

#include "analysis/token_layer.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Small things the pages say and show alike.

/** The document names a scope may use, in load order. */
QStringList scope_document_names(const pelmora::TokenLayer& layer);
/** The speaker names a scope may use: the mapped names of speaker tags (the null speaker has none). */
QStringList scope_speaker_names(const pelmora::TokenLayer& layer);

/** A count with thousands grouped, as status lines show it: 1,234,567. */
QString grouped(std::int64_t count);

/** The box shown when a page is asked to compute before any document is loaded. */
QString no_documents_message();
