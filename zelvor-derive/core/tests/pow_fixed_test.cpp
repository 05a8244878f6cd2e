// Addition chains and the straight-line powers built from them.
#include "emit/pow_fixed.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "front/lexer.hpp"
#include "golden.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

using pow_fixed::Step;

// Checks pow_fixed against a second construction on GMP integers. Reference chains come from
// ref_minchain and ref_chain, reference steps from a search over those chains, and read_back walks
// the generated tokens to work out which power of the base each temporary holds. Exponents cross
// from GMP to BigUint as decimal text, and chains of either type are compared as decimal strings,
// so the reference is computed without BigUint arithmetic. Worked cases come first, then a sweep
// of small and random exponents, then one of 521 bits.
BigUint from_mpz(const mpz_class& v) { return *BigUint::from_decimal(v.get_str(10)); }

// The chain definitions transcribed literally, on GMP integers, with whole-vector operations.
using Chain = std::vector<mpz_class>;

// Scales b by the last element of a and appends the products. b starts at 1, whose product would
// repeat that last element, so the loop skips it: {1, 2, 3, 5} times {1, 2, 4} gives {1, 2, 3, 5,
// 10, 20}.
Chain times(Chain a, const Chain& b) {  // A (x) B
  mpz_class last = a.back();
  for (std::size_t i = 1; i < b.size(); ++i) a.push_back(last * b[i]);
  return a;
}
// The new element is a valid chain step only if r is already in a; ref_chain makes sure of that
// before it calls.
Chain plus(Chain a, const mpz_class& r) {  // A (+) r
  mpz_class last = a.back();
  a.push_back(last + r);
  return a;
}
Chain ref_minchain(const mpz_class& n);
// Splits n into q * k + r and reaches n by way of k. For n = 23 and k = 5, q is 4 and r is 3:
// ref_chain(5, 3) gives 1, 2, 3, 5, the chain of 4 extends it with 10 and 20, and adding 3 ends at
// 23.
Chain ref_chain(const mpz_class& n, const mpz_class& k) {
  mpz_class q = n / k;
  mpz_class r = n % k;
  if (r == 0) return times(ref_minchain(k), ref_minchain(q));
  if (r == 1) return plus(times(ref_minchain(k), ref_minchain(q)), 1);
  // The chain for k has to pass through r here, or the final addition would have no r to use:
  // ref_minchain(5) is 1, 2, 4, 5 and lacks 3.
  return plus(times(ref_chain(k, r), ref_minchain(q)), r);
}
// Needs n of at least 1. A power of two is reached by doubling alone, and 1 gives the single
// element 1.
Chain ref_minchain(const mpz_class& n) {
  std::size_t lambda = mpz_sizeinbase(n.get_mpz_t(), 2) - 1;
  mpz_class pow = mpz_class(1) << lambda;
  if (n == pow) {
    Chain c{1};
    for (std::size_t i = 0; i < lambda; ++i) c.push_back(c.back() * 2);
    return c;
  }
  // Ends the recursion: for 3, lambda / 2 is 0, so k would be 3 again with remainder 0 and
  // ref_chain would ask for the same chain forever.
  if (n == 3) return {1, 2, 3};
  // Shifting by half of lambda leaves k with about half the bits of n: 100 has lambda 6, so k is
  // 100 >> 3 = 12.
  return ref_chain(n, n >> (lambda / 2));
}

// The step search exactly as stated: j upward, then k upward to j.
std::vector<Step> ref_steps(const Chain& c) {
  std::vector<Step> out;
  for (std::size_t i = 1; i < c.size(); ++i) {
    bool found = false;
    for (std::size_t j = 0; j < i && !found; ++j) {
      // With k held to j, left is never below right. The lowest j wins, so 4 in 1, 2, 3, 4 is
      // found as 2 + 2 and not as 3 + 1.
      for (std::size_t k = 0; k <= j && !found; ++k) {
        if (c[j] + c[k] == c[i]) {
          out.push_back(Step{j, k});
          found = true;
        }
      }
    }
    EXPECT_TRUE(found) << i;
  }
  return out;
}

// The same search for long chains: for each j upward, the first k holding c[i] - c[j], looked up
// by value instead of walked to.
std::vector<Step> ref_steps_by_value(const Chain& c) {
  std::map<mpz_class, std::size_t> first_index;
  // Walking down lets the lowest index overwrite higher ones, so a repeated value maps to the k an
  // upward search meets first.
  for (std::size_t i = c.size(); i-- > 0;) first_index[c[i]] = i;
  std::vector<Step> out;
  for (std::size_t i = 1; i < c.size(); ++i) {
    bool found = false;
    for (std::size_t j = 0; j < i && !found; ++j) {
      auto it = first_index.find(c[i] - c[j]);
      // Keeps k within the range the plain search walks; a later index would name the pair the
      // wrong way round.
      if (it != first_index.end() && it->second <= j) {
        out.push_back(Step{j, it->second});
        found = true;
      }
    }
    EXPECT_TRUE(found) << i;
  }
  return out;
}

std::vector<std::string> decimal(const std::vector<BigUint>& c) {
  std::vector<std::string> out;
  for (const BigUint& v : c) out.push_back(v.to_decimal());
  return out;
}
std::vector<std::string> decimal(const Chain& c) {
  std::vector<std::string> out;
  for (const mpz_class& v : c) out.push_back(v.get_str(10));
  return out;
}

// Reads back `let t0 = base; let tI = tJ.square(); | let tI = tJ * tK; … tL`, checking that
// temporaries are consecutive and only name earlier ones, and returns the exponent each holds.
struct Emitted {
  // exponents[i] is the power of the base that temporary ti holds.
  std::vector<mpz_class> exponents;
  std::size_t lets = 0;
  std::size_t squarings = 0;
  std::size_t multiplications = 0;
};

Emitted read_back(const Tokens& out, const Tokens& base) {
  Emitted e;
  std::size_t p = 0;
  auto temp_index = [&](const Token& t) -> std::size_t {
    EXPECT_EQ(t.kind, TokenKind::Ident);
    EXPECT_EQ(t.text[0], 't');
    std::size_t i = std::stoul(t.text.substr(1));
    EXPECT_EQ(t.text, "t" + std::to_string(i)) << "no leading zeros";
    return i;
  };
  auto expect_punct = [&](char c) {
    EXPECT_TRUE(p < out.size() && out[p].is_punct(c)) << "expected " << c << " at " << p;
    ++p;
  };
  while (p < out.size() && out[p].is_ident("let")) {
    ++p;
    std::size_t i = temp_index(out[p++]);
    EXPECT_EQ(i, e.lets) << "temporaries are consecutive";
    expect_punct('=');
    if (i == 0) {
      // The base may span several tokens, so a slice of its length is compared and skipped as a
      // whole.
      Tokens got(out.begin() + p, out.begin() + p + base.size());
      EXPECT_TRUE(testing::same_tokens(got, base));
      p += base.size();
      e.exponents.push_back(1);
    } else {
      std::size_t j = temp_index(out[p++]);
      EXPECT_LT(j, i);
      if (out[p].is_punct('.')) {
        ++p;
        EXPECT_TRUE(out[p++].is_ident("square"));
        // The parentheses are a single group token, so the empty argument list moves p by one.
        EXPECT_TRUE(out[p].is_group(Delimiter::Parenthesis) && out[p].children.empty());
        ++p;
        e.exponents.push_back(2 * e.exponents.at(j));
        ++e.squarings;
      } else {
        expect_punct('*');
        std::size_t k = temp_index(out[p++]);
        // Equal indices would mean a squaring, which has to appear as a square call and not as a
        // product.
        EXPECT_LT(k, j) << "left index above right index";
        EXPECT_NE(j, 0u) << "t0 is never the left operand";
        e.exponents.push_back(e.exponents.at(j) + e.exponents.at(k));
        ++e.multiplications;
      }
    }
    expect_punct(';');
    ++e.lets;
  }
  EXPECT_EQ(p + 1, out.size()) << "one final expression";
  if (p < out.size()) {
    EXPECT_EQ(temp_index(out[p]), e.lets - 1) << "ends with the last temporary";
  }
  return e;
}

Tokens self_tokens() { return {Token::ident("self")}; }

TEST(PowFixedChain, WorkedTable) {
  struct Case {
    std::uint64_t e;
    std::vector<std::string> chain;
    const char* code;
  };
  // The rows can be worked by hand: 11 splits with k = 5, q = 2 and r = 1, so 1, 2, 4, 5 is
  // extended by 10 and then by 11.
  const Case cases[] = {
      {1, {"1"}, "let t0 = self; t0"},
      {2, {"1", "2"}, "let t0 = self; let t1 = t0.square(); t1"},
      {3, {"1", "2", "3"}, "let t0 = self; let t1 = t0.square(); let t2 = t1 * t0; t2"},
      {5,
       {"1", "2", "4", "5"},
       "let t0 = self; let t1 = t0.square(); let t2 = t1.square(); let t3 = t2 * t0; t3"},
      {6,
       {"1", "2", "3", "6"},
       "let t0 = self; let t1 = t0.square(); let t2 = t1 * t0; let t3 = t2.square(); t3"},
      {11,
       {"1", "2", "4", "5", "10", "11"},
       "let t0 = self; let t1 = t0.square(); let t2 = t1.square(); let t3 = t2 * t0;"
       " let t4 = t3.square(); let t5 = t4 * t0; t5"},
      {23,
       {"1", "2", "3", "5", "10", "20", "23"},
       "let t0 = self; let t1 = t0.square(); let t2 = t1 * t0; let t3 = t2 * t1;"
       " let t4 = t3.square(); let t5 = t4.square(); let t6 = t5 * t2; t6"},
      {100,
       {"1", "2", "4", "8", "12", "24", "48", "96", "100"},
       "let t0 = self; let t1 = t0.square(); let t2 = t1.square(); let t3 = t2.square();"
       " let t4 = t3 * t2; let t5 = t4.square(); let t6 = t5.square(); let t7 = t6.square();"
       " let t8 = t7 * t2; t8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    EXPECT_EQ(decimal(pow_fixed::chain(BigUint(c.e))), c.chain);
    EXPECT_TOKENS(pow_fixed::generate(self_tokens(), BigUint(c.e)), c.code);
  }
}

// The base is bound to t0 once, and later statements use only t0, so an expression such as a
// dereference needs no parentheses.
TEST(PowFixedChain, BaseIsCopiedVerbatim) {
  Tokens base = lex("*self");
  EXPECT_TOKENS(pow_fixed::generate(base, BigUint(1)), "let t0 = *self; t0");
  EXPECT_TOKENS(pow_fixed::generate(lex("self.0"), BigUint(3)),
                "let t0 = self.0; let t1 = t0.square(); let t2 = t1 * t0; t2");
}

TEST(PowFixedChain, PowerOfTwoIsSquaringsOnly) {
  BigUint e = BigUint(1) << 59;
  Emitted got = read_back(pow_fixed::generate(self_tokens(), e), self_tokens());
  EXPECT_EQ(got.lets, 60u);
  EXPECT_EQ(got.squarings, 59u);
  EXPECT_EQ(got.multiplications, 0u);
  EXPECT_EQ(got.exponents.back(), mpz_class(1) << 59);
}

// A chain starts at 1 and only grows, so none can end at 0; both entry points must refuse it.
TEST(PowFixedChain, ZeroExponentStops) {
  EXPECT_THROW(pow_fixed::chain(BigUint(0)), Stop);
  EXPECT_THROW(pow_fixed::generate(self_tokens(), BigUint(0)), Stop);
}

// Small exponents exhaustively and random ones of 2 to 400 bits: the chain equals the literal
// definition, the steps equal the literal search (by value on long chains), and the emitted
// code computes exactly base^e with one statement per chain element.
TEST(PowFixedChain, MatchesDefinitionAndInvariants) {
  std::vector<mpz_class> exponents;
  for (unsigned e = 1; e <= 600; ++e) exponents.push_back(e);
  std::mt19937_64 rng(0x5eed);
  gmp_randclass gmp_rng(gmp_randinit_default);
  gmp_rng.seed(12345);
  for (unsigned bits = 2; bits <= 400; bits += 3) {
    mpz_class v = gmp_rng.get_z_bits(bits);
    // The random value may come out shorter than asked, even 0, which chain rejects; setting the
    // top bit rules both out.
    mpz_setbit(v.get_mpz_t(), bits - 1);  // exactly `bits` bits
    exponents.push_back(v);
  }
  for (const mpz_class& e : exponents) {
    SCOPED_TRACE(e.get_str(10));
    BigUint be = from_mpz(e);
    std::vector<BigUint> c = pow_fixed::chain(be);
    Chain ref = ref_minchain(e);
    // Fatal on a mismatch, because the checks below index the chain and its steps together.
    ASSERT_EQ(decimal(c), decimal(ref));
    EXPECT_EQ(c.front(), BigUint(1));
    EXPECT_EQ(c.back(), be);

    std::vector<Step> steps = pow_fixed::steps(be);
    // The leading 1 has no step, so steps[i - 1] is the one that produces c[i].
    ASSERT_EQ(steps.size() + 1, c.size());
    for (std::size_t i = 1; i < c.size(); ++i) {
      const Step& s = steps[i - 1];
      ASSERT_LT(s.left, i);
      ASSERT_LE(s.right, s.left);
      EXPECT_EQ(c[s.left] + c[s.right], c[i]);
    }
    {
      // The plain search takes roughly cubic time in the chain length, so chains above 80 elements
      // use the lookup, which picks the same pairs.
      std::vector<Step> want = c.size() <= 80 ? ref_steps(ref) : ref_steps_by_value(ref);
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(steps[i].left, want[i].left) << i;
        EXPECT_EQ(steps[i].right, want[i].right) << i;
      }
    }

    Emitted got = read_back(pow_fixed::generate(self_tokens(), be), self_tokens());
    EXPECT_EQ(got.lets, c.size());
    EXPECT_EQ(got.squarings + got.multiplications, steps.size());
    EXPECT_EQ(decimal(got.exponents), decimal(ref));
  }
}

// The largest exponents the derive asks for (m - 2 of a 9-limb modulus) stay short chains.
TEST(PowFixedChain, LargeExponentChainLength) {
  mpz_class e = (mpz_class(1) << 521) - 3;
  std::vector<BigUint> c = pow_fixed::chain(from_mpz(e));
  EXPECT_EQ(decimal(c), decimal(ref_minchain(e)));
  // The exponent has 520 one bits, so plain square-and-multiply would take 520 squarings and 519
  // products; the bound of 781 elements rules that out.
  EXPECT_LT(c.size(), 521u + 521u / 2);
}

}  // namespace
}  // namespace zelvor
