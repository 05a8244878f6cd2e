// Big-integer helpers, the field sizing, the field constants and the square-root body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bigint.hpp"
#include "tokens.hpp"

namespace zelvor {

// The smallest n >= 1 with 2^(64n) >= 2m.
std::size_t limb_count(const BigUint& modulus);

// Montgomery arithmetic needs an odd modulus, and the constants a field: throws
// Stop(messages::kEvenModulus) for an even modulus or one not above 2.
void check_field_modulus(const BigUint& modulus);

// R = 2^(64 limbs) mod m, the Montgomery radix.
BigUint montgomery_radix(const BigUint& modulus, std::size_t limbs);

std::uint32_t biguint_num_bits(BigUint value);
// Exactly `limbs` limbs, least significant first; throws Stop("assertion failed: ret.len() ==
// limbs") when the value needs more.
std::vector<std::uint64_t> biguint_to_real_u64_vec(BigUint value, std::size_t limbs);
// `[l0u64, l1u64, …,]` as one bracket group.
Tokens biguint_to_u64_vec(BigUint value, std::size_t limbs);

// The sixteen constants (first) and the body of `sqrt` (second).
std::pair<Tokens, Tokens> prime_field_constants_and_sqrt(const Token& name, const BigUint& modulus,
                                                         std::size_t limbs, BigUint generator);

// The body of `fn sqrt(&self)`: a fixed power for m = 3 (mod 4), fixed-count Tonelli-Shanks
// otherwise. `t` is the odd part of m - 1.
Tokens sqrt_impl(const Token& name, const BigUint& modulus, const BigUint& t);

}  // namespace zelvor
