// The derivation of the field's constants: Montgomery forms, inverses, roots of unity.
#include "num/field_constants.hpp"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "num/montgomery.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"

namespace zelvor {
namespace {

// The literal texts the derivation parses; a failure is an internal fault.
BigUint parse_fixed(std::string_view text) {
  std::optional<BigUint> v = BigUint::from_decimal(text);
  if (!v) throw Stop(std::string(messages::kUnwrapErr));
  return *v;
}

// x * R mod m: the Montgomery form of x.
BigUint mont(const BigUint& x, const BigUint& r, const BigUint& m) { return x * r % m; }

// The inverse of x modulo a prime m, by Fermat.
BigUint inv(const BigUint& x, const BigUint& m) { return exp(x, m - parse_fixed("2"), m); }

// inv(root, m) for root = g^t, m - 1 = 2^s t. When root^(2^s) = 1 its order d divides 2^s, and
// m - 2 = -1 (mod d), so the power m - 2 equals the power 2^s - 1: s bits instead of all of m's.
// Otherwise (a root that is not a unit) the full power decides.
BigUint root_inverse(const BigUint& root, std::uint32_t s, const BigUint& m) {
  BigUint candidate = exp(root, (BigUint(1) << s) - 1, m);
  if (candidate * root % m == 1) return candidate;
  return inv(root, m);
}

}  // namespace

BigUint montgomery_radix(const BigUint& modulus, std::size_t limbs) {
  return (BigUint(1) << (limbs * 64)) % modulus;
}

std::uint32_t biguint_num_bits(BigUint value) {
  std::size_t bits = value.bits();
  if (bits > std::numeric_limits<std::uint32_t>::max()) {
    throw Stop(std::string(messages::kAddOverflow));
  }
  return static_cast<std::uint32_t>(bits);
}

std::vector<std::uint64_t> biguint_to_real_u64_vec(BigUint value, std::size_t limbs) {
  std::vector<std::uint64_t> ret = value.limbs();
  if (ret.size() > limbs) throw Stop("assertion failed: ret.len() == limbs");
  ret.resize(limbs, 0);
  return ret;
}

FieldConstants field_constants(const BigUint& m, const BigUint& generator, const BigUint& r,
                               std::uint32_t s, const BigUint& t) {
  FieldConstants c;
  // By Fermat like every inverse here: for a modulus that is not prime, 2^(m - 2) need not be
  // (m + 1) / 2, and the constant must not depend on which one was computed.
  c.two_inv = mont(inv(parse_fixed("2"), m), r, m);
  const BigUint root = exp(generator, t, m);
  c.root_of_unity_inv = mont(root_inverse(root, s, m), r, m);
  c.root_of_unity = mont(root, r, m);
  c.delta = mont(exp(generator, BigUint(1) << s, m), r, m);
  c.generator = mont(generator, r, m);
  return c;
}

}  // namespace zelvor
