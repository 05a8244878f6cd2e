// The parameter report of `zelvor-expand --explain`, with the primality and group checks
// behind its warnings.
#include "explain.hpp"

#include <algorithm>
#include <initializer_list>
#include <sstream>

#include "emit/ct_long.hpp"
#include "emit/sqrt.hpp"
#include "front/params.hpp"
#include "num/montgomery.hpp"
#include "num/numtheory.hpp"
#include "text/messages.hpp"

namespace zelvor::explain {

using numtheory::factor;
using numtheory::generates;
using numtheory::primality;

// Fills the report in stages and returns early when a check fails. The optional fields left unset
// by an early return are what render, unchecked_note and beyond_derive later read to tell how far
// the checks got, so a new field belongs after the return that guards it.
Report analyse(std::string name, const Params& params, const ParamChecks& checks) {
  params.require_field_modulus();
  const BigUint& m = params.modulus.value;
  Report r;
  r.name = std::move(name);
  r.modulus = m;
  r.generator = params.generator.value;
  r.generator_residue = params.generator_residue;
  r.generator_span = params.generator.span;
  r.bits = params.modulus_bits;
  r.limbs = params.limbs;
  r.arithmetic = params.arithmetic.value;
  r.shave_bits = params.shave_bits;
  r.s = params.s;
  r.t = params.t;
  r.sqrt = params.sqrt;
  r.inversion = chain_cost(params.inversion_exponent);
  // With t = 1 there is no power to compute, so the chain cost stays at its default and render
  // prints "none" in its place.
  if (params.sqrt != SqrtForm::TonelliShanksOne) r.sqrt_chain = chain_cost(params.sqrt_exponent);
  r.sqrt_rounds = sqrt_rounds_cost(params);
  // Stays empty for the default arithmetic; render takes a non-empty list as the sign to print
  // these lines in place of its own sqrt and chain lines.
  if (params.constant_time()) r.long_operations = ct_long_explanation(params);

  r.primality = checks.primality;
  // The steps below hold only for a prime m, whose multiplicative group has order m - 1. Returning
  // here leaves nonresidue and group_order unset.
  if (!r.primality.prime()) return r;

  const BigUint& g = params.generator_residue;
  r.nonresidue = checks.nonresidue;
  // g generates the group exactly when g^((m - 1) / q) is not 1 for each prime q of m - 1. For m =
  // 7, m - 1 = 2 * 3, and g = 2 gives 2^(6 / 2) = 8 = 1 (mod 7), so 2 is a missed factor.
  r.group_order = factor(m - 1);
  std::vector<BigUint> primes;
  for (const auto& f : r.group_order->factors) primes.push_back(f.first);
  // Against every prime found, whether or not a composite part is left: a prime g misses is
  // proof either way.
  const bool none_missed = generates(g, m, primes, &r.missed_factors);
  // With a composite part left, passing for the primes found proves nothing about the rest, so
  // full_generator stays unset instead of becoming true.
  if (!r.group_order->complete()) return r;
  r.full_generator = none_missed;
  // Last use of primes, which is moved from here; the generator check above needs it intact.
  r.smallest_generator = numtheory::smallest_generator(m, numtheory::odd_primes(std::move(primes)),
                                                       std::nullopt, kGeneratorSearchBound);
  return r;
}

namespace {

std::string cost_text(const ChainCost& c) {
  return std::to_string(c.squarings) + " squarings, " + std::to_string(c.multiplications) +
         " multiplications";
}

// Writes 12 as "2^2 * 3", leaving out an exponent of 1. The composite part is joined with a
// leading " * ", so it expects at least one prime before it.
std::string factors_text(const Factorization& f) {
  std::string out;
  for (const auto& [p, e] : f.factors) {
    if (!out.empty()) out += " * ";
    out += p.to_decimal();
    if (e > 1) out += "^" + std::to_string(e);
  }
  if (!f.complete()) {
    out += " * " + f.cofactor.to_decimal() + " (composite, " + std::to_string(f.cofactor.bits()) +
           " bits, not factored)";
  }
  return out;
}

std::string primality_text(const Primality& p) {
  if (p.prime()) return std::string(messages::kProbablePrime);
  if (p.verdict == Primality::Verdict::BelowTwo) return std::string(messages::kBelowTwo);
  return messages::composite(composite_reason(p));
}

// An unset smallest_generator also means that no search ran. Call this only when m - 1 is fully
// factored, or the text would claim a search that never happened.
std::string smallest_text(const Report& r) {
  if (!r.smallest_generator) {
    return "no generator below " + std::to_string(kGeneratorSearchBound);
  }
  return "the smallest generator is " + std::to_string(*r.smallest_generator);
}

}  // namespace

std::string render(const Report& r, const std::string& where) {
  std::ostringstream o;
  auto line = [&](const char* key, const std::string& value) {
    std::string k = key;
    // Pads the key so that values line up, but would also cut a longer one: keep keys under 17
    // characters so that a blank remains before the value.
    k.resize(17, ' ');
    o << "  " << k << value << "\n";
  };
  o << r.name << " at " << where << "\n";
  line("modulus m", r.modulus.to_decimal());
  line("bit length", std::to_string(r.bits));
  if (r.arithmetic == Arithmetic::ConstantTime) {
    // Only when given, so the report of a default field reads as it always has.
    line("arithmetic",
         std::string(kConstantTime) + ", no branch or address that depends on a value");
    line("limbs", std::to_string(r.limbs) + " (the smallest N with 2^(64N) > m)");
  } else {
    line("limbs", std::to_string(r.limbs));
  }
  line("REPR_SHAVE_BITS", std::to_string(r.shave_bits));
  line("S", std::to_string(r.s) + " (m - 1 = 2^S * t, t odd)");
  line("t", "0x" + r.t.to_hex() + " (" + std::to_string(r.t.bits()) + " bits)");
  // The constant-time lines replace the sqrt, inversion chain and sqrt chain lines together, not
  // just one of them.
  if (!r.long_operations.empty()) {
    for (const auto& [key, text] : r.long_operations) line(key.c_str(), text);
  } else {
    switch (r.sqrt) {
      case SqrtForm::FixedPower:
        line("sqrt", "fixed power self^((m + 1) / 4), since m = 3 (mod 4)");
        break;
      case SqrtForm::TonelliShanks:
        line("sqrt", "fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = self^((t - 1) / 2)");
        break;
      case SqrtForm::TonelliShanksOne:
        line("sqrt", "fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = " + r.name +
                         "::ONE, since t = 1");
        break;
    }
    line("inversion chain", "self^(m - 2): " + cost_text(r.inversion));
    switch (r.sqrt) {
      case SqrtForm::FixedPower:
        line("sqrt chain", "self^((m + 1) / 4): " + cost_text(r.sqrt_chain) +
                               "; the check adds 1 multiplication");
        break;
      case SqrtForm::TonelliShanks:
        line("sqrt chain", "self^((t - 1) / 2): " + cost_text(r.sqrt_chain) + "; the " +
                               std::to_string(r.s) + " rounds add " + cost_text(r.sqrt_rounds));
        break;
      case SqrtForm::TonelliShanksOne:
        line("sqrt chain",
             "none; the " + std::to_string(r.s) + " rounds take " + cost_text(r.sqrt_rounds));
        break;
    }
  }
  line("modulus", primality_text(r.primality));
  const std::string g = r.generator.to_decimal();
  // An unset nonresidue stands for a modulus that is not prime. The lines below dereference
  // nonresidue and group_order without a test and rely on this return.
  if (!r.nonresidue) {
    line("generator g", g + ": not checked, the modulus is not prime");
    return o.str();
  }
  // Shows the reduction only when it changes g: for m = 7, g = 10 reads "10 (3 mod m): a quadratic
  // non-residue", as the non-zero squares mod 7 are 1, 2 and 4.
  const std::string reduced =
      r.generator >= r.modulus ? " (" + r.generator_residue.to_decimal() + " mod m)" : "";
  const char* kind = r.generator_residue.is_zero() ? "zero, not a unit"
                     : *r.nonresidue               ? "a quadratic non-residue"
                                                   : "a quadratic residue";
  line("generator g", g + reduced + ": " + kind);
  line("m - 1", factors_text(*r.group_order));
  // Zero is handled first, so the later branches speak only of units. Those test whether
  // full_generator is set before reading its value: unset means m - 1 is not fully factored.
  if ((r.generator % r.modulus).is_zero()) {
    // 0^k = 0 for every k >= 1: no power of 0 is 1, and none is a unit.
    const std::string rest = r.group_order->complete()
                                 ? smallest_text(r)
                                 : "m - 1 is not fully factored, so no smallest generator is named";
    line("group",
         "g = 0 is not in the multiplicative group (g^((m - 1) / q) = 0 for every q); " + rest);
  } else if (!r.full_generator && r.missed_factors.empty()) {
    line("group", "g is in no proper subgroup of the primes found; the " +
                      std::to_string(r.group_order->cofactor.bits()) +
                      "-bit composite part of m - 1 is not checked");
  } else if (!r.full_generator) {
    // One missed prime already proves that g is no generator, so this is stated outright even
    // though the composite part stays open.
    line("group",
         "g does not generate the whole multiplicative group (g^((m - 1) / q) = 1 for q = " +
             decimal_list(r.missed_factors) + "); the " +
             std::to_string(r.group_order->cofactor.bits()) +
             "-bit composite part of m - 1 is not checked");
  } else if (*r.full_generator) {
    line("group", "g generates the whole multiplicative group; " + smallest_text(r));
  } else {
    // For m = 7 and g = 2 this names q = 2 and gives 3 as the smallest generator.
    line("group",
         "g does not generate the whole multiplicative group (g^((m - 1) / q) = 1 for q = " +
             decimal_list(r.missed_factors) + "); " + smallest_text(r));
  }
  return o.str();
}

namespace {

bool any_of_kinds(const std::vector<ParamWarning>& warnings,
                  std::initializer_list<ParamWarning::Kind> kinds) {
  return std::any_of(warnings.begin(), warnings.end(), [&](const ParamWarning& w) {
    return std::find(kinds.begin(), kinds.end(), w.kind) != kinds.end();
  });
}

constexpr std::string_view kMark = "--explain's full check: ";

}  // namespace

// Returns at most one finding, which lists all the missed primes together.
std::vector<Finding> beyond_derive(const Report& r, const std::vector<ParamWarning>& derive) {
  using Kind = ParamWarning::Kind;
  std::vector<Finding> out;
  // A zero or square generator misses subgroups too; the derive's warning says so.
  if (r.primality.prime() && !r.missed_factors.empty() &&
      !any_of_kinds(derive,
                    {Kind::ZeroGenerator, Kind::ResidueGenerator, Kind::SubgroupGenerator})) {
    // Unset when m - 1 is not fully factored or no generator lies below the search bound; the
    // advice then names no number.
    const std::optional<std::uint32_t> smallest = proven_smallest_generator(r);
    const std::string fix = smallest ? messages::write_generator(*smallest, true)
                                     : std::string(messages::kWriteAnyGenerator);
    out.push_back(
        {r.generator_span,
         std::string(kMark) + messages::subgroup_generator(r.generator.to_decimal(), r.name,
                                                           decimal_list(r.missed_factors), fix)});
  }
  return out;
}

// The first test covers a modulus that is not prime, where group_order is unset and must not be
// dereferenced.
std::optional<std::string> unchecked_note(const Report& r) {
  if (!r.group_order || r.group_order->complete()) return std::nullopt;
  return "m - 1 keeps a composite factor of " + std::to_string(r.group_order->cofactor.bits()) +
         " bits that --explain could not split: the generator was checked against every prime "
         "of m - 1 found, but not against that part";
}

// Nullopt does not say why: the modulus may be composite, m - 1 only partly factored, or the
// search may have ended at its bound.
std::optional<std::uint32_t> proven_smallest_generator(const Report& r) {
  return r.smallest_generator;
}

}  // namespace zelvor::explain
