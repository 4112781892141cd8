#pragma once

#include "import/units.h"

#include <QByteArray>

namespace pelmora {

// One reader per source format: the file's bytes to units, in the order the format calls for.
// Each returns false with *error set when the file is not valid for its format.

bool read_webvtt(const QByteArray& bytes, SourceUnits* out, ImportError* error);
bool read_srt(const QByteArray& bytes, SourceUnits* out, ImportError* error);
bool read_whisper_json(const QByteArray& bytes, SourceUnits* out, ImportError* error);
/** Never refuses: lines it does not know are skipped. */
bool read_chat(const QByteArray& bytes, SourceUnits* out, ImportError* error);
/** Units of every tier without a parent, each tagged with its tier; all tiers listed. */
bool read_elan(const QByteArray& bytes, SourceUnits* out, ImportError* error);
/** Units of every interval tier, each tagged with its tier; point tiers listed too. */
bool read_textgrid(const QByteArray& bytes, SourceUnits* out, ImportError* error);
bool read_docx(const QByteArray& bytes, SourceUnits* out, ImportError* error);

} // namespace pelmora
