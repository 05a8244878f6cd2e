// The derive's name and its helper attributes: the one table of these names. The entry reads
// the attributes by them; the shim declares the same list to the compiler in
// zelvor-derive/src/lib.rs (`#[proc_macro_derive(PrimeField, attributes(...))]`), and a test
// checks that the two agree.
#pragma once

#include <array>
#include <string_view>

namespace zelvor::attributes {

inline constexpr std::string_view kDerive = "PrimeField";
inline constexpr std::string_view kModulus = "PrimeFieldModulus";
inline constexpr std::string_view kGenerator = "PrimeFieldGenerator";
inline constexpr std::string_view kReprEndianness = "PrimeFieldReprEndianness";

// In the order the shim declares them.
inline constexpr std::array<std::string_view, 3> kHelpers = {kModulus, kGenerator, kReprEndianness};

}  // namespace zelvor::attributes
