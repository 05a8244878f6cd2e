// The byte representation type and the byte-order fragments of the element's conversions.
#include "emit/repr.hpp"

#include "text/messages.hpp"
#include "text/stop.hpp"
#include "text/template.hpp"

namespace zelvor {

// The digits are padded with zeros at their most significant end, so the value stays the same at
// the fixed width. With `bytes` 4, digits 02 01 in little order become 02 01 00 00, and 01 02 in
// big order become 00 00 01 02.
std::vector<std::uint8_t> ReprEndianness::modulus_repr(const BigUint& modulus,
                                                       std::size_t bytes) const {
  std::vector<std::uint8_t> digits =
      order() == Little ? modulus.to_bytes_le() : modulus.to_bytes_be();
  // Must come before the padding is sized: `bytes - digits.size()` is unsigned and would wrap to a
  // huge length.
  if (digits.size() > bytes) throw Stop(std::string(messages::kSubtractOverflow));
  std::vector<std::uint8_t> padded(bytes - digits.size(), 0);
  if (order() == Little) {
    digits.insert(digits.end(), padded.begin(), padded.end());
    return digits;
  }
  padded.insert(padded.end(), digits.begin(), digits.end());
  return padded;
}

// The fragment names `self.0`, so it only fits inside a method of the representation type, as in
// the Debug impl below.
Tokens ReprEndianness::iter_be() const {
  // The little order stores the least significant byte first, so it is walked backwards.
  return order() == Little ? quote("self.0.iter().rev()") : quote("self.0.iter()");
}

// The emitted body reduces a copy, since `mont_reduce` works in place and `self` is only borrowed.
// `write_u64_into` panics unless the buffer is exactly 8 bytes a limb, which `repr_bytes` ensures.
// Limbs are stored least significant first, so only the big order reverses them: limbs [1, 2] are
// written as 2, then 1.
Tokens ReprEndianness::to_repr(Tokens repr, const Tokens& reduce_args, std::size_t limbs) const {
  const Token bytes = usize_lit(repr_bytes(limbs));
  if (order() == Little) {
    return quote(R"rs(
      use ::zelvor::derive::byteorder::ByteOrder;
      let mut r = *self;
      r.mont_reduce($reduce_args);
      let mut repr = [0u8; $bytes];
      ::zelvor::derive::byteorder::LittleEndian::write_u64_into(&r.0, &mut repr[..]);
      $repr(repr)
    )rs",
                 {{"repr", std::move(repr)}, {"reduce_args", reduce_args}, {"bytes", bytes}});
  }
  // Big order: most significant limb first, then each limb most significant byte first.
  return quote(R"rs(
    use ::zelvor::derive::byteorder::ByteOrder;
    let mut r = *self;
    r.mont_reduce($reduce_args);
    let mut repr = [0u8; $bytes];
    r.0.reverse();
    ::zelvor::derive::byteorder::BigEndian::write_u64_into(&r.0, &mut repr[..]);
    $repr(repr)
  )rs",
               {{"repr", std::move(repr)}, {"reduce_args", reduce_args}, {"bytes", bytes}});
}

// The emitted `let r` shadows the caller's `r`, which must be the representation, with an element
// wrapping the raw limbs. Those limbs are neither compared with the modulus nor put into
// Montgomery form here.
Tokens ReprEndianness::from_repr(const Token& name, std::size_t limbs) const {
  const Token n = usize_lit(limbs);
  if (order() == Little) {
    return quote(R"rs(
      use ::zelvor::derive::byteorder::ByteOrder;
      let r = {
        let mut inner = [0u64; $N];
        ::zelvor::derive::byteorder::LittleEndian::read_u64_into(r.as_ref(), &mut inner[..]);
        $Name(inner)
      };
    )rs",
                 {{"Name", name}, {"N", n}});
  }
  // Mirrors `to_repr`: the first limb read is the most significant, so the reversal restores the
  // least-significant-first order.
  return quote(R"rs(
    use ::zelvor::derive::byteorder::ByteOrder;
    let r = {
      let mut inner = [0u64; $N];
      ::zelvor::derive::byteorder::BigEndian::read_u64_into(r.as_ref(), &mut inner[..]);
      inner.reverse();
      $Name(inner)
    };
  )rs",
               {{"Name", name}, {"N", n}});
}

// Equality goes through `ct_eq`, which ANDs the comparisons of all byte pairs instead of stopping
// at the first difference. Debug walks `iter_be`, so a value prints alike in both orders: little
// bytes 02 01 print as 0x0102.
Tokens prime_field_repr_impl(const Token& repr, ReprEndianness endianness, std::size_t bytes) {
  return quote(R"rs(
    #[derive(Copy, Clone)]
    pub struct $Repr(pub [u8; $bytes]);

    impl ::zelvor::derive::subtle::ConstantTimeEq for $Repr {
      fn ct_eq(&self, other: &$Repr) -> ::zelvor::derive::subtle::Choice {
        self.0
          .iter()
          .zip(other.0.iter())
          .map(|(a, b)| a.ct_eq(b))
          .fold(1.into(), |acc, x| acc & x)
      }
    }

    impl ::core::cmp::PartialEq for $Repr {
      fn eq(&self, other: &$Repr) -> bool {
        use ::zelvor::derive::subtle::ConstantTimeEq;
        self.ct_eq(other).into()
      }
    }

    impl ::core::cmp::Eq for $Repr {}

    impl ::core::default::Default for $Repr {
      fn default() -> $Repr {
        $Repr([0u8; $bytes])
      }
    }

    impl ::core::fmt::Debug for $Repr {
      fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        write!(f, "0x")?;
        for i in $iter_be {
          write!(f, "{:02x}", *i)?;
        }
        Ok(())
      }
    }

    impl AsRef<[u8]> for $Repr {
      #[inline(always)]
      fn as_ref(&self) -> &[u8] {
        &self.0
      }
    }

    impl AsMut<[u8]> for $Repr {
      #[inline(always)]
      fn as_mut(&mut self) -> &mut [u8] {
        &mut self.0
      }
    }
  )rs",
               {{"Repr", repr}, {"bytes", usize_lit(bytes)}, {"iter_be", endianness.iter_be()}});
}

}  // namespace zelvor
