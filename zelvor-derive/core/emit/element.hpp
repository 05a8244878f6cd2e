// The element type's trait implementations, and the emitter that assembles them.
#pragma once

#include <cstddef>

#include "emit/repr.hpp"
#include "front/params.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The eight value-trait items: Copy, Clone, Default, ConstantTimeEq, PartialEq, Eq, Debug, Ord.
// `ct_eq_body` and `eq_body` are the bodies of `ct_eq(&self, other: &$Name)` and of
// `eq(&self, other: &$Name)`.
Tokens value_traits(const Token& name, const Tokens& self_reduce_args,
                    const Tokens& other_reduce_args, Tokens ct_eq_body, Tokens eq_body);
// The default `ct_eq`, through `to_repr`, and `eq`, through `ct_eq`.
Tokens default_ct_eq_body();
Tokens default_eq_body();
// PartialOrd, From<u64>, the two From<$Name> for $Repr, ConditionallySelectable.
Tokens conversions(const Token& name, const Token& repr, std::size_t limbs);
// The bodies of the operators and their inlining attributes: `neg` of `neg(self)`, `add`,
// `sub` and `mul` of the assigning forms with a borrowed right operand; `cheap_inline` on Neg
// and the Add and Sub groups, `mul_inline` on the Mul group.
struct OperatorBodies {
  Tokens neg, add, sub, mul;
  Tokens cheap_inline, mul_inline;
};
OperatorBodies default_operator_bodies(Tokens mul_body);
// Neg, Add/Sub/Mul in four forms each, Sum, Product.
Tokens operators(const Token& name, OperatorBodies bodies);
// `impl ::zelvor::PrimeField for $Name`.
Tokens prime_field_trait(const Token& name, const Token& repr, const Tokens& from_repr_prelude,
                         const Tokens& to_repr_body, const Tokens& self_reduce_args);
// The bodies of the field trait's methods that the arithmetic decides, and the inlining of
// `double` and `square`; `extra_methods` are further methods of the trait the arithmetic
// overrides (none by default).
struct FieldBodies {
  Tokens double_body, invert, square, sqrt, sqrt_ratio;
  Tokens double_inline, square_inline;
  Tokens extra_methods;
};
FieldBodies default_field_bodies(Tokens invert_body, Tokens square_body, Tokens sqrt_body);
// `impl ::zelvor::Field for $Name`.
Tokens field_trait(const Token& name, std::size_t limbs, FieldBodies bodies);

// Every item of the element type, in output order.
Tokens prime_field_impl(const Token& name, const Token& repr, const Params& params,
                        Tokens sqrt_body);

}  // namespace zelvor
