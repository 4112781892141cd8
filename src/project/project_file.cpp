/*
 * Entry points for turning a ProjectRecord into bytes or a file and back. As written, each write
 * returns empty bytes or false, and each read fails and sets an error text.
 */
#include "project/project_file.h"

namespace pelmora {

QByteArray encode_project(const ProjectRecord&) {
    return {};
}

bool decode_project(const QByteArray&, ProjectRecord*, QString* error) {
    *error = QStringLiteral("not built yet");
    return false;
}

bool write_project(const ProjectRecord&, const QString&) {
    return false;
}

bool read_project(const QString&, ProjectRecord*, QString* error) {
    *error = QStringLiteral("not built yet");
    return false;
}

} // namespace pelmora
