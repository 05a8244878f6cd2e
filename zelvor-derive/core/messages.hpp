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

namespace zelvor::messages {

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

// Core tests only.
inline std::string too_large(std::string_view name, std::uint32_t max_bits) {
  return std::string(name) + " is too large: at most " + std::to_string(max_bits) +
         " bits are supported";
}

// The failure carries no detail; it renders as the unit value. Pinned by: endianness_blank,
// endianness_capitalised.
inline constexpr std::string_view kBadEndianness =
    "PrimeFieldReprEndianness should be 'big' or 'little': ()";

// Pinned by: modulus_even.
inline constexpr std::string_view kEvenModulus =
    "PrimeFieldModulus must be an odd number greater than 2";

// ---- Stops: the item.

// An item the parser cannot read, as the unwrap of its failed parse. Core tests only (the
// compiler refuses such text before a derive sees it).
inline std::string unwrap_err(std::string_view description) {
  return "called `Result::unwrap()` on an `Err` value: " + std::string(description);
}

// Core tests only.
inline std::string nested_too_deep(std::size_t levels) {
  return "the item nests groups deeper than " + std::to_string(levels) + " levels: at most " +
         std::to_string(levels) + " are supported";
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
inline constexpr std::string_view kOnlyStructs = "PrimeField derive only works for structs.";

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
  return "PrimeField derive requires 64-bit limbs. Change this to `[u64; " + std::string(n) + "]";
}

// Pinned by: length_constant, length_expression_through_macro.
inline std::string length_not_a_literal(std::string_view n) {
  return "To derive PrimeField, change this to `[u64; " + std::string(n) + "]`.";
}

// Pinned by: length_too_long, length_too_short, length_through_macro, raw_string_modulus,
// public_and_wrong_length, other_attributes_passed_over, duplicate_later_malformed_ignored.
inline std::string wrong_length(std::string_view n) {
  return "The given modulus requires " + std::string(n) + " limbs.";
}

// Pinned by: public_field, pub_crate_field, visibility_through_macro, hex_length_then_public.
inline constexpr std::string_view kFieldPublic = "Field must not be public.";

}  // namespace zelvor::messages
