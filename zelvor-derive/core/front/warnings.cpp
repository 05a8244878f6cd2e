// Checks of the modulus (the full primality test) and of the generator (against the small
// primes of m - 1), and of the helper attributes given twice.
#include "front/warnings.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "num/numtheory.hpp"
#include "text/messages.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

// The primes of m - 1 the derive checks the orders against: the smallest odd ones below the
// trial bound, at most kMaxOrderPrimes of them (the checks cost about the product's bits per
// halving of the list), and, when asked for and none was dropped, what is left if it is prime.
// 2 is the residue check.
constexpr std::size_t kMaxOrderPrimes = 16;

struct GroupPrimes {
  std::vector<BigUint> odd;
  std::optional<BigUint> cofactor;
  bool complete = false;  // all of them
};

GroupPrimes group_primes(const BigUint& m, bool with_cofactor) {
  numtheory::TrialDivision trial = numtheory::trial_divide(m - 1, kWarnTrialBound);
  GroupPrimes out;
  bool dropped = false;
  for (BigUint& q : trial.primes) {
    if (q == 2) continue;
    if (out.odd.size() == kMaxOrderPrimes) {
      dropped = true;
      break;
    }
    out.odd.push_back(std::move(q));
  }
  if (dropped) return out;
  out.complete = trial.rest == 1;
  if (with_cofactor && !out.complete && numtheory::is_probable_prime(trial.rest)) {
    out.cofactor = std::move(trial.rest);
    out.complete = true;
  }
  return out;
}

// What to write instead of a generator that does not generate, for a prime m: the smallest
// non-residue in no subgroup found, named a generator when m - 1 is fully factored. A candidate
// costs a full power, about bits * limbs^2, when m - 1 has odd primes below the trial bound, so
// the search gives up after a few such: 16 up to 11 limbs, down to 2 for a 2048-bit modulus.
// The candidates stop below a bound too; a prime's smallest non-residue is far below it.
constexpr std::uint32_t kMaxSuggestion = 1u << 12;

std::string suggestion(const BigUint& m) {
  const std::size_t limbs = m.limbs().size();
  const std::size_t max_powers = std::clamp<std::size_t>(2048 / (limbs * limbs), 2, 16);
  const GroupPrimes primes = group_primes(m, true);
  // The cofactor's exponent (m - 1) / P is the short, smooth part of m - 1.
  const std::optional<std::uint32_t> c =
      numtheory::smallest_generator(m, primes.odd, primes.cofactor, kMaxSuggestion, max_powers);
  if (!c) return std::string(messages::kWriteAnyGenerator);
  return messages::write_generator(*c, primes.complete);
}

}  // namespace

std::string composite_reason(const numtheory::Primality& p) {
  using V = numtheory::Primality::Verdict;
  switch (p.verdict) {
    case V::SmallFactor:
      return messages::divisible_by(p.factor);
    case V::Square:
      return std::string(messages::kPerfectSquare);
    case V::MillerRabin:
      return std::string(messages::kNotStrongProbablePrime);
    case V::Lucas:
      return std::string(messages::kNotStrongLucasProbablePrime);
    case V::BelowTwo:
    case V::ProbablePrime:
      break;
  }
  return "";
}

namespace {

// What the generator of a field with a prime modulus draws: a generator that is 0 or not below
// m, then one that is a square or misses a subgroup of `missed`, each saying what to write
// instead.
void generator_warnings(const std::string& name, const Params& params,
                        const std::vector<BigUint>& missed,
                        std::optional<std::uint32_t> smallest_generator,
                        std::vector<ParamWarning>& out) {
  const BigUint& m = params.modulus.value;
  const BigUint& generator = params.generator.value;
  const BigUint g = generator % m;
  const bool zero = g.is_zero();
  const bool residue = !zero && numtheory::jacobi(g, m) == 1;
  const bool misses = !zero && !missed.empty();
  const auto warn = [&](ParamWarning::Kind kind, std::string note) {
    out.push_back(
        {std::string(params.generator.name), params.generator.span, std::move(note), kind});
  };
  const std::string written = generator.to_decimal();
  if (!zero && generator >= m) {
    warn(ParamWarning::Kind::GeneratorNotBelow,
         messages::generator_not_below(written, name, g.to_decimal()));
  }
  if (!zero && !residue && !misses) return;
  const std::string fix =
      smallest_generator ? messages::write_generator(*smallest_generator, true) : suggestion(m);
  // A fixed power needs no generator.
  const bool tonelli_shanks = params.sqrt != SqrtForm::FixedPower;
  if (zero) {
    warn(ParamWarning::Kind::ZeroGenerator,
         messages::zero_generator(written, name, tonelli_shanks, fix));
  } else if (residue) {
    warn(ParamWarning::Kind::ResidueGenerator,
         messages::residue_generator(written, name, tonelli_shanks, fix));
  } else {
    warn(ParamWarning::Kind::SubgroupGenerator,
         messages::subgroup_generator(written, name, decimal_list(missed), fix));
  }
}

}  // namespace

std::vector<ParamWarning> parameter_warnings(std::string_view struct_name, const Params& params,
                                             std::optional<std::uint32_t> smallest_generator) {
  std::vector<ParamWarning> out;
  const std::string name(struct_name);
  const BigUint& m = params.modulus.value;
  const numtheory::FieldCheck check =
      numtheory::check_field(m, params.generator.value % m, group_primes(m, false).odd);
  if (check.primality.prime()) {
    generator_warnings(name, params, check.missed, smallest_generator, out);
  } else {
    out.push_back({std::string(params.modulus.name), params.modulus.span,
                   messages::composite_modulus(name, composite_reason(check.primality)),
                   ParamWarning::Kind::CompositeModulus});
  }
  for (const Given* given : params.given()) {
    const std::string helper(given->name);
    const std::string used = string_lit(given->text).text;
    for (const SpanId span : given->ignored) {
      out.push_back({helper, span, messages::repeated_attribute(helper, used),
                     ParamWarning::Kind::RepeatedAttribute});
    }
  }
  return out;
}

}  // namespace zelvor
