#pragma once

#include "analysis/token_layer.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class AnalysisHost;
class JobRunner;
class QLabel;
class ScopePicker;
class SpinnerWidget;
class QWidget;

// Small things every analysis page does alike.

/** The document names a scope may use, in load order. */
QStringList scope_document_names(const pelmora::TokenLayer& layer);
/** The speaker names a scope may use: the mapped names of speaker tags (the null speaker has none). */
QStringList scope_speaker_names(const pelmora::TokenLayer& layer);

/** A count with thousands grouped, as status lines show it: 1,234,567. */
QString grouped(std::int64_t count);

/** The box shown when a page is asked to compute before any document is loaded. */
QString no_documents_message();

/** Lays the busy indicator over the widget that waits for the result (in the page's coordinates). */
void cover(SpinnerWidget* spinner, QWidget* page, QWidget* target);

/**
 * Ties a page's job to its busy indicator, which covers `covered` while the job runs (also after
 * the page is resized); a failure goes to the status line and the information box; a Cancel
 * (the indicator's, or Escape in the window) stops the job and says so in the status line.
 */
void attach_job(QWidget* page, AnalysisHost* host, JobRunner* runner, SpinnerWidget* spinner, QWidget* covered,
                QLabel* status);

/**
 * Keeps the picker's documents and speakers those of the corpus and speaker map as they stand.
 * The token layer is asked for only while the page is shown, so a corpus change costs nothing
 * for pages nobody looks at.
 */
void follow_scope_names(QWidget* page, AnalysisHost* host, ScopePicker* picker);

/**
 * Gives the text fields inside the page's spin boxes the page's font whenever it changes: under a
 * style sheet they keep the font they had when first polished, and the window sets the page's
 * font only after the page is built.
 */
void follow_page_font(QWidget* page);
