// The long operations of the constant-time arithmetic: `invert` by safegcd, `sqrt` and
// `sqrt_ratio` by the method the modulus selects, `pow` with a fixed window, `pow_vartime` with
// a sliding one, and `sum_of_products` with one reduction per sum, each a call of zelvor's
// algorithm with constants computed here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "front/params.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// `impl $Name { const INVERT_MODULUS …; const SUM_OF_PRODUCTS …; const SQRT_TABLES …; }`: the
// constants of the calls below, as literals (SQRT_TABLES only for the table method).
Tokens ct_long_constants(const Token& name, const Params& params);

// The body of `Field::invert`.
Tokens safegcd_invert_body(const Token& name);

// The bodies of `Field::sqrt` and `Field::sqrt_ratio(num, div)` by the method the modulus
// selects (num/ct_constants.hpp's sqrt_method); `power` gives the contents of a block raising
// the element `base` to a fixed exponent of at least 1. A 2-adicity above the table method's has
// no body here (table_window 0): the caller keeps its own.
using PowerOfX = std::function<Tokens(const Tokens& base, const BigUint& exponent)>;
Tokens method_sqrt_body(const Token& name, const Params& params, const PowerOfX& power);
Tokens method_sqrt_ratio_body(const Token& name, const Params& params, const PowerOfX& power);

// `pow`, `pow_vartime` and `sum_of_products` of `impl ::zelvor::Field`.
Tokens ct_field_long_methods(const Token& name);

// The table method's window for the record, 0 when it is not the method or the 2-adicity is
// too high for it.
std::uint32_t table_window(const Params& params);
// Whether method_sqrt_body and method_sqrt_ratio_body have a body for the modulus.
bool has_method_sqrt(const Params& params);

// What `--explain` says of the long operations, as (key, text) lines: the inversion's batches
// and the square root's method with its operation count.
std::vector<std::pair<std::string, std::string>> ct_long_explanation(const Params& params);

}  // namespace zelvor
