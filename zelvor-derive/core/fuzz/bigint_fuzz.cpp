// BigUint against GMP on operands cut from the input: every operation the derive's constants
// rest on, the radix texts and the bytes. Division by the top limb's reciprocal and the other
// fast paths have edge cases that only odd operand shapes reach.
#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "num/bigint.hpp"
#include "num/montgomery.hpp"
#include "text/stop.hpp"

namespace {

using zelvor::BigUint;

// Limbs from bytes, least significant first; a byte of 0xFF tends to make all-ones limbs.
BigUint from_bytes(const std::uint8_t* p, std::size_t n) {
  std::vector<std::uint64_t> limbs((n + 7) / 8, 0);
  for (std::size_t i = 0; i < n; ++i) limbs[i / 8] |= std::uint64_t{p[i]} << (8 * (i % 8));
  return BigUint::from_limbs(std::move(limbs));
}

mpz_class to_mpz(const BigUint& v) {
  mpz_class out;
  const auto& limbs = v.limbs();
  mpz_import(out.get_mpz_t(), limbs.size(), -1, sizeof(std::uint64_t), 0, 0, limbs.data());
  return out;
}

bool same(const BigUint& v, const mpz_class& m) { return to_mpz(v) == m; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t shift = data[0];
  const std::size_t split = data[1] % (size - 1);
  const BigUint a = from_bytes(data + 2, split);
  const BigUint b = from_bytes(data + 2 + split, size - 2 - split);
  const mpz_class ma = to_mpz(a);
  const mpz_class mb = to_mpz(b);

  FUZZ_CHECK(a.bits() == (ma == 0 ? 0 : mpz_sizeinbase(ma.get_mpz_t(), 2)));
  FUZZ_CHECK(same(a + b, ma + mb));
  FUZZ_CHECK(same(a * b, ma * mb));
  FUZZ_CHECK((BigUint::compare(a, b) > 0) - (BigUint::compare(a, b) < 0) == sgn(ma - mb));
  if (a >= b) FUZZ_CHECK(same(a - b, ma - mb));
  FUZZ_CHECK(same(a << shift, ma << shift));
  FUZZ_CHECK(same(a >> shift, ma >> shift));
  if (!b.is_zero()) {
    BigUint q;
    BigUint r;
    BigUint::divmod(a, b, q, r);
    const mpz_class mq = ma / mb;
    const mpz_class mr = ma % mb;
    FUZZ_CHECK(same(q, mq) && same(r, mr));
    FUZZ_CHECK(same(a / b, mq) && same(a % b, mr));
    // A small exponent keeps each run short; the modulus is the operand b.
    if (b.bits() <= 1024 && shift <= 64) {
      const BigUint e = a.bits() <= 64 ? a : (a >> (a.bits() - 64));
      mpz_class want;
      mpz_powm(want.get_mpz_t(), ma.get_mpz_t(), to_mpz(e).get_mpz_t(), mb.get_mpz_t());
      FUZZ_CHECK(same(zelvor::exp(a, e, b), want));
    }
  } else {
    try {
      (void)(a / b);
      FUZZ_CHECK(!"division by zero did not stop");
    } catch (const zelvor::Stop&) {
    }
  }
  FUZZ_CHECK(a.to_decimal() == ma.get_str(10));
  FUZZ_CHECK(a.to_hex() == ma.get_str(16));
  FUZZ_CHECK(BigUint::from_decimal(a.to_decimal()) == a);
  FUZZ_CHECK(BigUint::from_radix(a.to_hex(), 16) == a);
  FUZZ_CHECK(BigUint::from_radix(ma.get_str(8), 8) == a);
  FUZZ_CHECK(BigUint::from_radix(ma.get_str(2), 2) == a);
  const std::vector<std::uint8_t> be = a.to_bytes_be();
  FUZZ_CHECK(from_bytes(std::vector<std::uint8_t>(be.rbegin(), be.rend()).data(), be.size()) == a);
  return 0;
}
