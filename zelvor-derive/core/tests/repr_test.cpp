// The representation type and the byte-order fragments.
#include "emit/repr.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front/lexer.hpp"
#include "golden.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the byte-order code in two parts: modulus_repr and parse_endianness are compared by
// value, while iter_be, to_repr, from_repr and prime_field_repr_impl are compared with the Rust
// code they should emit. Limbs run from least to most significant, so little-endian output follows
// their order and big-endian output needs them reversed as well as the bytes inside each one. The
// full representation type is checked against one template, which replace_all fills in with the
// width and the byte walk.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the pattern is not
  // expanded again. The pattern must not be empty, since an empty one matches at every position
  // and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Little-endian bytes keep the most significant one last, so only that order needs the reversed
// walk.
TEST(ReprIterBe, WalksBytesMostSignificantFirst) {
  EXPECT_TOKENS(ReprEndianness(ReprEndianness::Big).iter_be(), "self.0.iter()");
  EXPECT_TOKENS(ReprEndianness(ReprEndianness::Little).iter_be(), "self.0.iter().rev()");
}

TEST(ReprModulus, PadsToLengthInEitherOrder) {
  struct Case {
    ReprEndianness order;
    BigUint modulus;
    // The width asked of modulus_repr, which is also the length of the expected bytes.
    std::size_t bytes;
    Bytes expected;
  };
  // Padding goes on the most significant side: 0x0102 in 8 bytes is 02 01 and six zeros in little
  // order, six zeros and 01 02 in big. Zero still fills the whole width.
  const std::vector<Case> cases = {
      {ReprEndianness::Little, BigUint(0x0102), 8, {0x02, 0x01, 0, 0, 0, 0, 0, 0}},
      {ReprEndianness::Big, BigUint(0x0102), 8, {0, 0, 0, 0, 0, 0, 0x01, 0x02}},
      {ReprEndianness::Little, BigUint(0), 8, Bytes(8, 0)},
      {ReprEndianness::Big, BigUint(0), 16, Bytes(16, 0)},
      // Exactly filling the width leaves no padding.
      {ReprEndianness::Little, BigUint(0x8000000000000001ull), 8, {1, 0, 0, 0, 0, 0, 0, 0x80}},
      {ReprEndianness::Big, BigUint(0x8000000000000001ull), 8, {0x80, 0, 0, 0, 0, 0, 0, 1}},
      // Two limbs: the order covers the whole byte string, not each limb.
      {ReprEndianness::Little,
       BigUint::from_limbs({0x1112131415161718ull, 0x21}),
       16,
       {0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0x21, 0, 0, 0, 0, 0, 0, 0}},
      {ReprEndianness::Big,
       BigUint::from_limbs({0x1112131415161718ull, 0x21}),
       16,
       {0, 0, 0, 0, 0, 0, 0, 0x21, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.order.modulus_repr(c.modulus, c.bytes), c.expected)
        << c.modulus.to_hex() << " in " << c.bytes << " bytes, order "
        << (c.order == ReprEndianness::Big ? "big" : "little");
  }
}

TEST(ReprModulus, Modulus255BitsLeavesTopBitClear) {
  // 2^255 - 19.
  BigUint m = (BigUint(1) << 255) - BigUint(19);
  Bytes little = ReprEndianness(ReprEndianness::Little).modulus_repr(m, 32);
  Bytes big = ReprEndianness(ReprEndianness::Big).modulus_repr(m, 32);
  ASSERT_EQ(little.size(), 32u);
  ASSERT_EQ(big.size(), 32u);
  // The lowest byte is 256 - 19 = 237, or 0xed. The top byte is 0x7f because bit 255 is clear.
  EXPECT_EQ(little[0], 0xed);
  EXPECT_EQ(little[31], 0x7f);
  EXPECT_EQ(big[0], 0x7f);
  EXPECT_EQ(big[31], 0xed);
  // The two orders mirror each other over the full width, not limb by limb.
  EXPECT_EQ(Bytes(little.rbegin(), little.rend()), big);
}

// 2^64 takes 65 bits, one more than 8 bytes hold. Cutting it to the width would leave only zeros,
// so the call has to stop instead.
TEST(ReprModulus, TooLongStops) {
  for (auto order : {ReprEndianness::Little, ReprEndianness::Big}) {
    EXPECT_THROW(ReprEndianness(order).modulus_repr(BigUint(1) << 64, 8), Stop);
  }
}

TEST(ReprToRepr, BodyForEachOrder) {
  // The arguments go into the mont_reduce call as given: the two limbs of self, then zeros for the
  // upper half.
  const Tokens reduce_args = lex("self.0[0usize], self.0[1usize], 0, 0");
  // With least significant limbs first, writing them in order, each in little-endian bytes,
  // already gives the whole little-endian string; 2 limbs make 16 bytes.
  EXPECT_TOKENS(ReprEndianness(ReprEndianness::Little).to_repr(lex("FpRepr"), reduce_args, 2), R"rs(
    use ::zelvor::derive::byteorder::ByteOrder;
    let mut r = *self;
    r.mont_reduce(self.0[0usize], self.0[1usize], 0, 0);
    let mut repr = [0u8; 16usize];
    ::zelvor::derive::byteorder::LittleEndian::write_u64_into(&r.0, &mut repr[..]);
    FpRepr(repr)
  )rs");
  // Both the reversal and the big-endian write are needed: the writer orders bytes only within a
  // limb, so without the reversal the least significant limb would come first. The reversal acts
  // on r, a copy, and leaves self as it was.
  EXPECT_TOKENS(ReprEndianness(ReprEndianness::Big).to_repr(lex("FpRepr"), reduce_args, 2), R"rs(
    use ::zelvor::derive::byteorder::ByteOrder;
    let mut r = *self;
    r.mont_reduce(self.0[0usize], self.0[1usize], 0, 0);
    let mut repr = [0u8; 16usize];
    r.0.reverse();
    ::zelvor::derive::byteorder::BigEndian::write_u64_into(&r.0, &mut repr[..]);
    FpRepr(repr)
  )rs");
}

// One limb gives 8 bytes. The different type name and shorter argument list also show that neither
// is fixed in the emitted body.
TEST(ReprToRepr, SizesTheArrayByLimbs) {
  Tokens body =
      ReprEndianness(ReprEndianness::Little).to_repr(lex("Fq"), lex("self.0[0usize], 0"), 1);
  EXPECT_TOKENS(body, R"rs(
    use ::zelvor::derive::byteorder::ByteOrder;
    let mut r = *self;
    r.mont_reduce(self.0[0usize], 0);
    let mut repr = [0u8; 8usize];
    ::zelvor::derive::byteorder::LittleEndian::write_u64_into(&r.0, &mut repr[..]);
    Fq(repr)
  )rs");
}

// The emitted statement shadows the incoming r with a field element built from its bytes, so
// whatever follows it works on limbs. It ends in a semicolon because it opens a function body and
// is not a whole one.
TEST(ReprFromRepr, PreludeForEachOrder) {
  const Token name = Token::ident("Fp");
  EXPECT_TOKENS(ReprEndianness(ReprEndianness::Little).from_repr(name, 4), R"rs(
    use ::zelvor::derive::byteorder::ByteOrder;
    let r = {
      let mut inner = [0u64; 4usize];
      ::zelvor::derive::byteorder::LittleEndian::read_u64_into(r.as_ref(), &mut inner[..]);
      Fp(inner)
    };
  )rs");
  // Undoes the big-endian to_repr: the first limb read is the most significant, so inner is
  // reversed after the read to put the least significant limb first again.
  EXPECT_TOKENS(ReprEndianness(ReprEndianness::Big).from_repr(name, 4), R"rs(
    use ::zelvor::derive::byteorder::ByteOrder;
    let r = {
      let mut inner = [0u64; 4usize];
      ::zelvor::derive::byteorder::BigEndian::read_u64_into(r.as_ref(), &mut inner[..]);
      inner.reverse();
      Fp(inner)
    };
  )rs");
}

// The whole representation type; only the byte walk of `fmt` and the width vary.
constexpr const char* kReprItems = R"rs(
  #[derive(Copy, Clone)]
  pub struct FpRepr(pub [u8; @BYTES@]);

  impl ::zelvor::derive::subtle::ConstantTimeEq for FpRepr {
    fn ct_eq(&self, other: &FpRepr) -> ::zelvor::derive::subtle::Choice {
      self.0.iter().zip(other.0.iter()).map(|(a, b)| a.ct_eq(b)).fold(1.into(), |acc, x| acc & x)
    }
  }

  impl ::core::cmp::PartialEq for FpRepr {
    fn eq(&self, other: &FpRepr) -> bool {
      use ::zelvor::derive::subtle::ConstantTimeEq;
      self.ct_eq(other).into()
    }
  }

  impl ::core::cmp::Eq for FpRepr {}

  impl ::core::default::Default for FpRepr {
    fn default() -> FpRepr {
      FpRepr([0u8; @BYTES@])
    }
  }

  impl ::core::fmt::Debug for FpRepr {
    fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
      write!(f, "0x")?;
      for i in @ITER@ {
        write!(f, "{:02x}", *i)?;
      }
      Ok(())
    }
  }

  impl AsRef<[u8]> for FpRepr {
    #[inline(always)]
    fn as_ref(&self) -> &[u8] {
      &self.0
    }
  }

  impl AsMut<[u8]> for FpRepr {
    #[inline(always)]
    fn as_mut(&mut self) -> &mut [u8] {
      &mut self.0
    }
  }
)rs";

TEST(ReprImpl, FullItemsForEachOrder) {
  struct Case {
    ReprEndianness order;
    std::size_t bytes;
    // The width as the emitted code spells it, with its usize suffix.
    std::string bytes_lit;
    std::string iter;
  };
  // The 8-byte rows differ only in the byte walk, and the 32-byte row changes only the width, so a
  // failure points to one of the two.
  const std::vector<Case> cases = {
      {ReprEndianness::Little, 8, "8usize", "self.0.iter().rev()"},
      {ReprEndianness::Big, 8, "8usize", "self.0.iter()"},
      {ReprEndianness::Big, 32, "32usize", "self.0.iter()"},
  };
  for (const Case& c : cases) {
    // The width stands in both the struct and its Default impl, so every occurrence has to be
    // replaced.
    std::string expected =
        replace_all(replace_all(kReprItems, "@BYTES@", c.bytes_lit), "@ITER@", c.iter);
    EXPECT_TOKENS(prime_field_repr_impl(Token::ident("FpRepr"), c.order, c.bytes), expected)
        << c.bytes_lit << " " << c.iter;
  }
}

TEST(ReprEndiannessParse, AcceptsExactlyBigAndLittle) {
  // Fatal if the value is absent, since the next line dereferences it.
  ASSERT_TRUE(parse_endianness("big").has_value());
  EXPECT_TRUE(*parse_endianness("big") == ReprEndianness::Big);
  ASSERT_TRUE(parse_endianness("little").has_value());
  EXPECT_TRUE(*parse_endianness("little") == ReprEndianness::Little);
  // Near misses in case, abbreviation, surrounding whitespace and length: the match is exact, with
  // no trimming, case folding or prefix matching.
  for (const char* text : {"Big", "BIG", "LITTLE", "Little", "le", "be", " little", "little ",
                           "big\n", "", "bigendian"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_endianness(text).has_value());
  }
}

}  // namespace
}  // namespace zelvor
