// The field constants the main derive emits.
#pragma once

#include <cstddef>

#include "front/params.hpp"
#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// `[l0u64, l1u64, …,]` as one bracket group, exactly `limbs` limbs (the stop of
// biguint_to_real_u64_vec when the value needs more).
Tokens biguint_to_u64_vec(BigUint value, std::size_t limbs);

// The sixteen constants, for a field modulus.
Tokens prime_field_constants(const Token& name, const Params& params);

}  // namespace zelvor
