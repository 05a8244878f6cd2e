// Numbers between BigUint and GMP, for the tests of the number theory and of what it decides.
#pragma once

#include <gmpxx.h>

#include <cstddef>

#include "num/bigint.hpp"

namespace zelvor::testing {

inline mpz_class to_mpz(const BigUint& x) { return mpz_class(x.to_decimal()); }
inline BigUint from_mpz(const mpz_class& x) { return *BigUint::from_decimal(x.get_str()); }
inline BigUint dec(const char* s) { return *BigUint::from_decimal(s); }
inline BigUint pow2(std::size_t k) { return BigUint(1) << k; }
inline bool gmp_prime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 40) > 0; }

}  // namespace zelvor::testing
