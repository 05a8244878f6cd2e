// Montgomery reduction, product, square and inversion bodies, and the inherent methods.
#pragma once

#include <cstddef>
#include <vector>

#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The letter of the words `r0`, `r1`, … that the reduction, product and square bodies bind
// (get_temp in tokens.hpp).
constexpr char kWordTemp = 'r';
// `r0: u64, mut r1: u64, …` for 2N parameters.
Tokens reduce_params(std::size_t limbs);
// `a.0[0usize], …, a.0[$N-1], 0, …, 0`.
Tokens mont_reduce_params(Tokens a, std::size_t limbs);
// The unrolled reduction body.
Tokens mont_impl(std::size_t limbs);
// The body of `mul_assign`.
Tokens mul_impl(Tokens a, Tokens b, std::size_t limbs);
// The body of `square`.
Tokens sqr_impl(Tokens a, std::size_t limbs);
// The body of `invert`: the power by `exponent` (the record's m - 2). Throws Stop for 0.
Tokens inv_impl(Tokens a, const BigUint& exponent);
// `impl $Name { cmp_native … mont_reduce }`.
Tokens inherent_impl(const Token& name, Tokens reduce_params, Tokens reduce_body);
// The inherent `cmp_native` and `is_valid`, which compare limbs and may branch.
Tokens native_comparisons(const Token& name);
// `$a.0[0usize]`, …, `$a.0[$N-1]`.
std::vector<Tokens> limbs_of(const Tokens& a, std::size_t limbs);

}  // namespace zelvor
