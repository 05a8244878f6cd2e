// The byte representation type and the byte-order fragments of the element's conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "front/byte_order.hpp"
#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The representation's length in bytes, 8 a limb. The entry's size limit keeps the limb count
// far from any overflow.
constexpr std::size_t repr_bytes(std::size_t limbs) { return limbs * 8; }

// The byte order of the representation (the record's ByteOrder) in the emitted code: its
// methods are the only places where that choice reaches it.
class ReprEndianness : public ByteOrder {
 public:
  using ByteOrder::ByteOrder;
  constexpr ReprEndianness(ByteOrder order) : ByteOrder(order) {}  // NOLINT

  // The modulus as exactly `bytes` bytes in this order; throws Stop if it does not fit.
  std::vector<std::uint8_t> modulus_repr(const BigUint& modulus, std::size_t bytes) const;
  // `self.0.iter()` (big) or `self.0.iter().rev()` (little): the bytes, most significant first.
  Tokens iter_be() const;
  // The whole body of the element's `fn to_repr(&self) -> $Repr`.
  Tokens to_repr(Tokens repr, const Tokens& reduce_args, std::size_t limbs) const;
  // The two statements opening `from_repr` and `from_repr_vartime`.
  Tokens from_repr(const Token& name, std::size_t limbs) const;
};

// `pub struct $Repr(pub [u8; $bytes]);` and its eight items.
Tokens prime_field_repr_impl(const Token& repr, ReprEndianness endianness, std::size_t bytes);

}  // namespace zelvor
