// The element type's trait implementations, and the emitter that assembles them.
#pragma once

#include <cstddef>

#include "emit/repr.hpp"
#include "front/params.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The eight value-trait items: Copy, Clone, Default, ConstantTimeEq, PartialEq, Eq, Debug, Ord.
Tokens value_traits(const Token& name, const Tokens& self_reduce_args,
                    const Tokens& other_reduce_args);
// PartialOrd, From<u64>, the two From<$Name> for $Repr, ConditionallySelectable.
Tokens conversions(const Token& name, const Token& repr, std::size_t limbs);
// Neg, Add/Sub/Mul in four forms each, Sum, Product.
Tokens operators(const Token& name, Tokens mul_body);
// `impl ::zelvor::PrimeField for $Name`.
Tokens prime_field_trait(const Token& name, const Token& repr, const Tokens& from_repr_prelude,
                         const Tokens& to_repr_body, const Tokens& self_reduce_args);
// `impl ::zelvor::Field for $Name`.
Tokens field_trait(const Token& name, std::size_t limbs, Tokens invert_body, Tokens square_body,
                   Tokens sqrt_body);

// Every item of the element type, in output order.
Tokens prime_field_impl(const Token& name, const Token& repr, const Params& params,
                        Tokens sqrt_body);

}  // namespace zelvor
