// Big-integer helpers, the field constants and the square-root bodies.
#include "emit/constants.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emit/repr.hpp"
#include "emit/sqrt.hpp"
#include "golden.hpp"
#include "num/field_constants.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

// The value crosses as decimal text, so the two number types need no common limb layout. The
// dereference relies on the parse succeeding.
BigUint from_mpz(const mpz_class& v) { return *BigUint::from_decimal(v.get_str(10)); }

// Runs f and turns a Stop into its message, so a test can compare the text with EXPECT_EQ. Another
// exception type is not caught here and fails the test by itself.
std::string stop_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Stop& s) {
    return s.message();
  }
  // Reached when f returns normally; the placeholder differs from the expected messages, so a
  // missing stop shows up as a plain string mismatch.
  return "(no stop)";
}

// The tokens between `=` and `;` of the item `const NAME` or `type NAME`.
Tokens item_value(const Tokens& out, const std::string& name) {
  // Walks the top-level tokens and takes the first match; a bracket or parenthesis group is one
  // token whose contents sit in children, so nothing inside a group is searched. Testing i + 1
  // keeps the name lookup in range and makes an empty stream skip the loop.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if ((out[i].is_ident("const") || out[i].is_ident("type")) && out[i + 1].is_ident(name)) {
      // Starts after the name and skips the type annotation, if there is one, up to the `=`.
      std::size_t p = i + 2;
      while (p < out.size() && !out[p].is_punct('=')) ++p;
      Tokens value;
      // The first ++p steps over the `=`. The `;` inside `[u8; 8usize]` belongs to the bracket
      // group's children, so it does not end the value early.
      for (++p; p < out.size() && !out[p].is_punct(';'); ++p) value.push_back(out[p]);
      return value;
    }
  }
  // Records a failure without ending the test; the caller goes on with an empty token list.
  ADD_FAILURE() << "no item " << name;
  return {};
}

// The number a literal such as `61u32` or `8u64` denotes; the suffix must be `suffix`.
mpz_class literal_value(const Token& t, const std::string& suffix) {
  EXPECT_EQ(t.kind, TokenKind::Literal);
  // Strictly greater, so at least one digit must remain in front of the suffix.
  EXPECT_GT(t.text.size(), suffix.size());
  EXPECT_EQ(t.text.substr(t.text.size() - suffix.size()), suffix) << t.text;
  std::string digits = t.text.substr(0, t.text.size() - suffix.size());
  // Digits alone are accepted, which rules out hexadecimal such as `0x11u8` and separators such as
  // `1_000u64`.
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << t.text;
  return mpz_class(digits, 10);
}

// The elements of a bracket group `[a S, b S, …,]`, each followed by a comma.
std::vector<mpz_class> array_values(const Token& group, const std::string& suffix) {
  std::vector<mpz_class> out;
  EXPECT_TRUE(group.is_group(Delimiter::Bracket));
  const Tokens& c = group.children;
  // Each element brings its own comma, the last one included, so the child count is even: `[5u64,
  // 1u64,]` has four children. Elements sit at even positions and commas at odd ones.
  EXPECT_EQ(c.size() % 2, 0u);
  for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
    out.push_back(literal_value(c[i], suffix));
    EXPECT_TRUE(c[i + 1].is_punct(','));
  }
  return out;
}

// The value of `const NAME: $Name = $Name([…]);`, checking it has exactly `limbs` limbs.
mpz_class element_value(const Tokens& out, const std::string& name, std::size_t limbs) {
  Tokens v = item_value(out, name);
  EXPECT_EQ(v.size(), 2u) << name;
  // EXPECT_EQ does not leave the function, so this return keeps v[0] and v[1] from being read when
  // the item does not have the two-token form of a name and a parenthesised group.
  if (v.size() != 2) return 0;
  EXPECT_TRUE(v[0].is_ident("Fp"));
  EXPECT_TRUE(v[1].is_group(Delimiter::Parenthesis));
  EXPECT_EQ(v[1].children.size(), 1u);
  std::vector<mpz_class> l = array_values(v[1].children.at(0), "u64");
  EXPECT_EQ(l.size(), limbs) << name;
  mpz_class value = 0;
  // Limbs are stored least significant first, so the fold starts at the last one: [5, 1] gives 1,
  // then 1 * 2^64 + 5. Counting with i-- > 0 ends correctly for an unsigned index and leaves 0 for
  // an empty list.
  for (std::size_t i = l.size(); i-- > 0;) value = (value << 64) + l[i];
  return value;
}

// Smallest n with 2^(64n) >= 2m, which leaves a spare bit above the modulus. 2^61 - 1 fits one
// limb, but 2^64 - 2^32 + 1 needs two, because its double exceeds 2^64 although the modulus itself
// has 64 bits.
std::size_t limbs_for(const mpz_class& m) {
  std::size_t n = 1;
  while ((mpz_class(1) << (64 * n)) < 2 * m) ++n;
  return n;
}

// Builds both token streams for a field named Fp, constants first and square-root body second.
// Every test that goes through here also compares the limb count in Params with limbs_for, which
// the tests compute separately. g is the plain generator, not its Montgomery form.
std::pair<Tokens, Tokens> derive(const mpz_class& m, std::uint64_t g) {
  const Params params = params_of(from_mpz(m), BigUint(g), ReprEndianness::Little);
  EXPECT_EQ(params.limbs, limbs_for(m));
  return {prime_field_constants(Token::ident("Fp"), params), sqrt_impl(Token::ident("Fp"), params)};
}

// ---------------------------------------------------------------------------------------------
// Big-integer helpers

TEST(ConstantsHelpers, NumBits) {
  // Zero has no bits at all. The cases at 64 and 65 bits sit on either side of a limb boundary.
  EXPECT_EQ(biguint_num_bits(BigUint(0)), 0u);
  EXPECT_EQ(biguint_num_bits(BigUint(1)), 1u);
  EXPECT_EQ(biguint_num_bits(BigUint(~std::uint64_t{0})), 64u);
  EXPECT_EQ(biguint_num_bits(BigUint(1) << 64), 65u);
  EXPECT_EQ(biguint_num_bits((BigUint(1) << 521) - 1), 521u);
}

TEST(ConstantsHelpers, RealU64Vec) {
  using V = std::vector<std::uint64_t>;
  // Zero is still padded to the requested length.
  EXPECT_EQ(biguint_to_real_u64_vec(BigUint(0), 3), (V{0, 0, 0}));
  EXPECT_EQ(biguint_to_real_u64_vec(BigUint(8), 1), (V{8}));
  EXPECT_EQ(biguint_to_real_u64_vec((BigUint(1) << 64) + 5, 2), (V{5, 1}));
  // The padding goes on the most significant end, which is the back of the vector, so the value
  // stays the same.
  EXPECT_EQ(biguint_to_real_u64_vec((BigUint(1) << 64) + 5, 4), (V{5, 1, 0, 0}));
  // 2^64 + 5 needs two limbs; asking for one must stop rather than drop the high limb.
  EXPECT_EQ(stop_message([] { biguint_to_real_u64_vec((BigUint(1) << 64) + 5, 1); }),
            "assertion failed: ret.len() == limbs");
  EXPECT_EQ(stop_message([] { biguint_to_real_u64_vec(BigUint(1), 0); }),
            "assertion failed: ret.len() == limbs");
}

TEST(ConstantsHelpers, U64VecLiteral) {
  EXPECT_TOKENS(biguint_to_u64_vec(BigUint(8), 1), "[8u64,]");
  EXPECT_TOKENS(biguint_to_u64_vec((BigUint(1) << 64) + 5, 2), "[5u64, 1u64,]");
  EXPECT_TOKENS(biguint_to_u64_vec(BigUint(0), 3), "[0u64, 0u64, 0u64,]");
  // Decimal, never hexadecimal, also for the largest limb.
  EXPECT_TOKENS(biguint_to_u64_vec(BigUint(~std::uint64_t{0}), 1), "[18446744073709551615u64,]");
  // 2^128 is the smallest value that needs a third limb. The literal form stops with the same
  // message as biguint_to_real_u64_vec.
  EXPECT_EQ(stop_message([] { biguint_to_u64_vec(BigUint(1) << 128, 2); }),
            "assertion failed: ret.len() == limbs");
}

// ---------------------------------------------------------------------------------------------
// Field constants

TEST(ConstantsGolden, Modulus17Complete) {
  // 2^8 = 1 mod 17, so R = 2^64 mod 17 = 1 and Montgomery form equals the plain value, which lets
  // the numbers be checked by hand. Half is 9 since 2 * 9 = 18; 16 = 2^4 * 1 gives S = 4 and root
  // 3^1 = 3, with inverse 6 since 3 * 6 = 18; DELTA is 3^16 = 1. INV * 17 = 2^64 - 1, and 64 - 5 =
  // 59 bits are shaved.
  auto [constants, sqrt] = derive(17, 3);
  EXPECT_TOKENS(constants, R"rs(
    type REPR_BYTES = [u8; 8usize];
    type REPR_BITS = REPR_BYTES;
    #[doc = r" This is the modulus m of the prime field"]
    const MODULUS: REPR_BITS = [17u8, 0u8, 0u8, 0u8, 0u8, 0u8, 0u8, 0u8,];
    #[doc = r" This is the modulus m of the prime field in limb form"]
    const MODULUS_LIMBS: Fp = Fp([17u64,]);
    #[doc = r" This is the modulus m of the prime field in hex string form"]
    const MODULUS_STR: &'static str = "0x11";
    #[doc = r" The number of bits needed to represent the modulus."]
    const MODULUS_BITS: u32 = 5u32;
    #[doc = r" The number of bits that must be shaved from the beginning of"]
    #[doc = r" the representation when randomly sampling."]
    const REPR_SHAVE_BITS: u32 = 59u32;
    #[doc = r" 2^{limbs*64} mod m"]
    const R: Fp = Fp([1u64,]);
    #[doc = r" 2^{limbs*64*2} mod m"]
    const R2: Fp = Fp([1u64,]);
    #[doc = r" -(m^{-1} mod m) mod m"]
    const INV: u64 = 1085102592571150095u64;
    #[doc = r" 2^{-1} mod m"]
    const TWO_INV: Fp = Fp([9u64,]);
    #[doc = r" Multiplicative generator of `MODULUS` - 1 order, also quadratic"]
    #[doc = r" nonresidue."]
    const GENERATOR: Fp = Fp([3u64,]);
    #[doc = r" 2^s * t = MODULUS - 1 with t odd"]
    const S: u32 = 4u32;
    #[doc = r" 2^s root of unity computed by GENERATOR^t"]
    const ROOT_OF_UNITY: Fp = Fp([3u64,]);
    #[doc = r" (2^s)^{-1} mod m"]
    const ROOT_OF_UNITY_INV: Fp = Fp([6u64,]);
    #[doc = r" GENERATOR^{2^s}"]
    const DELTA: Fp = Fp([1u64,]);
  )rs");
}

TEST(ConstantsGolden, Mersenne61) {
  auto [c, sqrt] = derive((mpz_class(1) << 61) - 1, 37);
  EXPECT_TOKENS(item_value(c, "REPR_BYTES"), "[u8; 8usize]");
  EXPECT_TOKENS(item_value(c, "REPR_BITS"), "REPR_BYTES");
  // Little-endian bytes: seven full ones cover 56 bits, and the remaining 5 bits give 2^5 - 1 =
  // 31.
  EXPECT_TOKENS(item_value(c, "MODULUS"),
                "[255u8, 255u8, 255u8, 255u8, 255u8, 255u8, 255u8, 31u8,]");
  EXPECT_TOKENS(item_value(c, "MODULUS_LIMBS"), "Fp([2305843009213693951u64,])");
  EXPECT_TOKENS(item_value(c, "MODULUS_STR"), R"("0x1fffffffffffffff")");
  EXPECT_TOKENS(item_value(c, "MODULUS_BITS"), "61u32");
  EXPECT_TOKENS(item_value(c, "REPR_SHAVE_BITS"), "3u32");
  // 2^61 = 1 mod m, so R = 2^64 = 2^3 = 8 and R2 = 64.
  EXPECT_TOKENS(item_value(c, "R"), "Fp([8u64,])");
  EXPECT_TOKENS(item_value(c, "R2"), "Fp([64u64,])");
  // This is 2^61 + 1, and (2^61 + 1)(2^61 - 1) = 2^122 - 1, which is -1 mod 2^64.
  EXPECT_TOKENS(item_value(c, "INV"), "2305843009213693953u64");
  // Half is 2^60; times R it is 2^63, which reduces to 2^2 = 4.
  EXPECT_TOKENS(item_value(c, "TWO_INV"), "Fp([4u64,])");
  // Montgomery form of 37, that is 37 * 8 = 296.
  EXPECT_TOKENS(item_value(c, "GENERATOR"), "Fp([296u64,])");
  EXPECT_TOKENS(item_value(c, "S"), "1u32");
  // With S = 1 the root is -1, stored as -8 mod m = m - 8. Since -1 is its own inverse, the next
  // constant has the same value.
  EXPECT_TOKENS(item_value(c, "ROOT_OF_UNITY"), "Fp([2305843009213693943u64,])");
  EXPECT_TOKENS(item_value(c, "ROOT_OF_UNITY_INV"), "Fp([2305843009213693943u64,])");
  // DELTA is 37^2 = 1369, times R = 8.
  EXPECT_TOKENS(item_value(c, "DELTA"), "Fp([10952u64,])");
}

TEST(ConstantsGolden, Goldilocks) {
  // This modulus fills 64 bits yet takes two limbs, so the representation has 16 bytes and the
  // upper limb of each element is zero.
  auto [c, sqrt] = derive((mpz_class(1) << 64) - (mpz_class(1) << 32) + 1, 7);
  EXPECT_TOKENS(item_value(c, "REPR_BYTES"), "[u8; 16usize]");
  EXPECT_TOKENS(item_value(c, "MODULUS"),
                "[1u8, 0u8, 0u8, 0u8, 255u8, 255u8, 255u8, 255u8,"
                " 0u8, 0u8, 0u8, 0u8, 0u8, 0u8, 0u8, 0u8,]");
  EXPECT_TOKENS(item_value(c, "MODULUS_LIMBS"), "Fp([18446744069414584321u64, 0u64,])");
  EXPECT_TOKENS(item_value(c, "MODULUS_STR"), R"("0xffffffff00000001")");
  EXPECT_TOKENS(item_value(c, "MODULUS_BITS"), "64u32");
  // 128 - 64: the whole upper limb is shaved.
  EXPECT_TOKENS(item_value(c, "REPR_SHAVE_BITS"), "64u32");
  // Here R is 2^128. From 2^64 = 2^32 - 1 mod m follows 2^96 = -1, so R = -2^32, stored as m -
  // 2^32. Squaring gives 2^64 = 2^32 - 1 for R2.
  EXPECT_TOKENS(item_value(c, "R"), "Fp([18446744065119617025u64, 0u64,])");
  EXPECT_TOKENS(item_value(c, "R2"), "Fp([4294967295u64, 0u64,])");
  EXPECT_TOKENS(item_value(c, "INV"), "18446744069414584319u64");
  EXPECT_TOKENS(item_value(c, "TWO_INV"), "Fp([18446744067267100673u64, 0u64,])");
  // 7 * R = -7 * 2^32, stored as m - 30064771072.
  EXPECT_TOKENS(item_value(c, "GENERATOR"), "Fp([18446744039349813249u64, 0u64,])");
  EXPECT_TOKENS(item_value(c, "S"), "32u32");
  EXPECT_TOKENS(item_value(c, "ROOT_OF_UNITY"), "Fp([959634606461954525u64, 0u64,])");
  EXPECT_TOKENS(item_value(c, "ROOT_OF_UNITY_INV"), "Fp([15153700909356594743u64, 0u64,])");
  EXPECT_TOKENS(item_value(c, "DELTA"), "Fp([6717442245233681675u64, 0u64,])");
}

// The derive does not test primality, so an odd composite modulus gets exactly the constants
// the definitions give: inverses are Fermat powers, which are not inverses here.
TEST(ConstantsGolden, CompositeModulusKeepsFermatPowers) {
  // m = 15: R = 2^64 mod 15 = 1; 2^13 mod 15 = 2, while (m + 1) / 2 = 8 would be the inverse.
  auto [c, sqrt] = derive(15, 2);
  // With R = 1 the limbs below are the plain values, so they compare directly with the powers
  // worked out in these comments.
  EXPECT_TOKENS(item_value(c, "R"), "Fp([1u64,])");
  EXPECT_TOKENS(item_value(c, "TWO_INV"), "Fp([2u64,])");
  // t = 7, S = 1: the root 2^7 mod 15 = 8; 8^13 mod 15 = 8 (8^2 = 4, 8^4 = 1), its inverse 2.
  EXPECT_TOKENS(item_value(c, "ROOT_OF_UNITY"), "Fp([8u64,])");
  // Root and stored inverse are both 8, and 8 * 8 = 64 = 4 mod 15. The test pins the power m - 2 =
  // 13 as the rule for both inverses, whatever the modulus.
  EXPECT_TOKENS(item_value(c, "ROOT_OF_UNITY_INV"), "Fp([8u64,])");
}

// The sixteen items in their fixed order, and no others.
TEST(ConstantsGolden, ItemOrderAndNothingElse) {
  auto [c, sqrt] = derive(97, 5);
  std::vector<std::string> names;
  // Collects the name after each top-level `const` or `type`. Comparing the whole list catches a
  // missing, repeated or moved item at once.
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    if (c[i].is_ident("const") || c[i].is_ident("type")) names.push_back(c[i + 1].text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"REPR_BYTES", "REPR_BITS", "MODULUS", "MODULUS_LIMBS",
                                             "MODULUS_STR", "MODULUS_BITS", "REPR_SHAVE_BITS", "R",
                                             "R2", "INV", "TWO_INV", "GENERATOR", "S",
                                             "ROOT_OF_UNITY", "ROOT_OF_UNITY_INV", "DELTA"}));
}

TEST(ConstantsStop, ModulusMustBeOddAboveTwo) {
  // 0, 1 and 2 are too small, 4 and 10 are even. Both params_of and prime_field_constants run
  // inside the lambda, so the stop is caught whichever of them raises it.
  for (std::uint64_t m : {0, 1, 2, 4, 10}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(stop_message([m] {
                prime_field_constants(Token::ident("Fp"),
                                      params_of(BigUint(m), 2, ReprEndianness::Little));
              }),
              "PrimeFieldModulus must be an odd number greater than 2");
  }
}

// The definitions of the constants, checked with GMP on primes of every limb count 1 to 9
// and a generator that is a quadratic non-residue.
TEST(ConstantsMath, DefinitionsHoldForPrimes) {
  std::vector<mpz_class> primes = {
      3,
      13,
      17,
      41,
      97,
      (mpz_class(1) << 61) - 1,
      (mpz_class(1) << 64) - (mpz_class(1) << 32) + 1,
      (mpz_class(1) << 127) - 1,
      (mpz_class(1) << 255) - 19,
      mpz_class("52435875175126190479447740508185965837690552500527637822603658699938581184513"),
      (mpz_class(1) << 256) - (mpz_class(1) << 32) - 977,
      mpz_class("0x1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ff"
                "ffb9feffffffffaaab"),
      (mpz_class(1) << 521) - 1,
  };
  // Adds the first prime above 2^(64k - 10). It lies far above 2^(64(k - 1)) and its double stays
  // below 2^(64k), so limbs_for gives exactly k. The fixed list has no modulus of 3, 7 or 8 limbs;
  // those come from here.
  for (std::size_t k = 1; k <= 9; ++k) {
    mpz_class p;
    mpz_class start = mpz_class(1) << (64 * k - 10);
    mpz_nextprime(p.get_mpz_t(), start.get_mpz_t());
    primes.push_back(p);
  }
  // Ten entries, so a limb count from 1 to 9 is its own index and entry 0 stays unused.
  std::vector<bool> limb_counts(10, false);
  for (const mpz_class& m : primes) {
    SCOPED_TRACE(m.get_str(10));
    // The checks below use modular inverses and the order of the root, which need a prime; a
    // mistyped modulus ends the test here.
    ASSERT_NE(mpz_probab_prime_p(m.get_mpz_t(), 30), 0);
    std::size_t n = limbs_for(m);
    limb_counts.at(n) = true;
    // Searches for the smallest non-residue. It need not generate the whole group: g^((m-1)/2) =
    // -1 is enough for g^t to have order exactly 2^s.
    std::uint64_t g = 2;
    while (mpz_legendre(mpz_class(g).get_mpz_t(), m.get_mpz_t()) != -1) ++g;

    auto [c, sqrt] = derive(m, g);
    mpz_class r = mpz_class(1) << (64 * n);
    r %= m;
    mpz_class r_inv;
    // The inverse exists because m is odd and R is a power of two.
    ASSERT_NE(mpz_invert(r_inv.get_mpz_t(), r.get_mpz_t(), m.get_mpz_t()), 0);
    // Leaves Montgomery form: a stored value a * R becomes a. The explicit return type forces
    // evaluation; without it the lambda would return a GMP expression object that may refer to
    // temporaries already gone.
    auto plain = [&](const mpz_class& mont) -> mpz_class { return mont * r_inv % m; };
    auto powm = [&](const mpz_class& b, const mpz_class& e) {
      mpz_class out;
      mpz_powm(out.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
      return out;
    };

    // Splits m - 1 into 2^s * t with t odd. As m is odd, s is at least 1, so the shift by s - 1
    // further down cannot wrap.
    mpz_class t = m - 1;
    std::uint32_t s = 0;
    while (t % 2 == 0) {
      t /= 2;
      ++s;
    }

    Tokens bytes = item_value(c, "MODULUS");
    ASSERT_EQ(bytes.size(), 1u);
    std::vector<mpz_class> b = array_values(bytes[0], "u8");
    // Checked before the fold, so a short or overlong array is reported as such even when zero
    // padding would leave the value unchanged.
    ASSERT_EQ(b.size(), 8 * n);
    mpz_class from_bytes = 0;
    for (std::size_t i = b.size(); i-- > 0;) from_bytes = from_bytes * 256 + b[i];
    EXPECT_EQ(from_bytes, m);

    EXPECT_TOKENS(item_value(c, "REPR_BYTES"), "[u8; " + std::to_string(8 * n) + "usize]");
    EXPECT_EQ(element_value(c, "MODULUS_LIMBS", n), m);
    EXPECT_TOKENS(item_value(c, "MODULUS_STR"), "\"0x" + m.get_str(16) + "\"");
    // For base 2 GMP's size is exact, so it can serve as the bit length.
    std::size_t bits = mpz_sizeinbase(m.get_mpz_t(), 2);
    EXPECT_EQ(literal_value(item_value(c, "MODULUS_BITS").at(0), "u32"), bits);
    EXPECT_EQ(literal_value(item_value(c, "REPR_SHAVE_BITS").at(0), "u32"), 64 * n - bits);
    EXPECT_EQ(element_value(c, "R", n), r);
    EXPECT_EQ(element_value(c, "R2", n), r * r % m);

    mpz_class inv = literal_value(item_value(c, "INV").at(0), "u64");
    // Arithmetic mod 2^64 sees just the lowest limb of m, so one word of INV is enough at any limb
    // count.
    mpz_class m0 = m % (mpz_class(1) << 64);
    EXPECT_EQ((inv * m0 + 1) % (mpz_class(1) << 64), 0) << "INV * m0 = -1 mod 2^64";

    // The constant is stored times R, so it goes through plain before the product with 2 is
    // compared with 1.
    EXPECT_EQ(plain(element_value(c, "TWO_INV", n)) * 2 % m, 1);
    EXPECT_EQ(element_value(c, "GENERATOR", n), g * r % m);
    EXPECT_EQ(literal_value(item_value(c, "S").at(0), "u32"), s);

    mpz_class root = plain(element_value(c, "ROOT_OF_UNITY", n));
    EXPECT_EQ(powm(root, mpz_class(1) << s), 1);
    // The previous check alone would also accept a root of 1 or of a smaller order; reaching -1
    // one squaring earlier excludes those.
    EXPECT_EQ(powm(root, mpz_class(1) << (s - 1)), m - 1) << "order exactly 2^S";
    EXPECT_EQ(root, powm(g, t));
    EXPECT_EQ(plain(element_value(c, "ROOT_OF_UNITY_INV", n)) * root % m, 1);
    // DELTA is g^(2^s), brought into Montgomery form by the factor r to match the stored limbs.
    EXPECT_EQ(element_value(c, "DELTA", n), powm(g, mpz_class(1) << s) * r % m);

    // The square root's variant follows m mod 4.
    ASSERT_GE(sqrt.size(), 8u);
    // For m = 3 mod 4 the first statement after the import binds `sqrt`, a single power; otherwise
    // it binds `w`, the start of the Tonelli-Shanks loop.
    bool fixed = m % 4 == 3;
    EXPECT_TRUE(sqrt[0].is_ident("use"));
    std::size_t semi = 0;
    while (!sqrt[semi].is_punct(';')) ++semi;
    EXPECT_TRUE(sqrt[semi + 1].is_ident("let"));
    EXPECT_TRUE(sqrt[semi + 2].is_ident(fixed ? "sqrt" : "w"));
  }
  // Fails if an edit to the prime list leaves one of the limb counts without a modulus.
  for (std::size_t k = 1; k <= 9; ++k) EXPECT_TRUE(limb_counts[k]) << k << " limbs";
}

// ---------------------------------------------------------------------------------------------
// Square-root bodies

std::string fixed_power_golden(const std::string& chain) {
  // The chain is the inside of the block and ends in the expression for self^((m + 1) / 4). That
  // power is a root just for squares, so the body squares it and compares with self to decide
  // whether the option holds a value.
  return "use ::zelvor::derive::subtle::ConstantTimeEq;"
         " let sqrt = { " +
         chain +
         " };"
         " ::zelvor::derive::subtle::CtOption::new(sqrt, (sqrt * &sqrt).ct_eq(self),)";
}

// Expected body for m = 1 mod 4, where w computes self^((t - 1) / 2) for m - 1 = 2^S * t. Then x =
// self^((t + 1) / 2) and b = self^t, so x^2 = self * b; the loop multiplies in powers of the root
// until b is 1 and x is the root of a square.
std::string tonelli_shanks_golden(const std::string& w) {
  // The modulus enters the text through w alone, as S and ROOT_OF_UNITY appear by name; one
  // template therefore serves every modulus of this variant.
  return R"rs(
    use ::zelvor::derive::subtle::{ConditionallySelectable, ConstantTimeEq};
    let w = { )rs" +
         w + R"rs( };
    let mut v = S;
    let mut x = *self * &w;
    let mut b = x * &w;
    let mut z = ROOT_OF_UNITY;
    for max_v in (1..=S).rev() {
      let mut k = 1;
      let mut tmp = b.square();
      let mut j_less_than_v: ::zelvor::derive::subtle::Choice = 1.into();
      for j in 2..max_v {
        let tmp_is_one = tmp.ct_eq(&Fp::ONE);
        let squared = Fp::conditional_select(&tmp, &z, tmp_is_one).square();
        tmp = Fp::conditional_select(&squared, &tmp, tmp_is_one);
        let new_z = Fp::conditional_select(&z, &squared, tmp_is_one);
        j_less_than_v &= !j.ct_eq(&v);
        k = u32::conditional_select(&j, &k, tmp_is_one);
        z = Fp::conditional_select(&z, &new_z, j_less_than_v);
      }
      let result = x * &z;
      x = Fp::conditional_select(&result, &x, b.ct_eq(&Fp::ONE));
      z = z.square();
      b *= &z;
      v = k;
    }
    ::zelvor::derive::subtle::CtOption::new(x, (x * &x).ct_eq(self),)
  )rs";
}

TEST(SqrtBody, Mersenne61FixedPower) {
  std::string chain = "let t0 = self;";
  // (m + 1) / 4 = 2^59, a single set bit, so the chain is 59 squarings with no multiplication.
  for (int i = 1; i <= 59; ++i) {
    chain += " let t" + std::to_string(i) + " = t" + std::to_string(i - 1) + ".square();";
  }
  chain += " t59";
  auto [c, sqrt] = derive((mpz_class(1) << 61) - 1, 37);
  EXPECT_TOKENS(sqrt, fixed_power_golden(chain));
}

TEST(SqrtBody, Bodies) {
  struct Case {
    std::uint64_t m;
    std::uint64_t g;
    std::string body;
  };
  // Chains read the exponent from its top bit: each further bit squares, and a set bit also
  // multiplies by t0. So 6 = 110 in binary passes through self^2 and self^3 to self^6, and 5 = 101
  // through self^2 and self^4 to self^5.
  const Case cases[] = {
      // m - 1 = 2^4: no power for w.
      {17, 3, tonelli_shanks_golden("Fp::ONE")},
      // m - 1 = 2^3 * 5: w = self^2.
      {41, 3, tonelli_shanks_golden("let t0 = self; let t1 = t0.square(); t1")},
      // m - 1 = 2^3 * 11: w = self^5.
      {89, 3,
       tonelli_shanks_golden(
           "let t0 = self; let t1 = t0.square(); let t2 = t1.square(); let t3 = t2 * t0; t3")},
      // Exponent 1: the block must hold an element value, not the reference `self`.
      {13, 2, tonelli_shanks_golden("let t0 = *self; t0")},
      {97, 5, tonelli_shanks_golden("let t0 = *self; t0")},
      {3, 2, fixed_power_golden("let t0 = *self; t0")},
      // (7 + 1) / 4 = 2 keeps the reference as the chain's base.
      {7, 3, fixed_power_golden("let t0 = self; let t1 = t0.square(); t1")},
      // (23 + 1) / 4 = 6.
      {23, 5,
       fixed_power_golden(
           "let t0 = self; let t1 = t0.square(); let t2 = t1 * t0; let t3 = t2.square(); t3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    auto [constants, sqrt] = derive(c.m, c.g);
    EXPECT_TOKENS(sqrt, c.body);
    // Byte order affects the representation, not the arithmetic, so the big-endian parameters must
    // yield the same body.
    EXPECT_TOKENS(sqrt_impl(Token::ident("Fp"), params_of(BigUint(c.m), c.g, ReprEndianness::Big)),
                  c.body);
  }
}

}  // namespace
}  // namespace zelvor
