#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace pelmora {

/**
 * The two ways of finding speaker codes on a line. Files take any text between the nearest
 * brackets; pasted text only takes runs of printable ASCII other than the blank.
 */
enum class CodePattern { File, Pasted };

/** Every speaker code on the line, left to right, without overlap. */
QStringList find_codes(QStringView line, CodePattern pattern);

/**
 * The last code of the file pattern in the text made of `head`, then `tail` (the two are
 * scanned as one string, so a bracket opened in head can close in tail). Returns false when
 * there is none.
 */
bool last_file_code(QStringView head, QStringView tail, QString* code);

} // namespace pelmora
