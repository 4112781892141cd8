#pragma once

#include <QString>

#include <cstdint>

class AnalysisHost;
class ScopePicker;
class SpinnerWidget;
class QWidget;

/** A count with thousands grouped, as status lines show it: 1,234,567. */
QString grouped(std::int64_t count);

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

/** Lays the busy indicator over the widget that waits for the result. */
void cover(SpinnerWidget* spinner, QWidget* page, QWidget* target);
