#pragma once

#include "import/units.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmora {

/** The formats read besides bracket text, told apart by the file name's suffix. */
enum class SourceFormat { Text, WebVtt, Srt, WhisperJson, Chat, Elan, TextGrid, Docx };

/** The format of a file by its last suffix, in any case; anything unknown is bracket text. */
SourceFormat source_format(const QString& path);

/**
 * Converts a file's bytes to a document named `name`: the lines of its bracket text, each with
 * its times. For ELAN and TextGrid files, `tiers` limits the import to the tiers named (every
 * candidate tier when nullopt); naming a tier the file does not have is an error. Other formats
 * ignore it. Returns nullptr with *error set when the file is not valid for its format, and
 * nullptr with an empty error when `cancel` is set meanwhile.
 */
std::shared_ptr<const Document> import_transcript(SourceFormat format, const QByteArray& bytes, const QString& name,
                                                  const std::optional<QStringList>& tiers, ImportError* error,
                                                  const CancelFlag* cancel = nullptr);

/**
 * The tiers of an ELAN or TextGrid file that are read unless others are chosen (ELAN tiers
 * without a parent, TextGrid interval tiers), each name once, in file order. Empty for other
 * formats; false when the file is not valid.
 */
bool candidate_tiers(SourceFormat format, const QByteArray& bytes, QStringList* tiers, ImportError* error);

} // namespace pelmora
