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

// The constants of the main derive that take powers, each in Montgomery form; the record
// (front/params.hpp) holds the others.
struct FieldConstants {
  BigUint two_inv;
  BigUint generator;
  BigUint root_of_unity;  // generator^t
  BigUint root_of_unity_inv;
  BigUint delta;  // generator^(2^s)
};

// The constants of the field of odd modulus `m` > 2 with Montgomery radix `r`, m - 1 = 2^s t
// with t odd.
FieldConstants field_constants(const BigUint& m, const BigUint& generator, const BigUint& r,
                               std::uint32_t s, const BigUint& t);

}  // namespace zelvor
