#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pelmora {

/**
 * A remembered scope of an earlier search: nothing yet, a single code kept as plain text, or a
 * list of names.
 */
using Selection = std::optional<std::variant<QString, QStringList>>;

/** The pair of lists a word list covered: document names and speaker codes, each possibly absent. */
struct ActiveSelection {
    std::optional<QStringList> files;
    std::optional<QStringList> speakers;
};

} // namespace pelmora
