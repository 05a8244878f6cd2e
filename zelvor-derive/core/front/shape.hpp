// The checks of the struct's shape before anything is derived for it.
#pragma once

#include <cstddef>
#include <optional>

#include "front/item.hpp"
#include "text/diagnostics.hpp"

namespace zelvor {

// The seven shape checks in order, then the two refusals of what could not compile (generic
// parameters, `#[repr(packed)]`): nullopt when the struct is sound, otherwise the compile error
// of the first failed check.
std::optional<CompileError> validate_struct(const Item& item, std::size_t limbs);

}  // namespace zelvor
