// The names of the standard prelude each derive writes bare. A bare name resolves wherever the
// struct is, so an item named `From` or `Ok` in the struct's module changes what the
// expansion means. The companion's items and the warning items write none; the main derive's
// own items write the ones its fixed output has always had, which is why a struct deriving it
// cannot sit in a module that shadows them (tests/ui/pass/shadowed_prelude.rs builds both
// derives beside the names that can be shadowed).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "boundary/entry.hpp"
#include "emit/diagnostics.hpp"
#include "front/lexer.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

// The names of Rust 2021's prelude (core's and std's).
constexpr std::string_view kPrelude[] = {"AsMut",
                                         "AsRef",
                                         "Box",
                                         "Clone",
                                         "Copy",
                                         "Default",
                                         "DoubleEndedIterator",
                                         "Drop",
                                         "Eq",
                                         "Err",
                                         "ExactSizeIterator",
                                         "Extend",
                                         "Fn",
                                         "FnMut",
                                         "FnOnce",
                                         "From",
                                         "FromIterator",
                                         "Into",
                                         "IntoIterator",
                                         "Iterator",
                                         "None",
                                         "Ok",
                                         "Option",
                                         "Ord",
                                         "PartialEq",
                                         "PartialOrd",
                                         "Result",
                                         "Send",
                                         "Sized",
                                         "Some",
                                         "String",
                                         "Sync",
                                         "ToOwned",
                                         "ToString",
                                         "TryFrom",
                                         "TryInto",
                                         "Unpin",
                                         "Vec",
                                         "drop"};

bool in_prelude(const Token& t) {
  if (t.kind != TokenKind::Ident || t.raw) return false;
  for (std::string_view name : kPrelude) {
    if (t.text == name) return true;
  }
  return false;
}

// The prelude names used bare in `tokens`, once per use, and every macro called by a bare name
// (`write!`): the first segment of a path, not after `::` or `.`, nor an associated type being
// defined (`type Err = …`).
void bare_names(const Tokens& tokens, std::multiset<std::string>& out) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::Group) {
      bare_names(t.children, out);
      continue;
    }
    if (t.kind != TokenKind::Ident) continue;
    const bool after_path = i >= 2 && tokens[i - 1].is_punct(':') && tokens[i - 2].is_punct(':');
    const bool after_dot = i >= 1 && tokens[i - 1].is_punct('.');
    const bool defined = i >= 1 && tokens[i - 1].is_ident("type");
    if (after_path || after_dot || defined) continue;
    // `name!(…)`, not the `!` of `if !x`.
    const bool macro_call = i + 2 < tokens.size() && tokens[i + 1].is_punct('!') &&
                            tokens[i + 2].kind == TokenKind::Group;
    if (macro_call) {
      out.insert(t.text + "!");
    } else if (in_prelude(t)) {
      out.insert(t.text);
    }
  }
}

std::multiset<std::string> bare_names(const Tokens& tokens) {
  std::multiset<std::string> out;
  bare_names(tokens, out);
  return out;
}

// Fields of 1 and 4 limbs, in both byte orders, with a square root by one fixed power and by
// Tonelli-Shanks; the second asks the companion for its serde and zeroize items.
const char* const kFields[] = {
    "#[PrimeFieldModulus = \"97\"] #[PrimeFieldGenerator = \"5\"] "
    "#[PrimeFieldReprEndianness = \"little\"] struct Fp([u64; 1]);",
    "#[PrimeFieldModulus = "
    "\"52435875175126190479447740508185965837690552500527637822603658699938581184513\"] "
    "#[PrimeFieldGenerator = \"7\"] #[PrimeFieldReprEndianness = \"big\"] "
    "#[PrimeFieldExtrasWith = \"serde, zeroize\"] pub struct Fr([u64; 4]);"};

TEST(EmittedPaths, TheCompanionAndTheWarningItemsNameNoPreludeItemBare) {
  for (const char* field : kFields) {
    EXPECT_EQ(bare_names(prime_field_extras(lex(field)).tokens), std::multiset<std::string>{})
        << field;
  }
  const Warning warning{"PrimeFieldGenerator", kCallSite, "the generator is a residue"};
  EXPECT_EQ(bare_names(warning_items({warning}, {})), std::multiset<std::string>{});
}

// The limit: the main derive's own items write these bare. Its output for a sound field is
// fixed, so this list only documents it.
TEST(EmittedPaths, TheMainDerivesItemsNameTheseBare) {
  std::set<std::string> bare;
  for (const char* field : kFields) {
    for (const std::string& name : bare_names(prime_field(lex(field)).tokens)) bare.insert(name);
  }
  EXPECT_EQ(bare, (std::set<std::string>{"AsMut", "AsRef", "Clone", "Copy", "From", "Iterator",
                                         "None", "Ok", "Option", "Ord", "PartialOrd", "Sized",
                                         "Some", "stringify!", "write!"}));
}

// The constant-time arithmetic keeps the items the default has, headers and all, and its own
// bodies and items name no prelude item bare: no bare name is used more often than in the
// default's items.
TEST(EmittedPaths, TheConstantTimeArithmeticAddsNoBareName) {
  for (std::string field : kFields) {
    const std::multiset<std::string> by_default = bare_names(prime_field(lex(field)).tokens);
    field.insert(0, "#[PrimeFieldArithmetic = \"constant-time\"] ");
    const std::multiset<std::string> constant_time = bare_names(prime_field(lex(field)).tokens);
    EXPECT_TRUE(std::includes(by_default.begin(), by_default.end(), constant_time.begin(),
                              constant_time.end()))
        << field;
  }
}

}  // namespace
}  // namespace zelvor
