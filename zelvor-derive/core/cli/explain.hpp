// `zelvor-expand --explain`: the parameters of a derived field, what the derive emits for them,
// and the checks of the modulus and the generator in full (numtheory.hpp): the derive itself
// makes bounded forms of them and warns, but accepts any odd modulus above 2 and any generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "front/params.hpp"
#include "front/warnings.hpp"
#include "num/addition_chain.hpp"
#include "num/bigint.hpp"
#include "num/numtheory.hpp"

namespace zelvor::explain {

using numtheory::Factorization;
using numtheory::Primality;

// ---- Power chains ----------------------------------------------------------------------------

// The cost of a straight-line power emitted for a fixed exponent.
using pow_fixed::chain_cost;
using pow_fixed::ChainCost;

// ---- The report ------------------------------------------------------------------------------

// The search for the smallest generator stops below this.
constexpr std::uint32_t kGeneratorSearchBound = 1u << 16;

// Everything `--explain` says about one field. Only for what the derive accepts: odd m > 2.
struct Report {
  std::string name;  // the struct's identifier
  BigUint modulus;
  BigUint generator;                  // as written (may be >= m)
  BigUint generator_residue;          // g mod m
  SpanId generator_span = kCallSite;  // its literal
  std::size_t bits = 0;
  std::size_t limbs = 0;
  Arithmetic arithmetic = Arithmetic::Default;
  std::size_t shave_bits = 0;
  std::uint32_t s = 0;
  BigUint t;
  SqrtForm sqrt = SqrtForm::FixedPower;
  ChainCost inversion;    // self^(m - 2)
  ChainCost sqrt_chain;   // self^((m + 1) / 4), or w = self^((t - 1) / 2)
  ChainCost sqrt_rounds;  // Tonelli-Shanks: everything besides the chain, for the S rounds
  // Under the constant-time arithmetic: its inversion and square root, as (key, text) lines.
  std::vector<std::pair<std::string, std::string>> long_operations;
  Primality primality;
  // Set only for a prime modulus.
  std::optional<bool> nonresidue;            // g mod m is a quadratic non-residue
  std::optional<Factorization> group_order;  // of m - 1, complete or with a composite part left
  std::vector<BigUint> missed_factors;       // primes q found with g^((m-1)/q) = 1
  // Set only for a prime modulus with m - 1 fully factored.
  std::optional<bool> full_generator;
  std::optional<std::uint32_t> smallest_generator;  // nullopt when none below the search bound
};

// Computes the report of the field `name` of `params`, with the derive's `checks` of it; throws
// the stop of a modulus that makes no field.
Report analyse(std::string name, const Params& params, const ParamChecks& checks);
// The report's lines, each indented by two blanks and ending in a newline. `where` is the
// struct's location, for the heading.
std::string render(const Report& report, const std::string& where);
// What the full checks find beyond `derive`, the derive's own warnings for the same field: a
// generator that misses a subgroup of a prime of m - 1 that the derive does not try. (The
// derive's primality test is the same as the report's.) Each is the derive's text for that
// problem, marked as this check's, at the literal of the attribute it is about.
struct Finding {
  SpanId span;
  std::string text;
};
std::vector<Finding> beyond_derive(const Report& report, const std::vector<ParamWarning>& derive);
// What the checks leave open, for a prime modulus whose m - 1 keeps a composite part that the
// factoring could not split: a note (not a warning) naming the part's size. Nullopt otherwise.
std::optional<std::string> unchecked_note(const Report& report);
// The smallest generator where the checks proved it (m - 1 fully factored), for the derive's
// warnings to suggest instead of their bounded search.
std::optional<std::uint32_t> proven_smallest_generator(const Report& report);

}  // namespace zelvor::explain
