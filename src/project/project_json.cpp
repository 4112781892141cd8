#include "project/project_json.h"

namespace pelmora {

QByteArray project_to_json(const ProjectRecord&, bool) {
    return {};
}

} // namespace pelmora
