// The byte order of the representation, as the parameter record holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvor {

// The order `PrimeFieldReprEndianness` chooses. The record holds it; what it makes of the
// emitted code is emit/repr.hpp's ReprEndianness.
class ByteOrder {
 public:
  enum Order : std::uint8_t { Big, Little };
  constexpr ByteOrder(Order order) : order_(order) {}  // NOLINT: implicit, as `Big` reads
  constexpr Order order() const { return order_; }
  friend constexpr bool operator==(ByteOrder a, ByteOrder b) { return a.order_ == b.order_; }
  friend constexpr bool operator!=(ByteOrder a, ByteOrder b) { return !(a == b); }

 private:
  Order order_;
};

// "big" or "little", exactly; nullopt otherwise.
constexpr std::optional<ByteOrder> parse_endianness(std::string_view text) {
  if (text == "big") return ByteOrder(ByteOrder::Big);
  if (text == "little") return ByteOrder(ByteOrder::Little);
  return std::nullopt;
}

}  // namespace zelvor
