// Big-integer helpers, the field constants and the square-root body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "front/params.hpp"
#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// R = 2^(64 limbs) mod m, the Montgomery radix.
BigUint montgomery_radix(const BigUint& modulus, std::size_t limbs);

std::uint32_t biguint_num_bits(BigUint value);
// Exactly `limbs` limbs, least significant first; throws Stop("assertion failed: ret.len() ==
// limbs") when the value needs more.
std::vector<std::uint64_t> biguint_to_real_u64_vec(BigUint value, std::size_t limbs);
// `[l0u64, l1u64, …,]` as one bracket group.
Tokens biguint_to_u64_vec(BigUint value, std::size_t limbs);

// The sixteen constants (first) and the body of `sqrt` (second), for a field modulus.
std::pair<Tokens, Tokens> prime_field_constants_and_sqrt(const Token& name, const Params& params);

// The body of `fn sqrt(&self)` in the form `params.sqrt` says: a fixed power, or fixed-count
// Tonelli-Shanks; under the constant-time arithmetic, its own (ct_sqrt_body).
Tokens sqrt_impl(const Token& name, const Params& params);

// The same forms with each fixed power of `self` written by `power`: the contents of a block
// whose value is self^exponent.
using PowerOfSelf = std::function<Tokens(const BigUint& exponent)>;
Tokens sqrt_forms(const Token& name, const Params& params, const PowerOfSelf& power);

}  // namespace zelvor
