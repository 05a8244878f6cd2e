// Checks of the modulus (the full primality test) and of the generator (against the small
// primes of m - 1), and of the helper attributes given twice.
#include "front/warnings.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "num/numtheory.hpp"
#include "text/attributes.hpp"
#include "text/messages.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

// What to write instead of a generator that does not generate, for a prime m: the smallest
// non-residue in no subgroup found, named a generator when m - 1 is fully factored, or else the
// command that factors m - 1 further. Only a flagged field pays for it, so it looks further than
// the record's check: m - 1 by trial division up to kSuggestionTrialBound, against every prime
// found, and as many candidates as kSuggestionWork pays for (a candidate's power costs about
// limbs^2 * bits): every candidate below kMaxSuggestion for small fields, 4 for a 2048-bit one.
constexpr std::uint32_t kSuggestionTrialBound = 1u << 16;
constexpr std::uint64_t kSuggestionWork = 4ull * 33 * 33 * 2111;
constexpr std::uint32_t kMaxSuggestion = 1u << 12;

std::string suggestion(const BigUint& m) {
  const std::uint64_t limbs = m.limbs().size();
  const std::size_t max_powers =
      std::clamp<std::uint64_t>(kSuggestionWork / (limbs * limbs * m.bits()), 4, kMaxSuggestion);
  numtheory::TrialDivision trial = numtheory::trial_divide(m - 1, kSuggestionTrialBound);
  const std::vector<BigUint> odd = numtheory::odd_primes(std::move(trial.primes));
  // What is left of m - 1 completes it when it is prime; its exponent (m - 1) / P is then the
  // short, smooth part of m - 1.
  std::optional<BigUint> cofactor;
  bool complete = trial.rest == 1;
  if (!complete && numtheory::is_probable_prime(trial.rest)) {
    cofactor = std::move(trial.rest);
    complete = true;
  }
  const std::optional<std::uint32_t> c =
      numtheory::smallest_generator(m, odd, cofactor, kMaxSuggestion, max_powers);
  if (!c) return std::string(messages::kRunExplain);
  return messages::write_generator(*c, complete);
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
void generator_warnings(const std::string& name, const Params& params, const ParamChecks& checks,
                        std::optional<std::uint32_t> smallest_generator,
                        std::vector<ParamWarning>& out) {
  const BigUint& m = params.modulus.value;
  const BigUint& generator = params.generator.value;
  const BigUint& g = params.generator_residue;
  const bool zero = g.is_zero();
  const bool residue = !zero && !checks.nonresidue;
  const bool misses = !zero && !checks.missed.empty();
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
         messages::subgroup_generator(written, name, decimal_list(checks.missed), fix));
  }
}

}  // namespace

ParamChecks check_params(const Params& params) {
  const BigUint& m = params.modulus.value;
  ParamChecks out;
  numtheory::TrialDivision trial = numtheory::trial_divide(m - 1, kWarnTrialBound);
  out.order_primes = numtheory::odd_primes(std::move(trial.primes));
  out.all_small = out.order_primes.size() <= kMaxOrderPrimes;
  if (!out.all_small) out.order_primes.resize(kMaxOrderPrimes);
  out.rest = std::move(trial.rest);
  numtheory::FieldCheck check =
      numtheory::check_field(m, params.generator_residue, out.order_primes);
  out.primality = check.primality;
  out.missed = std::move(check.missed);
  if (out.primality.prime()) out.nonresidue = numtheory::jacobi(params.generator_residue, m) == -1;
  return out;
}

std::vector<ParamWarning> parameter_warnings(std::string_view struct_name, const Params& params,
                                             const ParamChecks& checks,
                                             std::optional<std::uint32_t> smallest_generator) {
  std::vector<ParamWarning> out;
  const std::string name(struct_name);
  if (checks.primality.prime()) {
    generator_warnings(name, params, checks, smallest_generator, out);
  } else {
    out.push_back({std::string(params.modulus.name), params.modulus.span,
                   messages::composite_modulus(name, composite_reason(checks.primality)),
                   ParamWarning::Kind::CompositeModulus});
  }
  for (const Given* given : params.given()) {
    if (attributes::repeated_rule(given->name) != attributes::Repeated::Warning) continue;
    const std::string helper(given->name);
    const std::string used = string_lit(given->text).text;
    for (const SpanId span : given->ignored) {
      out.push_back({helper, span, messages::repeated_attribute(helper, used),
                     ParamWarning::Kind::RepeatedAttribute});
    }
  }
  return out;
}

std::optional<CompileError> repeated_attribute_error(const Given& given) {
  if (attributes::repeated_rule(given.name) != attributes::Repeated::Error) return std::nullopt;
  if (given.ignored.empty()) return std::nullopt;
  const SpanId second = given.ignored.front();
  return CompileError{messages::list_given_twice(given.name), second, second};
}

}  // namespace zelvor
