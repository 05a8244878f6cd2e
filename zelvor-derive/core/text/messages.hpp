// The texts users see: the stops (the derive's panic message) and the compile errors of the
// shape checks. Several are worded as the compiler's or the standard library's own messages
// (the unwrap of a failed parse, arithmetic overflow), which users search for.
//
// "Pinned by" names the compile-fail tests (tests/ui/NAME.stderr) whose snapshots hold the text:
// changing a text here changes those snapshots, and users' expectations with them. The others
// are checked by the core's tests only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/attributes.hpp"

namespace zelvor::messages {

// "PrimeField derive", as the shape checks' texts open.
inline std::string the_derive() { return std::string(attributes::kDerive) + " derive"; }

// ---- Stops: the helper attributes.

// Pinned by: no_attributes, generator_missing, endianness_missing, modulus_unreadable,
// enum_without_attributes, union_without_attributes.
inline std::string missing_attribute(std::string_view name) {
  return "Please supply a " + std::string(name) + " attribute";
}

// Pinned by: modulus_bare_path, modulus_byte_string, modulus_integer_literal, modulus_list,
// generator_list_before_modulus.
inline std::string not_a_string(std::string_view name) {
  return "attribute " + std::string(name) + " should be a string";
}

// `error` is the parser's description ("invalid digit found in string", "cannot parse integer
// from empty string"). Pinned by: modulus_empty, modulus_negative, modulus_radix_prefix,
// generator_not_a_number, meta_through_macro, duplicate_modulus_first_counts.
inline std::string not_a_number(std::string_view name, std::string_view error) {
  return std::string(name) + " should be a number: " + std::string(error);
}

// Pinned by: modulus_too_large.
inline std::string too_large(std::string_view name, std::uint32_t max_bits) {
  return std::string(name) + " is too large: at most " + std::to_string(max_bits) +
         " bits are supported";
}

// The failure carries no detail; it renders as the unit value. Pinned by: endianness_blank,
// endianness_capitalised.
inline std::string bad_endianness() {
  return std::string(attributes::kReprEndianness) + " should be 'big' or 'little': ()";
}

// Pinned by: modulus_even.
inline std::string even_modulus() {
  return std::string(attributes::kModulus) + " must be an odd number greater than 2";
}

// ---- Stops: the item.

// An item the parser cannot read, as the unwrap of its failed parse. Core tests only (the
// compiler refuses such text before a derive sees it).
inline std::string unwrap_err(std::string_view description) {
  return "called `Result::unwrap()` on an `Err` value: " + std::string(description);
}

// The shim does not walk the item past `levels`, so the core's decoder gives this text for
// the compiler's items too. Pinned by the shim's test
// items_nested_past_the_cap_are_refused_with_a_message_about_the_item.
inline std::string nested_too_deep(std::size_t levels) {
  return the_derive() + ": the item nests groups more than " + std::to_string(levels) +
         " levels deep";
}

// ---- Stops that sound input never reaches: internal faults, worded as the runtime panics of
// the arithmetic they guard. Core tests only.

inline constexpr std::string_view kUnwrapErr = "called `Result::unwrap()` on an `Err` value";
inline constexpr std::string_view kAddOverflow = "attempt to add with overflow";
inline constexpr std::string_view kSubtractOverflow = "attempt to subtract with overflow";
inline constexpr std::string_view kMultiplyOverflow = "attempt to multiply with overflow";
inline constexpr std::string_view kDivideByZero = "attempt to divide by zero";
inline constexpr std::string_view kRemainderByZero =
    "attempt to calculate the remainder with a divisor of zero";

// ---- Compile errors of the shape checks, in the order they are checked; `n` is the limb
// count the modulus needs.

// Pinned by: enum_with_attributes, union_with_attributes.
inline std::string only_structs() { return the_derive() + " only works for structs."; }

// Pinned by: named_fields, two_fields, unit_struct.
inline std::string not_one_array_field(std::string_view name, std::string_view n) {
  return "The struct must contain an array of limbs. Change this to `" + std::string(name) +
         "([u64; " + std::string(n) + "])`";
}

// Pinned by: not_an_array, type_through_macro.
inline std::string field_not_an_array(std::string_view n) {
  return "The inner field must be an array of limbs. Change this to `[u64; " + std::string(n) +
         "]`";
}

// The closing backtick is missing in the text users know; it stays so. Pinned by: u32_limbs,
// qualified_u64, limb_type_through_macro.
inline std::string limbs_not_u64(std::string_view n) {
  return the_derive() + " requires 64-bit limbs. Change this to `[u64; " + std::string(n) + "]";
}

// Pinned by: length_constant, length_expression_through_macro.
inline std::string length_not_a_literal(std::string_view n) {
  return "To derive " + std::string(attributes::kDerive) + ", change this to `[u64; " +
         std::string(n) + "]`.";
}

// Pinned by: length_too_long, length_too_short, length_through_macro, raw_string_modulus,
// public_and_wrong_length, other_attributes_passed_over, duplicate_later_malformed_ignored.
inline std::string wrong_length(std::string_view n) {
  return "The given modulus requires " + std::string(n) + " limbs.";
}

// Pinned by: public_field, pub_crate_field, visibility_through_macro, hex_length_then_public.
inline constexpr std::string_view kFieldPublic = "Field must not be public.";

// `name` as written (with `r#` when raw). Pinned by: generics.
inline std::string generics(std::string_view name, std::string_view n) {
  return the_derive() +
         " does not support generic parameters or a where clause. Change this to `struct " +
         std::string(name) + "([u64; " + std::string(n) + "]);`";
}

// Pinned by: repr_packed.
inline std::string packed() {
  return the_derive() +
         " does not support `#[repr(packed)]`: the limbs must stay aligned. Remove `packed` from "
         "this attribute.";
}

// ---- Compile errors of the companion derive's opt-out attribute.

// `name`: the entry as written; `known`: the names it takes, comma-separated. Pinned by:
// extras_skip_unknown.
inline std::string unknown_extra(std::string_view name, std::string_view known) {
  return std::string(attributes::kExtrasSkip) + " has no item `" + std::string(name) +
         "`; it takes a comma-separated list of: " + std::string(known);
}

// `name`: the entry as written; `known`: the names it takes, comma-separated. Pinned by:
// extras_with_unknown.
inline std::string unknown_with(std::string_view name, std::string_view known) {
  return std::string(attributes::kExtrasWith) + " has no crate `" + std::string(name) +
         "`; it takes a comma-separated list of: " + std::string(known);
}

// `attr`: PrimeFieldExtrasSkip or PrimeFieldExtrasWith. Pinned by: extras_skip_twice,
// extras_with_twice.
inline std::string list_given_twice(std::string_view attr) {
  return std::string(attr) + " is given more than once; list every name in the first one";
}

// ---- Compile errors of the arithmetic attribute, at its value; `accepted` is the value it takes.

// Pinned by: arithmetic_unknown.
inline std::string unknown_arithmetic(std::string_view value, std::string_view accepted) {
  return "PrimeFieldArithmetic has no arithmetic \"" + std::string(value) + "\"; it takes \"" +
         std::string(accepted) + "\", or leave the attribute out for the default arithmetic";
}

// Pinned by: arithmetic_not_a_string.
inline std::string arithmetic_not_a_string(std::string_view accepted) {
  return "PrimeFieldArithmetic takes a string: write `#[PrimeFieldArithmetic = \"" +
         std::string(accepted) + "\"]`, or leave the attribute out for the default arithmetic";
}

// ---- Warnings: notes of the deprecated uses the derive emits for parameters that make a broken
// field (the compiler prints "use of deprecated unit struct `…`: NOTE"). `name` is the struct's,
// `g` the generator as written, `fix` what to write instead (one of the suggestions below).

// `reason`: one of the four reasons below, the verdict of the primality test (Baillie-PSW).
// Pinned by: warnings_denied (a factor; not a strong probable prime to base 2),
// composite_spsp_lucas and composite_spsp_every_base (strong pseudoprimes to base 2, and to every
// base up to 37, that the Lucas test finds composite).
inline std::string composite_modulus(std::string_view name, std::string_view reason) {
  return "the modulus of " + std::string(name) + " is not prime (it is " + std::string(reason) +
         "): " + std::string(name) +
         " is not a field, and its inverses and square roots are wrong; write a prime modulus";
}

// The verdicts of the primality test, as the warning above and --explain's report word them:
// why a number is composite, and the verdicts of a prime and of a number below 2 (the report's
// only).
inline std::string divisible_by(std::uint32_t p) { return "divisible by " + std::to_string(p); }
inline constexpr std::string_view kPerfectSquare = "a perfect square";
inline constexpr std::string_view kNotStrongProbablePrime = "not a strong probable prime to base 2";
inline constexpr std::string_view kNotStrongLucasProbablePrime =
    "a strong probable prime to base 2 but not a strong Lucas probable prime";
inline constexpr std::string_view kProbablePrime = "probable prime (Baillie-PSW)";
inline constexpr std::string_view kBelowTwo = "not prime";
inline std::string composite(std::string_view reason) {
  return "composite: " + std::string(reason);
}

// `sqrt_misses` as for residue_generator below. Pinned by: warnings_denied.
inline std::string zero_generator(std::string_view g, std::string_view name, bool sqrt_misses,
                                  std::string_view fix) {
  return "the generator " + std::string(g) + " of " + std::string(name) +
         " is 0 modulo the modulus: the field uses 0, so MULTIPLICATIVE_GENERATOR, ROOT_OF_UNITY "
         "and every constant derived from them are 0" +
         (sqrt_misses ? " and sqrt finds no root" : "") + "; " + std::string(fix);
}

// `used`: g mod m. Pinned by: warnings_denied.
inline std::string generator_not_below(std::string_view g, std::string_view name,
                                       std::string_view used) {
  return "the generator " + std::string(g) + " of " + std::string(name) +
         " is not below the modulus: the field uses " + std::string(used) + "; write `#[" +
         std::string(attributes::kGenerator) + " = \"" + std::string(used) + "\"]`";
}

// `sqrt_misses`: m = 1 (mod 4), where sqrt runs Tonelli-Shanks from the generator. Pinned by:
// warnings_denied, warnings_deny_all.
inline std::string residue_generator(std::string_view g, std::string_view name, bool sqrt_misses,
                                     std::string_view fix) {
  return "the generator " + std::string(g) + " of " + std::string(name) +
         " is a quadratic residue: ROOT_OF_UNITY does not have order 2^S" +
         (sqrt_misses ? " and sqrt misses roots" : "") + "; " + std::string(fix);
}

// `primes`: the primes q with g^((m - 1) / q) = 1, as "3, 5". Pinned by: warnings_denied.
inline std::string subgroup_generator(std::string_view g, std::string_view name,
                                      std::string_view primes, std::string_view fix) {
  return "the generator " + std::string(g) + " of " + std::string(name) +
         " does not generate the multiplicative group (g^((m - 1) / q) = 1 for q = " +
         std::string(primes) + "), so MULTIPLICATIVE_GENERATOR is not one; " + std::string(fix);
}

// The suggestions: the smallest generator, when m - 1 is fully factored (warnings_denied);
// otherwise the smallest non-residue in no subgroup checked (core tests only); otherwise, when
// the derive's bounded search finds none, the command whose full checks do (core tests only).
// kWriteAnyGenerator is --explain's own, where even its factoring leaves part of m - 1.
inline std::string write_generator(std::uint32_t c, bool proven) {
  return "write `#[" + std::string(attributes::kGenerator) + " = \"" + std::to_string(c) +
         "\"]`, " +
         (proven ? "the smallest generator"
                 : "the smallest quadratic non-residue in none of the subgroups checked (the "
                   "derive factors m - 1 only in part)");
}
inline constexpr std::string_view kWriteAnyGenerator =
    "write a generator of the multiplicative group";
inline constexpr std::string_view kRunExplain =
    "run `zelvor-expand --explain` on this file: it factors m - 1 and names the smallest "
    "generator";

// zelvor-expand's warning at the derive of `name`, the second field in a module after `first`
// (whose derive is at `where`). Pinned by: CliTest.WarnsOfFieldsSharingAModule.
inline std::string module_constants_collide(std::string_view name, std::string_view first,
                                            std::string_view where) {
  std::string module(name);
  for (char& c : module) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return "#[derive(PrimeField)] on " + std::string(name) + " emits the module-level constants " +
         "(REPR_BYTES, MODULUS, R, S, ...) that the one on " + std::string(first) + " at " +
         std::string(where) +
         " already defines in this module, and the compiler rejects both; give each field a "
         "module of its own and re-export it (`mod " +
         module + " { ... } pub use " + module + "::" + std::string(name) + ";`)";
}

// `helper`: the attribute's name; `used`: the first one's value as a string literal. Pinned by:
// warnings_denied.
inline std::string repeated_attribute(std::string_view helper, std::string_view used) {
  return std::string(helper) + " is given more than once: the derive uses the first one, " +
         std::string(used) + ", and ignores this one; remove it";
}

}  // namespace zelvor::messages
