// The long operations of the constant-time arithmetic: `invert` by safegcd, `sqrt` and
// `sqrt_ratio` by the method the modulus selects, `pow` with a fixed window, `pow_vartime` with
// a sliding one, and `sum_of_products` with one reduction per sum, each a call of zelvor's
// algorithm with constants computed here.
#pragma once

#include <string>
#include <vector>

#include "front/params.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// `impl $Name { const INVERT_MODULUS …; const SUM_OF_PRODUCTS …; const SQRT_TABLES …; }`: the
// constants of the calls below, as literals (SQRT_TABLES only for the table method).
Tokens ct_long_constants(const Token& name, const Params& params);

// The body of `Field::invert`.
Tokens ct_invert_body(const Token& name);

// The bodies of `Field::sqrt` and `Field::sqrt_ratio(num, div)`; `power` gives the statements
// and value of a block raising `*x` (an element behind the reference `x`) to a fixed exponent
// of at least 1.
using PowerOfX = Tokens (*)(const Token& name, const BigUint& exponent);
Tokens ct_sqrt_body(const Token& name, const Params& params, PowerOfX power);
Tokens ct_sqrt_ratio_body(const Token& name, const Params& params, PowerOfX power);

// `pow`, `pow_vartime` and `sum_of_products` of `impl ::zelvor::Field`.
Tokens ct_field_long_methods(const Token& name);

// What `--explain` says of the long operations: the inversion's batches and the square root's
// method with its operation count, one line each.
std::vector<std::string> ct_long_explanation(const Params& params);

}  // namespace zelvor
