#pragma once

#include "import/units.h"

#include <QXmlStreamReader>

namespace pelmora {

/** The refusal for XML that does not parse: the reader's own reason and line. */
inline ImportError xml_error(const QXmlStreamReader& reader, const QString& what) {
    return {QStringLiteral("%1 is not valid XML (%2)").arg(what, reader.errorString()),
            static_cast<int>(reader.lineNumber())};
}

} // namespace pelmora
