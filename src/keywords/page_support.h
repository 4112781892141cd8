#pragma once

#include "analysis/token_layer.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

/** The document names a scope may use, in load order. */
QStringList scope_document_names(const pelmora::TokenLayer& layer);
/** The speaker names a scope may use: the mapped names of speaker tags (the null speaker has none). */
QStringList scope_speaker_names(const pelmora::TokenLayer& layer);

/** A count with thousands separators, as the status lines print counts. */
QString grouped(std::int64_t count);

/** Where a busy indicator goes to cover `target`, in the coordinates of `page`. */
QRect cover_rect(const QWidget* page, const QWidget* target);

/** The box shown when a page is asked to compute before any document is loaded. */
QString no_documents_message();
