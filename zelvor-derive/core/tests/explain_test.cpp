// Tests of --explain: the report's generator checks against brute force, chain costs against
// the emitted powers, the report's text, and what its checks add to the derive's warnings.
#include "cli/explain.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boundary/entry.hpp"
#include "emit/pow_fixed.hpp"
#include "emit/repr.hpp"
#include "front/lexer.hpp"
#include "front/params.hpp"
#include "front/warnings.hpp"
#include "gmp_numbers.hpp"
#include "golden.hpp"
#include "text/stop.hpp"
#include "text/template.hpp"
#include "text/tokens.hpp"

namespace {

using zelvor::BigUint;
using zelvor::testing::dec;
using zelvor::testing::from_mpz;
using zelvor::testing::gmp_prime;
using zelvor::testing::pow2;
using zelvor::testing::to_mpz;
namespace ex = zelvor::explain;

// The report of a field of `m` and `g`, with no attributes behind them.
ex::Report analyse(std::string name, const BigUint& m, const BigUint& g) {
  // The params that are checked must be the params that are analysed, since the report joins facts
  // from both. The byte order is a free choice here: none of the expectations on these reports
  // depend on it.
  const zelvor::Params params = zelvor::params_of(m, g, zelvor::ReprEndianness::Big);
  return ex::analyse(std::move(name), params, zelvor::check_params(params));
}

// For every small prime and every generator up to past the modulus, the report agrees with
// the brute-force order and squares.
TEST(ExplainGenerator, AgreesWithBruteForce) {
  // The step of 2 passes over the prime 2, because an even modulus gives no report. With m below
  // 160, every product here stays far under 64 bits and cannot wrap.
  for (std::uint64_t m = 3; m < 160; m += 2) {
    if (!gmp_prime(mpz_class(std::to_string(m)))) continue;
    std::set<std::uint64_t> squares;
    // Zero is left out of the set, so being in it means being a nonzero square. For m = 13 it
    // holds 1, 3, 4, 9, 10 and 12.
    for (std::uint64_t x = 1; x < m; ++x) squares.insert(x * x % m);
    // Counts the powers of g up to the first that is 1. For 5 mod 13 they run 5, 12, 8, 1, which
    // gives 4. A g of 0 would stay 0 and loop for ever, so callers must rule it out first.
    auto order = [&](std::uint64_t g) {
      std::uint64_t k = 1;
      for (std::uint64_t y = g; y != 1; y = y * g % m) ++k;
      return k;
    };
    // Here 0 means "not found yet". A prime modulus always has a generator, and from m = 3 on it
    // is at least 2, so the search ends with a real value.
    std::uint64_t smallest = 0;
    for (std::uint64_t g = 2; g < m && smallest == 0; ++g) {
      if (order(g) == m - 1) smallest = g;
    }
    // Going past the modulus takes in m, m + 1 and m + 2, which reduce to 0, 1 and 2. The report
    // has to judge these by their residue, not by the number as written.
    for (std::uint64_t g = 0; g < m + 3; ++g) {
      const std::uint64_t gm = g % m;
      const ex::Report r = analyse("F", m, g);
      const std::string what = std::to_string(g) + " mod " + std::to_string(m);
      ASSERT_TRUE(r.primality.prime()) << what;
      // These three are optional values that are read below, so the test must stop here if one of
      // them is missing.
      ASSERT_TRUE(r.nonresidue && r.full_generator && r.smallest_generator) << what;
      EXPECT_EQ(*r.nonresidue, gm != 0 && squares.count(gm) == 0) << what;
      // The test for zero has to come first: it keeps `order` from being called with a value that
      // never reaches 1.
      const bool full = gm != 0 && order(gm) == m - 1;
      EXPECT_EQ(*r.full_generator, full) << what;
      EXPECT_EQ(r.missed_factors.empty(), full) << what;
      // A listed q must divide m - 1, and g^((m - 1) / q) must be 1, which holds just when the
      // order of g divides (m - 1) / q. For 5 mod 13 the order is 4: q = 3 leaves 12 / 3 = 4, a
      // multiple of 4, while q = 2 leaves 6, which is not. Zero has no order, so for it only the
      // division of m - 1 is tested.
      for (const BigUint& q : r.missed_factors) {
        EXPECT_TRUE(gm == 0 || (m - 1) % order(gm) == 0) << what;
        EXPECT_EQ((m - 1) % q.low_u64(), 0u) << what;
        EXPECT_TRUE(gm == 0 || ((m - 1) / q.low_u64()) % order(gm) == 0) << what;
      }
      EXPECT_EQ(*r.smallest_generator, smallest) << what;
    }
  }
}

// The chain costs are the squarings and products the emitted power performs.
TEST(ExplainChain, CostsMatchTheEmittedPower) {
  const BigUint bls_r =
      dec("52435875175126190479447740508185965837690552500527637822603658699938581184513");
  // The large exponents are ones a field really uses. 2^64 - 2^32 - 1 is m - 2 for m = 2^64 - 2^32
  // + 1, and bls_r - 2 is an inversion as well. As bls_r - 1 is 2^32 times an odd t, the shift by
  // 33 also drops the lowest bit of t and gives (t - 1) / 2, the exponent of a Tonelli-Shanks
  // chain.
  for (const BigUint& e : {BigUint(1), BigUint(2), BigUint(3), BigUint(5), BigUint(255),
                           pow2(64) - pow2(32) - 1, bls_r - 2, (bls_r - 1) >> 33}) {
    const zelvor::Tokens body = zelvor::pow_fixed::generate(zelvor::quote("self"), e);
    std::size_t squares = 0;
    std::size_t products = 0;
    // Counting the top level is enough for a power written as one straight run of steps. The base
    // is plain `self`, without a dereference, so a star in the body stands for a product.
    for (const zelvor::Token& t : body) {
      squares += t.is_ident("square");
      products += t.is_punct('*');
    }
    const ex::ChainCost cost = ex::chain_cost(e);
    EXPECT_EQ(cost.squarings, squares) << e.to_decimal();
    EXPECT_EQ(cost.multiplications, products) << e.to_decimal();
  }
}

// The squarings and products that running `body` performs, for a field of the given S: the
// two loops of Tonelli-Shanks run as their headers say, with `max_v` the outer loop's variable.
// A product is a binary `*` (after an operand; `*self` is a dereference) or `*=`.
ex::ChainCost run_ops(const zelvor::Tokens& body, std::uint32_t s, std::uint32_t max_v = 0) {
  using zelvor::TokenKind;
  ex::ChainCost ops;
  // Adds the cost of a part that runs `times` times; a count of 0 adds nothing.
  const auto add = [&](const ex::ChainCost& c, std::size_t times) {
    ops.squarings += c.squarings * times;
    ops.multiplications += c.multiplications * times;
  };
  for (std::size_t i = 0; i < body.size(); ++i) {
    const zelvor::Token& t = body[i];
    if (t.is_ident("for")) {
      // A loop's header is everything from `for` to the next brace group, and that group is its
      // body.
      std::size_t open = i + 1;
      while (!body[open].is_group(zelvor::Delimiter::Brace)) ++open;
      const zelvor::Tokens header(body.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                  body.begin() + static_cast<std::ptrdiff_t>(open));
      const zelvor::Tokens& loop = body[open].children;
      if (zelvor::testing::same_tokens(header, zelvor::lex("max_v in (1..=S).rev()"))) {
        // The body is counted anew for each round, since the inner loop's length depends on v. The
        // variable is unsigned, so the test v >= 1 ends the loop at 0 before it could wrap.
        for (std::uint32_t v = s; v >= 1; --v) add(run_ops(loop, s, v), 1);
      } else if (zelvor::testing::same_tokens(header, zelvor::lex("j in 2..max_v"))) {
        // The range 2..max_v leaves out its end and so runs max_v - 2 times. The guard covers
        // max_v = 1, where the unsigned subtraction would wrap to a huge count. For S = 4 the
        // outer rounds give 2 + 1 + 0 + 0 = 3 inner passes; for S = 16 they give 14 + 13 + ... + 1
        // = 105.
        add(run_ops(loop, s, max_v), max_v > 2 ? max_v - 2 : 0);
      } else {
        // A loop with another header cannot be weighed, so the test fails loudly instead of
        // comparing a count that is too low.
        ADD_FAILURE() << "a loop this count does not know: " << zelvor::print(header);
      }
      // Jumping to the brace group, which the loop step then passes, keeps the body from being
      // counted a second time as a plain group.
      i = open;
      continue;
    }
    // A group that is not a loop body counts once, whether it is an argument list, parentheses or
    // a block. Both s and max_v go down with it, so a loop nested deeper still knows its bounds.
    if (t.kind == TokenKind::Group) add(run_ops(t.children, s, max_v), 1);
    ops.squarings += t.is_ident("square");
    // The token before the star tells the two meanings apart. In `a * b` and `f(x) * b` an operand
    // stands there; in `= *self`, or at the start of a group, none does. The star of `*=` follows
    // its target and so counts as well.
    const bool after_operand =
        i > 0 && (body[i - 1].kind == TokenKind::Ident || body[i - 1].kind == TokenKind::Group ||
                  body[i - 1].kind == TokenKind::Literal);
    ops.multiplications += t.is_punct('*') && after_operand;
  }
  return ops;
}

// The body of `fn name` in `tokens`, searched through every group.
const zelvor::Tokens* fn_body(const zelvor::Tokens& tokens, std::string_view name) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].is_ident("fn") && tokens[i + 1].is_ident(name)) {
      for (std::size_t j = i + 2; j < tokens.size(); ++j) {
        // Parameters sit in parentheses, so the first brace group after the name is the body. The
        // pointer leads into `tokens` itself and holds only as long as the caller keeps those
        // tokens alive.
        if (tokens[j].is_group(zelvor::Delimiter::Brace)) return &tokens[j].children;
      }
    }
    if (tokens[i].kind == zelvor::TokenKind::Group) {
      if (const zelvor::Tokens* found = fn_body(tokens[i].children, name)) return found;
    }
  }
  return nullptr;
}

// --explain's operation counts are those of the derive's own `invert` and `sqrt`, counted in
// its expansion: the chains, the fixed power's check and the rounds of Tonelli-Shanks.
TEST(ExplainChain, CountsAreThoseOfTheExpansion) {
  struct Case {
    const char* m;
    const char* g;
  };
  // The rows cover the three forms of the square root, with short and long loops.
  // 2305843009213693951 is 2^61 - 1, which is 3 mod 4 and so takes the fixed power; 97 - 1 = 2^5 *
  // 3 needs both a chain and rounds.
  const Case cases[] = {
      {"13", "2"},                    // Tonelli-Shanks, S = 2
      {"17", "3"},                    // w = ONE, S = 4
      {"97", "5"},                    // S = 5, t = 3
      {"2305843009213693951", "37"},  // fixed power
      {"57896044618658097711785492504343953926634992332820282019728792003956564819949", "2"},
      {"52435875175126190479447740508185965837690552500527637822603658699938581184513", "7"},
      {"65537", "3"},  // w = ONE, S = 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    // The struct must have as many limbs as the modulus asks for, or the derive answers with a
    // compile error that has no `invert` to find. 2^255 - 19, for one, takes 4.
    const std::string source = std::string("#[PrimeFieldModulus = \"") + c.m +
                               "\"] #[PrimeFieldGenerator = \"" + c.g +
                               "\"] #[PrimeFieldReprEndianness = \"little\"] struct F([u64; " +
                               std::to_string(zelvor::limb_count(dec(c.m))) + "]);";
    // The tokens are kept in a local because the two bodies found below point into them.
    const zelvor::Tokens expansion = zelvor::prime_field(zelvor::lex(source)).tokens;
    const zelvor::Tokens* invert = fn_body(expansion, "invert");
    const zelvor::Tokens* sqrt = fn_body(expansion, "sqrt");
    ASSERT_TRUE(invert != nullptr && sqrt != nullptr);
    const ex::Report r = analyse("F", dec(c.m), dec(c.g));
    const ex::ChainCost inversion = run_ops(*invert, r.s);
    EXPECT_EQ(inversion.squarings, r.inversion.squarings);
    EXPECT_EQ(inversion.multiplications, r.inversion.multiplications);
    const ex::ChainCost root = run_ops(*sqrt, r.s);
    // The expansion has the power and what follows it in one body, while the report lists them
    // apart, so the two parts are added before comparing.
    EXPECT_EQ(root.squarings, r.sqrt_chain.squarings + r.sqrt_rounds.squarings);
    EXPECT_EQ(root.multiplications, r.sqrt_chain.multiplications + r.sqrt_rounds.multiplications);
  }
}

// The table follows from two rules. The default arithmetic keeps at least one spare bit, so limbs
// = bits / 64 + 1 rounded down, and the shave is 64 * limbs - bits: 255 bits give 4 limbs and 1
// spare bit, while 256 bits give 5 limbs and 64. And m - 1 = 2^s * t with t odd, so 2^255 - 20
// splits into 4 * (2^253 - 5).
TEST(ExplainReport, Parameters) {
  struct Case {
    BigUint m;
    std::size_t bits, limbs, shave;
    std::uint32_t s;
    BigUint t;
    zelvor::SqrtForm sqrt;
  };
  const std::vector<Case> cases = {
      {3, 2, 1, 62, 1, 1, zelvor::SqrtForm::FixedPower},
      {13, 4, 1, 60, 2, 3, zelvor::SqrtForm::TonelliShanks},
      {17, 5, 1, 59, 4, 1, zelvor::SqrtForm::TonelliShanksOne},
      {pow2(63) + 1, 64, 2, 64, 63, 1,
       zelvor::SqrtForm::TonelliShanksOne},  // composite is fine here
      {pow2(255) - 19, 255, 4, 1, 2, (pow2(253) - 5), zelvor::SqrtForm::TonelliShanks},
      {pow2(256) - pow2(32) - 977, 256, 5, 64, 1, (pow2(255) - pow2(31) - 489),
       zelvor::SqrtForm::FixedPower},
  };
  for (const Case& c : cases) {
    // The generator is 2 in each row, as none of the compared values depend on it.
    const ex::Report r = analyse("F", c.m, 2);
    const std::string what = c.m.to_decimal();
    EXPECT_EQ(r.bits, c.bits) << what;
    EXPECT_EQ(r.limbs, c.limbs) << what;
    EXPECT_EQ(r.shave_bits, c.shave) << what;
    EXPECT_EQ(r.s, c.s) << what;
    EXPECT_EQ(r.t, c.t) << what;
    EXPECT_EQ(r.sqrt, c.sqrt) << what;
  }
  // An even modulus (30) and the modulus 1 end in a Stop rather than a report. Being composite is
  // not enough for that, as 2^63 + 1 above shows.
  EXPECT_THROW(analyse("F", 15 * 2, 7), zelvor::Stop);
  EXPECT_THROW(analyse("F", 1, 7), zelvor::Stop);
}

// The three fields take the report through its main branches: a prime whose generator falls short,
// a prime with t = 1 and a generator above m, and a composite. In the first, m - 2 = 11 is 1011 in
// binary, hence 3 squarings and 2 products, and (t - 1) / 2 = 1 leaves the chain with no work at
// all.
TEST(ExplainReport, Text) {
  EXPECT_EQ(ex::render(analyse("Fp", 13, 5), "f.rs:3:8"),
            "Fp at f.rs:3:8\n"
            "  modulus m        13\n"
            "  bit length       4\n"
            "  limbs            1\n"
            "  REPR_SHAVE_BITS  60\n"
            "  S                2 (m - 1 = 2^S * t, t odd)\n"
            "  t                0x3 (2 bits)\n"
            "  sqrt             fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = "
            "self^((t - 1) / 2)\n"
            "  inversion chain  self^(m - 2): 3 squarings, 2 multiplications\n"
            "  sqrt chain       self^((t - 1) / 2): 0 squarings, 0 multiplications; the 2 rounds "
            "add 4 squarings, 7 multiplications\n"
            "  modulus          probable prime (Baillie-PSW)\n"
            "  generator g      5: a quadratic non-residue\n"
            "  m - 1            2^2 * 3\n"
            "  group            g does not generate the whole multiplicative group "
            "(g^((m - 1) / q) = 1 for q = 3); the smallest generator is 2\n");
  // 20 reduces to 3, and the report shows both numbers. As m - 1 = 2^4 has the single prime factor
  // 2, a non-residue already generates the whole group here.
  EXPECT_EQ(ex::render(analyse("Fq", 17, 20), "f.rs:9:8"),
            "Fq at f.rs:9:8\n"
            "  modulus m        17\n"
            "  bit length       5\n"
            "  limbs            1\n"
            "  REPR_SHAVE_BITS  59\n"
            "  S                4 (m - 1 = 2^S * t, t odd)\n"
            "  t                0x1 (1 bits)\n"
            "  sqrt             fixed-count Tonelli-Shanks, since m = 1 (mod 4); w = Fq::ONE, "
            "since t = 1\n"
            "  inversion chain  self^(m - 2): 3 squarings, 3 multiplications\n"
            "  sqrt chain       none; the 4 rounds take 11 squarings, 11 multiplications\n"
            "  modulus          probable prime (Baillie-PSW)\n"
            "  generator g      20 (3 mod m): a quadratic non-residue\n"
            "  m - 1            2^4\n"
            "  group            g generates the whole multiplicative group; the smallest "
            "generator is 3\n");
  // 2047 = 23 * 89 passes the strong test to base 2, yet must be reported as composite; the lines
  // on m - 1 and the group are then left out. Its inversion exponent 2045 has ten one bits, so
  // plain square-and-multiply would take 9 products where the chain takes 5. The root's exponent
  // is 2048 / 4 = 2^9, which is 9 squarings and nothing else.
  EXPECT_EQ(ex::render(analyse("Fc", 2047, 3), "f.rs:1:1"),
            "Fc at f.rs:1:1\n"
            "  modulus m        2047\n"
            "  bit length       11\n"
            "  limbs            1\n"
            "  REPR_SHAVE_BITS  53\n"
            "  S                1 (m - 1 = 2^S * t, t odd)\n"
            "  t                0x3ff (10 bits)\n"
            "  sqrt             fixed power self^((m + 1) / 4), since m = 3 (mod 4)\n"
            "  inversion chain  self^(m - 2): 10 squarings, 5 multiplications\n"
            "  sqrt chain       self^((m + 1) / 4): 9 squarings, 0 multiplications; the check "
            "adds 1 multiplication\n"
            "  modulus          composite: divisible by 23\n"
            "  generator g      3: not checked, the modulus is not prime\n");
}

// The constant-time arithmetic is named, with the limb count under its rule; a default field's
// report has no such line.
TEST(ExplainReport, NamesTheConstantTimeArithmetic) {
  // This is 2^256 - 2^32 - 977, which takes 5 limbs under the default arithmetic. The
  // constant-time rule needs no spare bit, so 4 are enough.
  const BigUint m = *BigUint::from_decimal(
      "115792089237316195423570985008687907853269984665640564039457584007908834671663");
  const zelvor::Params params =
      zelvor::params_of(m, 3, zelvor::ReprEndianness::Big, zelvor::Arithmetic::ConstantTime);
  const std::string text =
      ex::render(ex::analyse("Fp", params, zelvor::check_params(params)), "f.rs:1:1");
  // The text searched for starts with a line break and runs over two lines, so it also fixes that
  // the limbs come right after the arithmetic.
  EXPECT_NE(text.find("\n  arithmetic       constant-time, no branch or address that depends on a "
                      "value\n  limbs            4 (the smallest N with 2^(64N) > m)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ex::render(analyse("Fp", m, 3), "f.rs:1:1").find("arithmetic"), std::string::npos);
}

// Each expected line ends with its line break, so extra words after the verdict would fail the
// test. 4 is 2^2 and thus a residue; 39 = 3 * 13 reduces to zero and 15 to 2.
TEST(ExplainReport, GeneratorKinds) {
  struct Case {
    BigUint m, g;
    const char* line;
  };
  const std::vector<Case> cases = {
      {13, 2, "  generator g      2: a quadratic non-residue\n"},
      {13, 4, "  generator g      4: a quadratic residue\n"},
      {13, 0, "  generator g      0: zero, not a unit\n"},
      {13, 39, "  generator g      39 (0 mod m): zero, not a unit\n"},
      {13, 15, "  generator g      15 (2 mod m): a quadratic non-residue\n"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(ex::render(analyse("F", c.m, c.g), "x").find(c.line), std::string::npos) << c.line;
  }
  // No power of 0 is 1: the group line says what holds instead.
  for (const BigUint& zero : {BigUint(0), BigUint(39)}) {
    // 39 is 0 mod 13, so both values must give the same line, which speaks of g = 0 and still
    // names the smallest generator.
    EXPECT_NE(ex::render(analyse("F", 13, zero), "x")
                  .find("  group            g = 0 is not in the multiplicative group "
                        "(g^((m - 1) / q) = 0 for every q); the smallest generator is 2\n"),
              std::string::npos);
  }
}

// The derive's warnings for a field of `m` and `g`, as the derive gives them.
std::vector<zelvor::ParamWarning> derive_warnings(const BigUint& m, const BigUint& g) {
  // This builds the params with the same byte order and checks as `analyse`, so the warnings and
  // the report speak of one and the same field.
  const zelvor::Params params = zelvor::params_of(m, g, zelvor::ReprEndianness::Big);
  return zelvor::parameter_warnings("F", params, zelvor::check_params(params));
}

// Only what the derive's bounded checks miss is added to its warnings.
TEST(ExplainReport, FindsOnlyWhatTheDeriveMisses) {
  struct Case {
    BigUint m;
    BigUint g;
    std::size_t derive;  // how many warnings the derive gives
    std::vector<std::string> extra;
  };
  const std::string mark = "--explain's full check: ";
  // 561 = 3 * 11 * 17 is composite, and the derive already says so. For 1000000007 the generator
  // is -1, whose order is 2: its power for q = 2 is -1, so it passes as a non-residue, and only
  // the large factor shows that it misses most of the group.
  const std::vector<Case> cases = {
      {13, 2, 0, {}},
      {pow2(255) - 19, 2, 0, {}},
      {17, 20, 1, {}},  // not below m; 3 generates
      {13, 0, 1, {}},
      {13, 4, 1, {}},  // a square: the derive's warning says it misses subgroups
      {13, 5, 1, {}},  // misses 3, which the derive's trial division finds
      {561, 2, 1, {}},
      // m - 1 = 2 * 500000003, a prime beyond the derive's trial division.
      {1000000007,
       1000000006,
       0,
       {mark + "the generator 1000000006 of F does not generate the multiplicative group "
               "(g^((m - 1) / q) = 1 for q = 500000003), so MULTIPLICATIVE_GENERATOR is not "
               "one; write `#[PrimeFieldGenerator = \"5\"]`, the smallest generator"}},
      // Strong pseudoprimes to base 2: the derive's test is the same as --explain's.
      {1194649, 2, 1, {}},
      {25326001, 2, 1, {}},
      {25326001, 3, 1, {}},
      {dec("3825123056546413051"), 2, 1, {}},
  };
  for (const Case& c : cases) {
    const std::vector<zelvor::ParamWarning> derive = derive_warnings(c.m, c.g);
    EXPECT_EQ(derive.size(), c.derive) << c.g.to_decimal() << " mod " << c.m.to_decimal();
    std::vector<std::string> extra;
    // The derive's own warnings are passed in, since a finding counts as extra only against what
    // has already been said.
    for (const ex::Finding& f : ex::beyond_derive(analyse("F", c.m, c.g), derive)) {
      extra.push_back(f.text);
    }
    // Comparing whole lists fixes the number, the order and the full wording of the added
    // findings, and an empty list means that nothing may be added.
    EXPECT_EQ(extra, c.extra) << c.g.to_decimal() << " mod " << c.m.to_decimal();
  }
}

}  // namespace
