// Differential tests of BigUint against GMP, plus its stop and parse-failure cases.
#include "num/bigint.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "num/montgomery.hpp"
#include "text/stop.hpp"

namespace {

using zelvor::BigUint;
using zelvor::Stop;

// The largest limb, so adding one to it carries out and it exercises the longest carry chains.
constexpr std::uint64_t kMax = ~std::uint64_t{0};

// Reads the raw limbs rather than printed text, so a fault in to_hex or to_decimal cannot hide an
// arithmetic fault. The -1 tells GMP the least significant limb comes first, and the two zeros
// after the size mean native byte order and no unused bits. Zero has no limbs, so the import is
// skipped and the default mpz value of 0 stands.
mpz_class to_mpz(const BigUint& x) {
  mpz_class out;
  const auto& limbs = x.limbs();
  if (!limbs.empty()) {
    mpz_import(out.get_mpz_t(), limbs.size(), -1, sizeof(std::uint64_t), 0, 0, limbs.data());
  }
  return out;
}

std::vector<std::uint8_t> mpz_bytes_le(const mpz_class& x) {
  // mpz_export writes no bytes for zero, while the byte conversions under test give a single 0
  // byte, so zero is answered here.
  if (x == 0) return {0};
  std::size_t count = 0;
  // Rounds the bit length up to whole bytes: 9 bits give (9 + 7) / 8 = 2.
  std::vector<std::uint8_t> out((mpz_sizeinbase(x.get_mpz_t(), 2) + 7) / 8);
  mpz_export(out.data(), &count, -1, 1, 0, 0, x.get_mpz_t());
  out.resize(count);
  return out;
}

// Values of 0..10 limbs mixing random words with the edges where carries and borrows and
// normalisation go wrong: zero limbs, all-ones limbs, single high or low bits.
BigUint random_value(std::mt19937_64& rng) {
  // Length 0 is possible and gives the value zero, so callers that divide by the result must deal
  // with that.
  const std::size_t len = rng() % 11;
  std::vector<std::uint64_t> limbs(len);
  // The style is drawn once per value, not per limb. Styles 4 and 5 both reach the default branch,
  // so about a third of the values are plain random words.
  const unsigned style = rng() % 6;
  for (auto& limb : limbs) {
    switch (style) {
      case 0:
        limb = kMax;
        break;
      case 1:
        limb = rng() % 3 == 0 ? 0 : rng();
        break;
      case 2:
        limb = rng() % 2 == 0 ? kMax : 0;
        break;
      case 3:
        // The shift count stays within 0..63, because shifting a 64-bit word by 64 is undefined.
        limb = rng() >> (rng() % 64);  // varied top-bit positions
        break;
      default:
        limb = rng();
    }
  }
  // A divisor with its top bit set needs no normalising shift before long division.
  if (len > 0 && rng() % 4 == 0) limbs.back() |= std::uint64_t{1} << 63;  // top bit set
  // Runs after the line above and overrides it. A top limb of 1 is the opposite extreme, with 63
  // leading zero bits.
  if (len > 0 && rng() % 8 == 0) limbs.back() = 1;
  // Some styles can leave zeros in the top limbs, so from_limbs has to trim them to keep equal
  // values equal.
  return BigUint::from_limbs(limbs);
}

// Fixed values around limb boundaries, returned ahead of the random ones in test_values.
std::vector<BigUint> edge_values() {
  std::vector<BigUint> out = {
      BigUint(0),
      BigUint(1),
      BigUint(2),
      BigUint(kMax),
      BigUint::from_limbs({0, 1}),        // 2^64
      BigUint::from_limbs({1, 1}),        // 2^64 + 1
      BigUint::from_limbs({kMax, kMax}),  // 2^128 - 1
      BigUint::from_limbs({0, 0, 1}),     // 2^128
      BigUint::from_limbs({kMax, kMax, kMax, kMax}),
      BigUint::from_limbs({0, 0, 0, std::uint64_t{1} << 63}),
      BigUint::from_limbs({kMax, 0, kMax}),
      BigUint::from_limbs({1, 0, 0, 0, 0, 0, 0, 0, 0x1ff}),  // 521 bits, like P-521's modulus
  };
  // Each k adds a lone high bit and the run of ones just below it. For k = 64 that is 2^64, which
  // takes two limbs, and 2^64 - 1, which takes one.
  for (std::size_t k : {63, 64, 65, 127, 128, 255, 256, 381, 520, 640}) {
    out.push_back(BigUint(1) << k);
    out.push_back((BigUint(1) << k) - 1);
  }
  return out;
}

// Gives 32 edge values and 150 random ones, so the pairwise test covers 182 * 182 = 33124 pairs.
// The fixed seed yields the same values on every run, so a failure can be repeated.
std::vector<BigUint> test_values() {
  std::vector<BigUint> out = edge_values();
  std::mt19937_64 rng(0x5eed);
  for (int i = 0; i < 150; ++i) out.push_back(random_value(rng));
  return out;
}

// Checks the value and the representation separately, since importing into GMP drops leading zero
// limbs and would hide an untrimmed result.
void expect_same(const BigUint& got, const mpz_class& want, const std::string& what) {
  EXPECT_EQ(to_mpz(got), want) << what;
  // The limb vector must stay trimmed, or == and bits() go wrong.
  EXPECT_TRUE(got.limbs().empty() || got.limbs().back() != 0) << what << ": untrimmed";
}

TEST(BigintTest, ArithmeticMatchesGmpOverAllPairs) {
  const std::vector<BigUint> values = test_values();
  for (const BigUint& a : values) {
    const mpz_class ma = to_mpz(a);
    for (const BigUint& b : values) {
      const mpz_class mb = to_mpz(b);
      const std::string what = a.to_hex() + " op " + b.to_hex();
      expect_same(a + b, ma + mb, "add " + what);
      expect_same(a * b, ma * mb, "mul " + what);
      // Subtraction below zero throws Stop, so only pairs with a >= b are subtracted here;
      // StopsWithRuntimeMessages covers the rest.
      if (ma >= mb) expect_same(a - b, ma - mb, "sub " + what);
      if (mb != 0) {
        BigUint q;
        BigUint r;
        BigUint::divmod(a, b, q, r);
        expect_same(q, ma / mb, "divmod q " + what);
        expect_same(r, ma % mb, "divmod r " + what);
        // The operators are compared with GMP on their own as well as through divmod, so a fault
        // in just one entry point still shows.
        expect_same(a / b, ma / mb, "div " + what);
        expect_same(a % b, ma % mb, "rem " + what);
      }
      // compare must return exactly -1, 0 or 1, not merely a value of the right sign.
      const int want = ma < mb ? -1 : ma > mb ? 1 : 0;
      EXPECT_EQ(BigUint::compare(a, b), want) << what;
      EXPECT_EQ(a == b, want == 0) << what;
      EXPECT_EQ(a < b, want < 0) << what;
      EXPECT_EQ(a >= b, want >= 0) << what;
    }
  }
}

// Products divided back: quotients of many limbs with remainders of every size, which the
// pairwise test reaches only by chance.
TEST(BigintTest, DivisionRecoversProductPlusRemainder) {
  std::mt19937_64 rng(42);
  for (int i = 0; i < 3000; ++i) {
    BigUint d = random_value(rng);
    // Or-ing in 1 guarantees a nonzero divisor.
    if (d.is_zero()) d = BigUint(rng() | 1);
    BigUint q = random_value(rng);
    // Reducing r below d makes q and r the only valid quotient and remainder of q * d + r, so
    // divmod must return exactly these.
    BigUint r = random_value(rng) % d;
    BigUint n = q * d + r;
    BigUint gq;
    BigUint gr;
    BigUint::divmod(n, d, gq, gr);
    ASSERT_EQ(gq, q) << n.to_hex() << " / " << d.to_hex();
    ASSERT_EQ(gr, r) << n.to_hex() << " % " << d.to_hex();
    mpz_class mn = to_mpz(n);
    mpz_class md = to_mpz(d);
    // The checks above build n with BigUint's own product and sum. This one lets GMP divide the
    // same n, so it does not depend on those being right.
    ASSERT_EQ(to_mpz(gq), mn / md);
  }
}

// Operands far beyond any field size, past the point where division keeps its temporaries on
// the stack.
TEST(BigintTest, LargeOperandsMatchGmp) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 200; ++i) {
    // Dividends have 20 to 79 limbs and divisors 2 to 51, so a divisor can also be longer than its
    // dividend and the quotient zero.
    std::vector<std::uint64_t> la(20 + rng() % 60);
    std::vector<std::uint64_t> lb(2 + rng() % 50);
    for (auto& l : la) l = rng() % 5 == 0 ? kMax : rng();
    for (auto& l : lb) l = rng() % 5 == 0 ? kMax : rng();
    // Even rounds force the top bit of the divisor, so divisors that need no normalising shift are
    // well represented beside the random ones.
    if (i % 2 == 0) lb.back() |= std::uint64_t{1} << 63;
    const BigUint a = BigUint::from_limbs(la);
    const BigUint b = BigUint::from_limbs(lb);
    const mpz_class ma = to_mpz(a);
    const mpz_class mb = to_mpz(b);
    const BigUint p = a * b;
    expect_same(p, ma * mb, "mul");
    expect_same(p / b, ma, "div");
    expect_same(a / b, ma / mb, "div");
    expect_same(a % b, ma % mb, "rem");
    // p is a multiple of b, so adding b - 1 gives the largest remainder there can be, without
    // changing the quotient.
    expect_same((p + b - 1) % b, mb - 1, "rem");
    EXPECT_EQ(p.to_decimal(), mpz_class(ma * mb).get_str(10));
    EXPECT_EQ(BigUint::from_decimal(p.to_decimal()), p);
  }
}

// Quotient digits whose two-limb estimate lands exactly on a multiple of the divisor's top limb,
// the rarest correction of the reciprocal division; random operands almost never reach it.
TEST(BigintTest, ExactQuotientDigitEstimates) {
  // Each row holds the divisor's top limb and the quotient digit to recover. All the top limbs
  // have their highest bit set, so the normalising shift is zero and the limbs are divided as
  // written.
  const struct {
    std::uint64_t top;
    std::uint64_t digit;
  } cases[] = {
      {0x83972fc55120dcc6, 0xffffffffffffff14}, {0x8000000000000122, 0xfffffffffffffec2},
      {0x800000000000037f, 0xfffffffffffffe0a}, {0x80000000000000d8, 0xffffffffffffff0c},
      {0x8361b36e51c5eb5f, 0xffffffffffffffd7},
  };
  for (const auto& c : cases) {
    for (std::uint64_t low : {std::uint64_t{0}, std::uint64_t{1}}) {
      const BigUint d = BigUint::from_limbs({low, c.top});
      for (std::uint64_t rem : {std::uint64_t{0}, std::uint64_t{5}}) {
        // The remainder is below d and the digit fits one limb, so the expected quotient is the
        // digit itself and the expected remainder is rem.
        const BigUint n = d * c.digit + rem;
        BigUint q;
        BigUint r;
        BigUint::divmod(n, d, q, r);
        EXPECT_EQ(q, BigUint(c.digit)) << n.to_hex() << " / " << d.to_hex();
        EXPECT_EQ(r, BigUint(rem)) << n.to_hex() << " / " << d.to_hex();
        EXPECT_EQ(n % d, BigUint(rem)) << n.to_hex() << " % " << d.to_hex();
      }
    }
  }
}

TEST(BigintTest, DivmodOutputsMayAliasInputs) {
  const BigUint a = BigUint::from_limbs({5, 7, 9, 11});
  const BigUint b = BigUint::from_limbs({3, 2});
  // The expected values come from a and b, which stay constant, because x and y are overwritten by
  // the call below.
  const mpz_class ma = to_mpz(a);
  const mpz_class mb = to_mpz(b);
  BigUint x = a;
  BigUint y = b;
  // The quotient lands on the dividend and the remainder on the divisor. Writing either output
  // before the inputs are fully used would corrupt the result.
  BigUint::divmod(x, y, x, y);
  EXPECT_EQ(to_mpz(x), ma / mb);
  EXPECT_EQ(to_mpz(y), ma % mb);
  BigUint z = a;
  // Here dividend, divisor and result are one object, so clearing the result early would look like
  // a division by zero.
  z %= z;
  EXPECT_TRUE(z.is_zero());
  z = a;
  z /= z;
  EXPECT_EQ(z, BigUint(1));
}

TEST(BigintTest, ShiftsMatchGmp) {
  const std::vector<BigUint> values = test_values();
  // The counts sit on and beside limb boundaries and the length of the longest value. 2^640 has
  // 641 bits, so shifting it right by 640 leaves 1 and by 641 leaves 0; 5000 is far past every
  // value.
  const std::vector<std::size_t> counts = {0,   1,   2,   31,  63,  64,  65,  127,
                                           128, 129, 200, 639, 640, 641, 700, 5000};
  for (const BigUint& a : values) {
    const mpz_class ma = to_mpz(a);
    for (std::size_t n : counts) {
      mpz_class left = ma << static_cast<mp_bitcnt_t>(n);
      mpz_class right = ma >> static_cast<mp_bitcnt_t>(n);
      expect_same(a << n, left, a.to_hex() + " << " + std::to_string(n));
      expect_same(a >> n, right, a.to_hex() + " >> " + std::to_string(n));
    }
  }
}

TEST(BigintTest, BitsAndTextAndBytesMatchGmp) {
  for (const BigUint& a : test_values()) {
    const mpz_class ma = to_mpz(a);
    // mpz_sizeinbase returns 1 for zero, whereas bits() must return 0.
    const std::size_t want_bits = ma == 0 ? 0 : mpz_sizeinbase(ma.get_mpz_t(), 2);
    EXPECT_EQ(a.bits(), want_bits) << a.to_hex();
    // Steps through every bit of the first two limbs, then every seventh to save time. Going 70
    // past the top reaches beyond the last limb, where bit() must return false rather than read
    // outside the vector.
    for (std::size_t i = 0; i < want_bits + 70; i += (i < 130 ? 1 : 7)) {
      EXPECT_EQ(a.bit(i), mpz_tstbit(ma.get_mpz_t(), i) != 0) << a.to_hex() << " bit " << i;
    }
    EXPECT_EQ(a.is_odd(), mpz_odd_p(ma.get_mpz_t()) != 0);
    EXPECT_EQ(a.is_even(), !a.is_odd());
    EXPECT_EQ(a.fits_u64(), mpz_sizeinbase(ma.get_mpz_t(), 2) <= 64);

    const std::string dec = ma.get_str(10);
    const std::string hex = ma.get_str(16);
    EXPECT_EQ(a.to_decimal(), dec);
    EXPECT_EQ(a.to_hex(), hex);
    EXPECT_EQ(BigUint::from_decimal(dec), a) << dec;
    EXPECT_EQ(BigUint::from_decimal("000" + dec), a) << dec;
    EXPECT_EQ(BigUint::from_radix(dec, 10), a) << dec;
    // An octal digit holds 3 bits, which does not divide 64, so some digits straddle two limbs;
    // binary and hex digits never do.
    for (unsigned radix : {2u, 8u, 16u}) {
      const std::string text = ma.get_str(static_cast<int>(radix));
      EXPECT_EQ(BigUint::from_radix(text, radix), a) << radix << ": " << text;
      EXPECT_EQ(BigUint::from_radix("0" + text, radix), a) << radix << ": " << text;
    }
    // GMP prints lower-case hex, so the upper-case digits need their own check.
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(BigUint::from_radix(upper, 16), a) << upper;

    std::vector<std::uint8_t> le = mpz_bytes_le(ma);
    std::vector<std::uint8_t> be(le.rbegin(), le.rend());
    EXPECT_EQ(a.to_bytes_le(), le) << a.to_hex();
    EXPECT_EQ(a.to_bytes_be(), be) << a.to_hex();
  }
}

TEST(BigintTest, LongDecimalTextRoundTrips) {
  std::mt19937_64 rng(7);
  // Any 19-digit number fits in 64 bits but not every 20-digit one does, so the lengths cluster
  // around 19 and twice 19, where splitting text into word-sized chunks is most delicate.
  for (int len : {1, 18, 19, 20, 38, 39, 40, 157, 300}) {
    std::string digits;
    // The first digit is never 0, because to_decimal prints no leading zeros and the text would
    // not come back the same.
    digits += static_cast<char>('1' + rng() % 9);
    while (static_cast<int>(digits.size()) < len) digits += static_cast<char>('0' + rng() % 10);
    auto parsed = BigUint::from_decimal(digits);
    ASSERT_TRUE(parsed.has_value()) << digits;
    EXPECT_EQ(to_mpz(*parsed), mpz_class(digits, 10)) << digits;
    EXPECT_EQ(parsed->to_decimal(), digits);
  }
}

TEST(BigintTest, DecimalList) {
  EXPECT_EQ(zelvor::decimal_list({}), "");
  EXPECT_EQ(zelvor::decimal_list({BigUint(3)}), "3");
  // The last element needs two limbs, and the middle one shows that a zero is printed rather than
  // skipped.
  EXPECT_EQ(zelvor::decimal_list({BigUint(3), BigUint(0), (BigUint(1) << 64) + 1}),
            "3, 0, 18446744073709551617");
}

TEST(BigintTest, KnownValues) {
  const BigUint p521 = (BigUint(1) << 521) - 1;
  EXPECT_EQ(p521.bits(), 521u);
  // 521 bits are 8 full limbs of 64 and 9 bits more, hence 9 limbs.
  EXPECT_EQ(p521.limbs().size(), 9u);
  EXPECT_EQ(BigUint(0).to_hex(), "0");
  EXPECT_EQ(BigUint(0).to_decimal(), "0");
  EXPECT_EQ(BigUint(0).to_bytes_be(), std::vector<std::uint8_t>{0});
  EXPECT_EQ(BigUint(0).to_bytes_le(), std::vector<std::uint8_t>{0});
  EXPECT_EQ(BigUint(0x1234).to_bytes_be(), (std::vector<std::uint8_t>{0x12, 0x34}));
  EXPECT_EQ(BigUint(0x1234).to_bytes_le(), (std::vector<std::uint8_t>{0x34, 0x12}));
  EXPECT_EQ(BigUint::from_decimal("18446744073709551616"), BigUint::from_limbs({0, 1}));
  EXPECT_EQ(BigUint::from_limbs({0, 0, 0}), BigUint(0));
  EXPECT_TRUE(BigUint::from_limbs({0, 0}).limbs().empty());
  EXPECT_EQ(BigUint::from_decimal("0"), BigUint(0));
  EXPECT_EQ(BigUint::from_decimal("0000"), BigUint(0));
  EXPECT_EQ(BigUint::from_radix("ff", 16), BigUint(255));
  EXPECT_EQ(BigUint::from_radix("777", 8), BigUint(511));
  EXPECT_EQ(BigUint::from_radix("101", 2), BigUint(5));
  // The BLS12-381 scalar field's modulus.
  const char* q = "52435875175126190479447740508185965837690552500527637822603658699938581184513";
  EXPECT_EQ(BigUint::from_decimal(q)->to_hex(),
            "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001");
}

TEST(BigintTest, ParseFailures) {
  // Besides bad digits, signs, blanks, separators and prefixes, the rows with radix 3, 36 and 0
  // use valid-looking digits, so it is the radix itself that must be refused.
  const struct {
    const char* text;
    unsigned radix;
  } cases[] = {
      {"", 10},    {"-1", 10},    {"+1", 10},       {"1_000", 10}, {" 1", 10}, {"1 ", 10},
      {"12a", 10}, {"0x10", 16},  {"1g", 16},       {"", 16},      {"2", 2},   {"102", 2},
      {"8", 8},    {"19", 8},     {"1.5", 10},      {"abc", 10},   {"10", 3},  {"10", 36},
      {"10", 0},   {"ff_ff", 16}, {"\xd9\xa3", 10},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(BigUint::from_radix(c.text, c.radix).has_value())
        << '"' << c.text << "\" radix " << c.radix;
    // from_decimal has to refuse the same texts as from_radix with radix 10.
    if (c.radix == 10) {
      EXPECT_FALSE(BigUint::from_decimal(c.text).has_value()) << c.text;
    }
  }
}

TEST(BigintTest, StopsWithRuntimeMessages) {
  const BigUint big = BigUint::from_limbs({1, 2, 3});
  const BigUint zero;
  // The lambdas capture nothing, so they convert to plain function pointers, and each receives the
  // large value and zero. In "sub same length" both operands have three limbs, so comparing
  // lengths is not enough to spot the underflow. Division and remainder have different messages,
  // and divmod uses the one for division.
  const struct {
    const char* name;
    void (*run)(const BigUint&, const BigUint&);
    const char* message;
  } cases[] = {
      {"sub 0 - 1", [](const BigUint& a, const BigUint&) { (void)(BigUint(0) - (a * 0 + 1)); },
       "attempt to subtract with overflow"},
      {"sub small - big", [](const BigUint& a, const BigUint&) { (void)(BigUint(5) - a); },
       "attempt to subtract with overflow"},
      {"sub same length", [](const BigUint& a, const BigUint&) { (void)(a - (a + 1)); },
       "attempt to subtract with overflow"},
      {"div", [](const BigUint& a, const BigUint& z) { (void)(a / z); },
       "attempt to divide by zero"},
      {"div zero by zero", [](const BigUint&, const BigUint& z) { (void)(z / z); },
       "attempt to divide by zero"},
      {"divmod",
       [](const BigUint& a, const BigUint& z) {
         BigUint q;
         BigUint r;
         BigUint::divmod(a, z, q, r);
       },
       "attempt to divide by zero"},
      {"rem", [](const BigUint& a, const BigUint& z) { (void)(a % z); },
       "attempt to calculate the remainder with a divisor of zero"},
      {"rem zero by zero", [](const BigUint&, const BigUint& z) { (void)(z % z); },
       "attempt to calculate the remainder with a divisor of zero"},
  };
  for (const auto& c : cases) {
    try {
      c.run(big, zero);
      // Reached only if the operation returned normally. An exception of another type is not
      // caught here and fails the test through GoogleTest.
      ADD_FAILURE() << c.name << ": no stop";
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.message(), c.message) << c.name;
    }
  }
  // A failed subtraction leaves its operand untouched.
  BigUint x(5);
  EXPECT_THROW(x -= big, Stop);
  EXPECT_EQ(x, BigUint(5));
}

// The work of one large derive: about a thousand modular products of 9-limb numbers.
TEST(BigintTest, ModularProductsOf521BitNumbers) {
  const BigUint m = (BigUint(1) << 521) - 1;
  const mpz_class mm = to_mpz(m);
  std::mt19937_64 rng(521);
  BigUint x =
      BigUint::from_limbs({rng(), rng(), rng(), rng(), rng(), rng(), rng(), rng(), 0x1ff}) % m;
  mpz_class mx = to_mpz(x);
  // The top limb 0x17f has 9 bits and is below 0x1ff, so y is a full 521-bit number already
  // smaller than m.
  const BigUint y =
      BigUint::from_limbs({rng(), rng(), rng(), rng(), rng(), rng(), rng(), rng(), 0x17f});
  const mpz_class my = to_mpz(y);
  for (int i = 0; i < 1000; ++i) {
    // The product is formed in full, up to 1042 bits, and then reduced. Each result feeds the next
    // round, so comparing the final value checks the whole chain.
    x = x * y % m;
    mx = mx * my % mm;
  }
  EXPECT_EQ(to_mpz(x), mx);
}

// Goes through decimal text, so it relies on from_decimal being right. The value must not be
// negative: the minus sign would fail to parse and the empty optional would be dereferenced.
BigUint from_mpz(const mpz_class& v) { return *BigUint::from_decimal(v.get_str(10)); }
// The text must be plain decimal digits, since the optional is dereferenced unchecked.
BigUint big(const char* decimal) { return *BigUint::from_decimal(decimal); }

TEST(BigintExp, KnownValues) {
  struct Case {
    const char* base;
    const char* exponent;
    const char* modulus;
    const char* want;
  };
  // An exponent of zero gives 1 even for base 0. The modulus 2 is the one even modulus here;
  // OddModuliAgainstGmp leaves even ones out.
  const Case cases[] = {
      {"5", "0", "7", "1"},
      {"0", "0", "2", "1"},
      {"123456789", "0", "1000000007", "1"},
      {"10", "1", "7", "3"},  // base above the modulus is reduced by the product
      {"340282366920938463463374607431768211456", "1", "1000000007", "279632277"},
      {"2", "15", "17", "9"},  // the inverse of 2 mod 17
      {"3", "1000", "1000000007", "56888193"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + "^" + c.exponent + " mod " + c.modulus);
    mpz_class want;
    mpz_class b(c.base), e(c.exponent), m(c.modulus);
    mpz_powm(want.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
    // Checks the table against GMP first, so a mistyped row is told apart from a wrong result of
    // exp.
    EXPECT_EQ(want.get_str(), c.want);
    EXPECT_EQ(zelvor::exp(big(c.base), big(c.exponent), big(c.modulus)).to_decimal(),
              want.get_str());
  }
  // A large exponent and modulus against GMP.
  mpz_class m = (mpz_class(1) << 255) - 19;
  mpz_class want;
  // The modulus is prime, so by Fermat's little theorem this exponent yields the inverse of 7.
  mpz_class b(7), e = m - 2;
  mpz_powm(want.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
  EXPECT_EQ(to_mpz(zelvor::exp(BigUint(7), from_mpz(e), from_mpz(m))), want);
}

// Odd moduli of one to ten limbs (every fixed-width product and the general one), including
// ones just below and at a limb boundary, with bases 2, at and above the modulus and exponents of
// one bit up to the modulus's length, against GMP.
TEST(BigintExp, OddModuliAgainstGmp) {
  gmp_randclass rng(gmp_randinit_default);
  // A fixed seed keeps the moduli, bases and exponents the same on every run.
  rng.seed(20261220);
  std::vector<mpz_class> moduli = {3, (mpz_class(1) << 64) - 59, (mpz_class(1) << 64) + 13,
                                   (mpz_class(1) << 127) - 1, (mpz_class(1) << 521) - 1};
  for (unsigned bits : {100u, 255u, 256u, 320u, 381u, 448u, 512u, 576u, 640u}) {
    // Or-ing in 1 makes the modulus odd and or-ing in the top bit gives it exactly the wanted
    // length, so 576 bits always take 9 limbs and 640 take 10.
    moduli.push_back(rng.get_z_bits(bits) | 1 | (mpz_class(1) << (bits - 1)));
  }
  for (const mpz_class& m : moduli) {
    // The last base is drawn with 70 more bits than the modulus, so it can need more limbs than
    // the modulus and must be reduced before any fixed-width work.
    const std::vector<mpz_class> bases = {0,
                                          1,
                                          2,
                                          m - 1,
                                          m,
                                          m + 5,
                                          rng.get_z_range(m),
                                          rng.get_z_bits(mpz_sizeinbase(m.get_mpz_t(), 2) + 70)};
    // All exponents are at least 1, even for modulus 3, where m - 2 is 1. The last is 200 one
    // bits, so it has no zero bit to skip and is longer than the smaller moduli.
    const std::vector<mpz_class> exponents = {
        1, 2, 3, m - 2, rng.get_z_range(m) + 1, (mpz_class(1) << 200) - 1};
    for (const mpz_class& b : bases) {
      for (const mpz_class& e : exponents) {
        SCOPED_TRACE(b.get_str() + "^" + e.get_str() + " mod " + m.get_str());
        mpz_class want;
        mpz_powm(want.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
        EXPECT_EQ(to_mpz(zelvor::exp(from_mpz(b), from_mpz(e), from_mpz(m))), want);
      }
    }
  }
}

}  // namespace
