// The parameter record: the lookup of a helper attribute, the stops of reading the three with
// the spans they carry, how often each was given, and the facts that follow from the modulus.
#include "front/params.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emit/repr.hpp"
#include "front/item.hpp"
#include "front/lexer.hpp"
#include "front/meta.hpp"
#include "text/attributes.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

std::vector<MetaAttr> metas_of(const std::string& attrs) {
  return meta_attrs(parse_item(lex(attrs + " struct Fp([u64; 4]);")).attrs);
}

std::optional<std::string> value_of(std::string_view name, const std::string& attrs) {
  std::optional<Given> found = fetch_attr(name, metas_of(attrs));
  if (!found) return std::nullopt;
  return found->text;
}

// The Stop that `f` throws: its message and the line and column its span points at in
// `spans` (0:0 for the call site); "<no stop>" when it throws none.
template <typename F>
std::string stop_at(const SpanTable& spans, F&& f) {
  try {
    f();
  } catch (const Stop& stop) {
    const SourcePos p = stop.span() == kCallSite ? SourcePos{0, 0} : spans.at(stop.span() - 1);
    return std::to_string(p.line) + ":" + std::to_string(p.column) + " " + stop.message();
  }
  return "<no stop>";
}

const char* const kNotString = "attribute PrimeFieldModulus should be a string";

TEST(ParamsFetchAttr, ReadsTheFirstReadableAttributeOfThatName) {
  struct Case {
    const char* attrs;
    std::optional<std::string> value;  // nullopt: absent
  };
  const Case cases[] = {
      {"#[PrimeFieldModulus = \"7\"]", "7"},
      {"#[PrimeFieldModulus = r\"7\"]", "7"},
      {"#[PrimeFieldModulus = r#\"7\"#]", "7"},
      {"#[PrimeFieldModulus = \"\\x37\\u{38}_\\t\"]", "78_\t"},
      {"#[PrimeFieldModulus = \"\"]", ""},
      {"", std::nullopt},
      {"#[PrimeFieldGenerator = \"7\"] #[doc = \"x\"]", std::nullopt},
      // Other attributes in all three shapes, before and after, change nothing.
      {"/// Doc.\n#[repr(C)] #[inline] #[doc = \"x\"] #[PrimeFieldModulus = \"7\"] "
       "#[allow(dead_code)] #[PrimeFieldGenerator]",
       "7"},
      // The first one counts; a later malformed one is never looked at.
      {"#[PrimeFieldModulus = \"7\"] #[PrimeFieldModulus = \"11\"]", "7"},
      {"#[PrimeFieldModulus = \"7\"] #[PrimeFieldModulus = 11]", "7"},
      {"#[PrimeFieldModulus = \"7\"] #[PrimeFieldModulus]", "7"},
      // Unreadable attributes are passed over.
      {"#[PrimeFieldModulus = some_constant]", std::nullopt},
      {"#[PrimeFieldModulus = \"7\" + \"8\"]", std::nullopt},
      {"#[PrimeFieldModulus = ]", std::nullopt},
      {"#[PrimeFieldModulus = some_constant] #[PrimeFieldModulus = \"13\"]", "13"},
      {"#[PrimeFieldModulus(\"7\") extra]", std::nullopt},
      {"#[PrimeFieldModulus::<u8> = \"7\"]", std::nullopt},
      // Only the single plain identifier is the name.
      {"#[a::PrimeFieldModulus = 7]", std::nullopt},
      {"#[::PrimeFieldModulus = 7]", std::nullopt},
      {"#[PrimeFieldModulus::a = 7]", std::nullopt},
      {"#[r#PrimeFieldModulus = 7]", std::nullopt},
      {"#[primefieldmodulus = 7]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    EXPECT_EQ(value_of("PrimeFieldModulus", c.attrs), c.value);
  }
}

// Every other shape of the first one stops, at its value: the literal, the list, or the name of
// a bare path (`^` marks the column).
TEST(ParamsFetchAttr, StopsForEveryOtherShapeOfThatAttribute) {
  const std::pair<const char*, const char*> cases[] = {
      {"#[PrimeFieldModulus = 7]", "                      ^"},
      {"#[PrimeFieldModulus = 7.5]", "                      ^"},
      {"#[PrimeFieldModulus = -7]", "                      ^"},
      {"#[PrimeFieldModulus = true]", "                      ^"},
      {"#[PrimeFieldModulus = 'c']", "                      ^"},
      {"#[PrimeFieldModulus = b\"7\"]", "                      ^"},
      {"#[PrimeFieldModulus = br\"7\"]", "                      ^"},
      {"#[PrimeFieldModulus = c\"7\"]", "                      ^"},
      {"#[PrimeFieldModulus(\"7\")]", "                   ^"},
      {"#[PrimeFieldModulus(a, b = 1)]", "                   ^"},
      {"#[PrimeFieldModulus[\"7\"]]", "                   ^"},
      {"#[PrimeFieldModulus{\"7\"}]", "                   ^"},
      {"#[PrimeFieldModulus]", "  ^"},
      {"#[PrimeFieldModulus = 11] #[PrimeFieldModulus = \"7\"]", "                      ^"},
      {"#[doc = \"x\"] #[PrimeFieldModulus]", "               ^"},
  };
  for (const auto& [attrs, mark] : cases) {
    SCOPED_TRACE(attrs);
    SpanTable spans;
    const std::vector<MetaAttr> metas =
        meta_attrs(parse_item(lex(std::string(attrs) + " struct Fp;", &spans)).attrs);
    EXPECT_EQ(stop_at(spans, [&] { fetch_attr("PrimeFieldModulus", metas); }),
              "1:" + std::to_string(std::string_view(mark).find('^') + 1) + " " + kNotString);
  }
  const std::vector<MetaAttr> generator = metas_of("#[PrimeFieldGenerator(7)]");
  EXPECT_EQ(stop_at({}, [&] { fetch_attr("PrimeFieldGenerator", generator); }),
            "0:0 attribute PrimeFieldGenerator should be a string");
}

const std::string kAttrs =
    "#[PrimeFieldModulus = \"13\"]\n"
    "#[PrimeFieldGenerator = \"2\"]\n"
    "#[PrimeFieldReprEndianness = \"big\"]\n";

// The stops of reading the record, in the order the attributes are read, each where it points:
// a missing attribute has nothing to point at and stops at the call site (0:0).
TEST(ParamsRead, StopsInOrderAtTheAttributesValue) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "0:0 Please supply a PrimeFieldModulus attribute"},
      {"#[PrimeFieldGenerator(2)]\n#[PrimeFieldModulus = \"13\"]",
       "1:22 attribute PrimeFieldGenerator should be a string"},
      {"#[PrimeFieldModulus = \"0x13\"]",
       "1:23 PrimeFieldModulus should be a number: invalid digit found in string"},
      {"#[PrimeFieldModulus = \"\"]",
       "1:23 PrimeFieldModulus should be a number: cannot parse integer from empty string"},
      {"#[PrimeFieldModulus = \"1" + std::string(700, '0') + "\"]",
       "1:23 PrimeFieldModulus is too large: at most 2111 bits are supported"},
      {"#[PrimeFieldModulus = \"13\"]", "0:0 Please supply a PrimeFieldGenerator attribute"},
      {"#[PrimeFieldModulus = \"13\"] #[PrimeFieldGenerator = \"-2\"]",
       "1:53 PrimeFieldGenerator should be a number: invalid digit found in string"},
      {"#[PrimeFieldModulus = \"13\"] #[PrimeFieldGenerator = \"2\"]",
       "0:0 Please supply a PrimeFieldReprEndianness attribute"},
      {"#[PrimeFieldModulus = \"13\"] #[PrimeFieldGenerator = \"2\"]\n"
       "  #[PrimeFieldReprEndianness = \"Big\"]",
       "2:32 PrimeFieldReprEndianness should be 'big' or 'little': ()"},
      {"#[PrimeFieldModulus = \"13\"] #[PrimeFieldGenerator = \"2\"]\n"
       "#[PrimeFieldReprEndianness = b\"big\"]",
       "2:30 attribute PrimeFieldReprEndianness should be a string"},
      // A modulus that makes no field is read; the entry stops for it after the shape checks.
      {"#[PrimeFieldModulus = \"12\"] #[PrimeFieldGenerator = \"2\"]\n"
       "#[PrimeFieldReprEndianness = \"big\"]",
       "<no stop>"},
  };
  for (const auto& [attrs, stop] : cases) {
    SCOPED_TRACE(attrs);
    SpanTable spans;
    const Item item = parse_item(lex(attrs + "\nstruct Fp([u64; 1]);", &spans));
    EXPECT_EQ(stop_at(spans, [&] { read_params(item); }), stop);
  }
}

TEST(ParamsRead, KeepsWhereAndHowOftenEachWasGiven) {
  SpanTable spans;
  const Item item = parse_item(
      lex("#[PrimeFieldReprEndianness = \"little\"]\n"
          "#[PrimeFieldModulus = \"1_000_003\"]\n"
          "#[PrimeFieldModulus = 7] #[PrimeFieldGenerator = r\"2\"] #[PrimeFieldModulus]\n"
          "#[PrimeFieldReprEndianness = \"big\"] struct Fp([u64; 1]);",
          &spans));
  const Params p = read_params(item);
  auto at = [&](SpanId span) {
    return std::to_string(spans.at(span - 1).line) + ":" +
           std::to_string(spans.at(span - 1).column);
  };
  EXPECT_EQ(p.modulus.value, BigUint(1000003));
  EXPECT_EQ(p.modulus.text, "1_000_003");
  EXPECT_EQ(at(p.modulus.span), "2:23");
  EXPECT_EQ(p.modulus.count(), 3u);
  ASSERT_EQ(p.modulus.ignored.size(), 2u);
  EXPECT_EQ(at(p.modulus.ignored[0]), "3:23");
  EXPECT_EQ(at(p.modulus.ignored[1]), "3:58");  // the bare path's name
  EXPECT_EQ(p.generator.value, BigUint(2));
  EXPECT_EQ(p.generator.text, "2");
  EXPECT_EQ(at(p.generator.span), "3:50");
  EXPECT_EQ(p.generator.count(), 1u);
  EXPECT_EQ(p.endianness.value, ReprEndianness(ReprEndianness::Little));
  EXPECT_EQ(at(p.endianness.span), "1:30");
  ASSERT_EQ(p.endianness.ignored.size(), 1u);
  EXPECT_EQ(at(p.endianness.ignored[0]), "4:30");
  // Every helper attribute the shim declares, in its order, for what concerns each alike.
  const std::vector<const Given*> given = p.given();
  ASSERT_EQ(given.size(), attributes::kHelpers.size());
  for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(given[i]->name, attributes::kHelpers[i]);
}

TEST(ParamsFacts, FollowFromTheModulus) {
  struct Case {
    const char* m;
    std::size_t limbs;
    bool field;
    std::uint32_t s;
    std::uint64_t t;  // when it fits
    SqrtForm sqrt;
  };
  const Case cases[] = {
      {"3", 1, true, 1, 1, SqrtForm::FixedPower},
      {"7", 1, true, 1, 3, SqrtForm::FixedPower},
      {"13", 1, true, 2, 3, SqrtForm::TonelliShanks},
      {"17", 1, true, 4, 1, SqrtForm::TonelliShanksOne},
      {"65537", 1, true, 16, 1, SqrtForm::TonelliShanksOne},
      {"18446744069414584321", 2, true, 32, 0xffffffff, SqrtForm::TonelliShanks},
      // Nothing more is known of a modulus that makes no field.
      {"0", 1, false, 0, 0, SqrtForm::FixedPower},
      {"1", 1, false, 0, 0, SqrtForm::FixedPower},
      {"2", 1, false, 0, 0, SqrtForm::FixedPower},
      {"18446744073709551616", 2, false, 0, 0, SqrtForm::FixedPower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    const Params p = params_of(*BigUint::from_decimal(c.m), 5, ReprEndianness::Big);
    EXPECT_EQ(p.limbs, c.limbs);
    EXPECT_EQ(p.field_modulus, c.field);
    EXPECT_EQ(p.s, c.s);
    EXPECT_EQ(p.t, BigUint(c.t));
    EXPECT_EQ(p.sqrt, c.sqrt);
    EXPECT_EQ(stop_at({}, [&] { p.require_field_modulus(); }),
              c.field ? "<no stop>" : "0:0 PrimeFieldModulus must be an odd number greater than 2");
  }
  // The stop of a modulus that makes no field is at its literal.
  SpanTable spans;
  const Params even =
      read_params(parse_item(lex("#[PrimeFieldModulus = \"4\"] #[PrimeFieldGenerator = \"3\"] "
                                 "#[PrimeFieldReprEndianness = \"big\"] struct Fp([u64; 1]);",
                                 &spans)));
  EXPECT_EQ(stop_at(spans, [&] { even.require_field_modulus(); }),
            "1:23 PrimeFieldModulus must be an odd number greater than 2");
}

TEST(ParamsLimbCount, IsTheSmallestCountHoldingTwiceTheModulus) {
  struct Case {
    const char* hex;
    std::size_t limbs;
    std::size_t constant_time;  // under 2^(64N) > m
  };
  const Case cases[] = {
      {"0", 1, 1},
      {"7", 1, 1},
      {"7fffffffffffffff", 1, 1},  // 2^63 - 1
      {"8000000000000000", 1, 1},  // 2^63: 2m is exactly 2^64
      {"8000000000000001", 2, 1},
      {"ffffffff00000001", 2, 1},   // 2^64 - 2^32 + 1
      {"ffffffffffffffff", 2, 1},   // 2^64 - 1
      {"10000000000000000", 2, 2},  // 2^64
      {"7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed", 4, 4},  // 2^255 - 19
      {"8000000000000000000000000000000000000000000000000000000000000000", 4, 4},  // 2^255
      {"fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f", 5, 4},  // secp256k1
      {"ffffffff00000001000000000000000000000000ffffffffffffffffffffffff", 5, 4},  // P-256
      {"1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffff"
       "ffffaaab",
       6, 6},  // 381 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    std::optional<BigUint> m = BigUint::from_radix(c.hex, 16);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(limb_count(*m), c.limbs);
    EXPECT_EQ(limb_count(*m, Arithmetic::ConstantTime), c.constant_time);
  }
}

// The arithmetic attribute is optional; the first one counts and the later ones are recorded
// for their warnings; what it cannot read is a compile error at its value, not a stop.
TEST(ParamsArithmetic, ReadsTheFirstAndReportsWhatItCannotRead) {
  struct Case {
    const char* attr;
    Arithmetic arithmetic;
    std::size_t limbs;
    std::size_t ignored;
    const char* error;  // "" for none; the error is at 1:N, the value's column
  };
  const std::string unknown =
      "PrimeFieldArithmetic has no arithmetic \"fast\"; it takes \"constant-time\", or leave the "
      "attribute out for the default arithmetic";
  const std::string not_string =
      "PrimeFieldArithmetic takes a string: write `#[PrimeFieldArithmetic = \"constant-time\"]`, "
      "or leave the attribute out for the default arithmetic";
  const Case cases[] = {
      {"", Arithmetic::Default, 5, 0, ""},
      {"#[PrimeFieldArithmetic = \"constant-time\"]", Arithmetic::ConstantTime, 4, 0, ""},
      {"#[PrimeFieldArithmetic = r\"constant-time\"] #[PrimeFieldArithmetic(x)]",
       Arithmetic::ConstantTime, 4, 1, ""},
      {"#[PrimeFieldArithmetic = \"fast\"]", Arithmetic::Default, 5, 0, unknown.c_str()},
      {"#[PrimeFieldArithmetic = \"Constant-Time\"]", Arithmetic::Default, 5, 0, nullptr},
      {"#[PrimeFieldArithmetic(\"constant-time\")]", Arithmetic::Default, 5, 0, not_string.c_str()},
      {"#[PrimeFieldArithmetic = 1]", Arithmetic::Default, 5, 0, not_string.c_str()},
      {"#[PrimeFieldArithmetic]", Arithmetic::Default, 5, 0, not_string.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    const Params p = read_params(parse_item(
        lex(std::string(c.attr) +
            " #[PrimeFieldModulus = "
            "\"115792089237316195423570985008687907853269984665640564039457584007908834671663\"] "
            "#[PrimeFieldGenerator = \"3\"] #[PrimeFieldReprEndianness = \"big\"] "
            "struct Fp([u64; 4]);")));
    EXPECT_EQ(p.arithmetic.value, c.arithmetic);
    EXPECT_EQ(p.constant_time(), c.arithmetic == Arithmetic::ConstantTime);
    EXPECT_EQ(p.limbs, c.limbs);
    EXPECT_EQ(p.arithmetic.ignored.size(), c.ignored);
    if (c.error == nullptr) {
      EXPECT_TRUE(p.arithmetic_error.has_value());
    } else if (*c.error == '\0') {
      EXPECT_FALSE(p.arithmetic_error.has_value());
    } else {
      ASSERT_TRUE(p.arithmetic_error.has_value());
      EXPECT_EQ(p.arithmetic_error->message, c.error);
    }
  }
}

}  // namespace
}  // namespace zelvor
