#pragma once

#include "analysis/analysis_scope.h"
#include "corpus/cancel.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora {

/** How often each form occurs among the tokens of a scope, and how many tokens that is. */
struct FormCounts {
    std::vector<std::uint32_t> per_form; // indexed by form id
    std::int64_t tokens = 0;
};

/** Counts the tokens in scope per form, on every core; nullopt when cancelled. */
std::optional<FormCounts> count_forms(const TokenLayer& layer, const ResolvedScope& scope,
                                      const CancelFlag* cancel = nullptr);

} // namespace pelmora
