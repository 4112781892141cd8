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
 * Converts a file's bytes to bracket text with each line's times. For ELAN and TextGrid files,
 * `tiers` limits the import to the tiers named (every candidate tier when nullopt); naming a
 * tier the file does not have is an error. Other formats ignore it.
 */
bool import_transcript(SourceFormat format, const QByteArray& bytes, const std::optional<QStringList>& tiers,
                       ImportedText* out, ImportError* error);

/**
 * The tiers of an ELAN or TextGrid file that are read unless others are chosen (ELAN tiers
 * without a parent, TextGrid interval tiers), each name once, in file order. Empty for other
 * formats; false when the file is not valid.
 */
bool candidate_tiers(SourceFormat format, const QByteArray& bytes, QStringList* tiers, ImportError* error);

} // namespace pelmora
