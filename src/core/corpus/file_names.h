#pragma once

#include <QByteArray>
#include <QString>

namespace pelmora {

/**
 * File names on Linux are bytes, not text. Qt turns them into text with the locale's codec,
 * whose UTF-8 replaces bytes that are not UTF-8 with U+FFFD and so loses them (and its folder
 * listings leave such names out). Every program that links the loader therefore switches the
 * locale's codec, when it is UTF-8, to one that keeps each such byte as a lone surrogate
 * U+DC80..U+DCFF and writes it back unchanged, as soon as its QCoreApplication exists. Names from
 * argv, folder listings and file dialogs then open the very file that they name.
 */

/** The bytes of a file name as text, each byte of an invalid UTF-8 sequence kept as U+DC00 + byte. */
QString file_name_from_bytes(const QByteArray& bytes);

/** The inverse of file_name_from_bytes. */
QByteArray file_name_bytes(const QString& name);

/** A file name as the user sees it: each invalid sequence of its bytes shown as one U+FFFD. */
QString shown_file_name(const QString& name);

/** Installs the byte-keeping codec for the locale when the locale's codec is UTF-8. */
void use_exact_file_names();

} // namespace pelmora
