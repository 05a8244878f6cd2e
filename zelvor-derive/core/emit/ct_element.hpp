// The element type's items under `#[PrimeFieldArithmetic = "constant-time"]`: the same items as
// the default, with bodies that neither branch nor index on a value, under the limb rule
// 2^(64N) > m (a full-width modulus keeps the carry out of the top limb).
#pragma once

#include <cstddef>

#include "front/params.hpp"
#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// Every item of the element type, in the default's output order.
// `sqrt_body` is ct_sqrt_body's, which the constants' emitter returns.
Tokens ct_prime_field_impl(const Token& name, const Token& repr, const Params& params,
                           Tokens sqrt_body);

// The fixed-exponent power of `self` whose steps call the out-of-line product and square
// (`mul_outline`, `square_outline`), so that a long chain stays one call per step: the contents
// of a block whose value is self^exponent.
Tokens ct_outlined_power(const Token& name, const Tokens& base, const BigUint& exponent);

// The bodies of the long operations, one place each.
// `Field::invert`: self^exponent (the record's m - 2), zero to the failure of the `CtOption`.
Tokens ct_invert_body(const Token& name);
// `Field::sqrt`: the default's forms on the outlined power.
Tokens ct_sqrt_body(const Token& name, const Params& params);
// `Field::sqrt_ratio(num, div)`.
Tokens ct_sqrt_ratio_body(const Token& name, const Params& params);
// Methods of `Field` the arithmetic overrides beyond those (none: `pow` is the trait's ladder of
// squares and selected products, constant time on these).

}  // namespace zelvor
