// The field's constants, derived at expansion time from the modulus and the generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "num/bigint.hpp"

namespace zelvor {

// R = 2^(64 limbs) mod m, the Montgomery radix.
BigUint montgomery_radix(const BigUint& modulus, std::size_t limbs);

std::uint32_t biguint_num_bits(BigUint value);
// Exactly `limbs` limbs, least significant first; throws Stop("assertion failed: ret.len() ==
// limbs") when the value needs more.
std::vector<std::uint64_t> biguint_to_real_u64_vec(BigUint value, std::size_t limbs);

// The values of the constants the main derive emits; the elements in Montgomery form.
struct FieldConstants {
  std::uint32_t modulus_bits = 0;
  std::uint32_t repr_shave_bits = 0;  // 64 limbs - modulus_bits
  BigUint r;                          // 2^(64 limbs) mod m
  BigUint r2;                         // R^2 mod m
  std::uint64_t inv = 0;              // -(m^-1) mod 2^64
  BigUint two_inv;
  BigUint generator;
  BigUint root_of_unity;  // generator^t
  BigUint root_of_unity_inv;
  BigUint delta;  // generator^(2^s)
};

// The constants of the field of odd modulus `m` > 2 in `limbs` limbs, m - 1 = 2^s t with t odd.
// Throws the stops of the arithmetic that overflows in the derive (never for a modulus within
// the size limit).
FieldConstants field_constants(const BigUint& m, const BigUint& generator, std::size_t limbs,
                               std::uint32_t s, const BigUint& t);

}  // namespace zelvor
