// The derives' names and their helper attributes: the one table of these names. The entries read
// the attributes by them; the shim declares the same lists to the compiler in
// zelvor-derive/src/lib.rs (`#[proc_macro_derive(PrimeField, attributes(...))]` and the same for
// `PrimeFieldExtras`), and a test checks that they agree.
#pragma once

#include <array>
#include <string_view>

namespace zelvor::attributes {

inline constexpr std::string_view kDerive = "PrimeField";
inline constexpr std::string_view kModulus = "PrimeFieldModulus";
inline constexpr std::string_view kGenerator = "PrimeFieldGenerator";
inline constexpr std::string_view kReprEndianness = "PrimeFieldReprEndianness";
// Optional: which arithmetic the derive emits.
inline constexpr std::string_view kArithmetic = "PrimeFieldArithmetic";

// In the order the shim declares them.
inline constexpr std::array<std::string_view, 4> kHelpers = {kModulus, kGenerator, kReprEndianness,
                                                             kArithmetic};

// The companion derive reads the same four, its own opt-out list and the list of optional
// crates' traits it is asked for. It declares all six, so that without `PrimeField` beside it
// the four are still known attributes.
inline constexpr std::string_view kExtrasDerive = "PrimeFieldExtras";
inline constexpr std::string_view kExtrasSkip = "PrimeFieldExtrasSkip";
inline constexpr std::string_view kExtrasWith = "PrimeFieldExtrasWith";
inline constexpr std::array<std::string_view, 6> kExtrasHelpers = {
    kModulus, kGenerator, kReprEndianness, kArithmetic, kExtrasSkip, kExtrasWith};

// What a later attribute of a name already given draws; the first one counts either way. A
// second list of the companion's is an error rather than a warning: what it names would be
// passed over without a word of its own.
enum class Repeated { Warning, Error };
constexpr Repeated repeated_rule(std::string_view name) {
  return name == kExtrasSkip || name == kExtrasWith ? Repeated::Error : Repeated::Warning;
}

}  // namespace zelvor::attributes
