// The long operations of the constant-time arithmetic, as calls of zelvor's algorithms.
#include "emit/ct_long.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "emit/constants.hpp"
#include "num/addition_chain.hpp"
#include "num/ct_constants.hpp"
#include "num/field_constants.hpp"
#include "num/montgomery.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

// `[a i64, b i64, …,]` of 62-bit limbs, which fit i64.
Tokens i64_array(const std::vector<std::uint64_t>& limbs) {
  // The suffix is part of the literal, so the array's element type is fixed in the emitted text.
  // Each limb brings its own trailing comma, and an empty vector gives `[]`.
  const Template element("$limb,");
  Tokens content;
  for (std::uint64_t limb : limbs) {
    element.fill_into(content, {{"limb", Token::literal(std::to_string(limb) + "i64")}});
  }
  return quote("[$content]", {{"content", std::move(content)}});
}

// Full 64-bit words in the vector's order, for the exponent of a sliding window and for the chunk
// sizes of SUM_OF_PRODUCTS.
Tokens u64_array(const std::vector<std::uint64_t>& words) {
  const Template element("$word,");
  Tokens content;
  for (std::uint64_t word : words) element.fill_into(content, {{"word", u64_lit(word)}});
  return quote("[$content]", {{"content", std::move(content)}});
}

// `[[$Name([…]), …], …]`: tables of elements in Montgomery form.
Tokens tables_array(const Token& name, const std::vector<std::vector<BigUint>>& tables,
                    std::size_t limbs) {
  // No brackets around `$limbs` here: biguint_to_u64_vec returns its own bracket group, of exactly
  // `limbs` limbs.
  const Template element("$Name($limbs),");
  const Template row("[$elements],");
  Tokens rows;
  for (const std::vector<BigUint>& table : tables) {
    Tokens elements;
    for (const BigUint& x : table) {
      element.fill_into(elements, {{"Name", name}, {"limbs", biguint_to_u64_vec(x, limbs)}});
    }
    row.fill_into(rows, {{"elements", std::move(elements)}});
  }
  return quote("[$rows]", {{"rows", std::move(rows)}});
}

// The closure `|x: &$Name| -> $Name { … }` raising its argument to `exponent`: ONE for 0, else
// by the chain of `power` or the sliding window, whichever is shorter (fixed_power_plan).
Tokens power_closure(const Token& name, const BigUint& exponent, const PowerOfX& power) {
  // `power` needs an exponent of at least 1, yet small moduli reach 0: m = 5 gives (5 - 5) >> 3 =
  // 0, and m = 17 = 2^4 + 1 has t = 1, so (t - 1) >> 1 = 0.
  if (exponent.is_zero()) {
    return quote("|_: &$Name| -> $Name { $Name::ONE }", {{"Name", name}});
  }
  // The exponent is a literal fixed by the modulus, so a running time that varies with it does not
  // vary with the element.
  if (fixed_power_plan(exponent).sliding) {
    return quote("|x: &$Name| -> $Name { ::zelvor::helpers::pow_sliding_window_vartime(x, &$exp) }",
                 {{"Name", name}, {"exp", u64_array(exponent.limbs())}});
  }
  // The braces are needed: `power` returns the contents of a block, which may declare local items
  // before its final expression, as ct_outlined_power does. The closure takes a reference, hence
  // the base `*x`.
  return quote("|x: &$Name| -> $Name { $power }",
               {{"Name", name}, {"power", power(quote("*x"), exponent)}});
}

// The selection on the limbs the table methods read through.
Tokens limbs_select(const Token& name) {
  // The closure lends an element's limbs, and `$Name`, passed as the tuple struct's constructor
  // function, turns limbs back into an element.
  return quote("&::zelvor::derive::select::Limbs::new(|x: &$Name| &x.0, $Name)", {{"Name", name}});
}

}  // namespace

// Ask this before calling either square root body. With the table method and window 0 those bodies
// would name SQRT_TABLES, which ct_long_constants does not emit then.
bool has_method_sqrt(const Params& params) {
  return sqrt_method(params.modulus.value) != SqrtMethod::Tables || table_window(params) != 0;
}

// The one source of the window: the choice of body, the emitted tables and the explanation all
// read it here, so they agree on whether tables exist and on their size.
std::uint32_t table_window(const Params& params) {
  return sqrt_method(params.modulus.value) == SqrtMethod::Tables
             ? sqrt_window(params.s, params.limbs)
             : 0;
}

Tokens ct_long_constants(const Token& name, const Params& params) {
  const BigUint& m = params.modulus.value;
  const std::size_t limbs = params.limbs;
  const InvertConstants inv = invert_constants(m, params.r2, limbs);
  Tokens tables;
  // With window 0 `tables` stays empty and `$tables` below expands to nothing.
  if (const std::uint32_t window = table_window(params); window != 0) {
    const FieldConstants fc =
        field_constants(m, params.generator.value, params.r, params.s, params.t);
    // R^(m - 2) is the inverse of R for a prime m, by Fermat: with m = 13 and R = 3, 3^11 = 9 and
    // 3 * 9 = 27 = 1. Multiplying by it takes root_of_unity_inv out of Montgomery form before
    // sqrt_tables, which receives R separately.
    const BigUint r_inv = exp(params.r, m - 2, m);
    const SqrtTablesPlan plan =
        sqrt_tables(m, params.s, fc.root_of_unity_inv * r_inv % m, params.r, window);
    // `S` is not substituted: it resolves by name where the impl is emitted, so it must be in
    // scope there. The entry count is 2^window, 16 for a window of 4.
    tables = quote(R"rs(
      #[doc = r" The tables of the square root: powers of the inverse of ROOT_OF_UNITY."]
      const SQRT_TABLES: ::zelvor::helpers::SqrtTables<'static, $Name, $entries> =
        ::zelvor::helpers::SqrtTables {
          two_adicity: S,
          window: $window,
          dlog: &$dlog,
          root: &$root,
        };
    )rs",
                   {{"Name", name},
                    {"entries", usize_lit(std::uint64_t{1} << window)},
                    {"window", u32_lit(window)},
                    {"dlog", tables_array(name, plan.dlog, limbs)},
                    {"root", tables_array(name, plan.root, limbs)}});
  }
  // The modulus is emitted twice, in signed 62-bit limbs for the inversion and in 64-bit limbs for
  // the sums. W is 2N + 1: for N = 4 that is 9 words, one more than the 8 a single product fills.
  // `INV`, like `S`, must be in scope at the impl.
  return quote(R"rs(
    impl $Name {
      #[doc = r" The modulus and the factors of the safegcd inversion."]
      const INVERT_MODULUS: ::zelvor::derive::safegcd::InvertModulus<$limbs62> =
        ::zelvor::derive::safegcd::InvertModulus {
          modulus: $modulus62,
          modulus_inv62: $inv62,
          scale: $scale62,
          batches: $batches,
        };
      #[doc = r" The modulus and the chunk sizes of the sums of products."]
      const SUM_OF_PRODUCTS: ::zelvor::derive::accumulate::SumOfProducts<$N, $W> =
        ::zelvor::derive::accumulate::SumOfProducts {
          modulus: $modulus,
          inv: INV,
          chunks: $chunks,
        };
      $tables
    }
  )rs",
               {{"Name", name},
                {"limbs62", usize_lit(limbs62(limbs))},
                {"modulus62", i64_array(inv.modulus)},
                {"inv62", u64_lit(inv.modulus_inv62)},
                {"scale62", i64_array(inv.scale)},
                {"batches", u32_lit(inv.batches)},
                {"N", usize_lit(limbs)},
                {"W", usize_lit(2 * limbs + 1)},
                {"modulus", biguint_to_u64_vec(m, limbs)},
                {"chunks", u64_array(sum_of_products_chunks(m, limbs))},
                {"tables", std::move(tables)}});
}

// The limbs go in as they are, in Montgomery form. The inverse of aR is a^-1 R^-1, which takes a
// factor R^2 to become a^-1 R, the form `$Name` holds. No branch on zero: the element is built
// either way and `invertible` decides whether the CtOption has a value.
Tokens safegcd_invert_body(const Token& name) {
  return quote(R"rs(
    let (limbs, invertible) = ::zelvor::derive::safegcd::invert(&self.0, &$Name::INVERT_MODULUS);
    ::zelvor::derive::subtle::CtOption::new($Name(limbs), invertible)
  )rs",
               {{"Name", name}});
}

Tokens method_sqrt_body(const Token& name, const Params& params, const PowerOfX& power) {
  const BigUint& m = params.modulus.value;
  switch (sqrt_method(m)) {
    case SqrtMethod::ThreeMod4:
      // For a square x, x^((m + 1) / 4) squared is x * x^((m - 1) / 2) = x. With m = 7 the
      // exponent is 2: the root of 2 is 2^2 = 4, and 4^2 = 16 = 2.
      return quote("::zelvor::helpers::sqrt_3_mod_4(self, $power)",
                   {{"power", power_closure(name, (m + 1) >> 2, power)}});
    case SqrtMethod::Atkin:
      // The shift is exact, as m - 5 is a multiple of 8: m = 13 gives the exponent 1.
      return quote("::zelvor::helpers::sqrt_atkin(self, $power)",
                   {{"power", power_closure(name, (m - 5) >> 3, power)}});
    case SqrtMethod::Tables:
      break;
  }
  // t is odd, so the halving is exact. From w = x^((t - 1) / 2), x * w is x^((t + 1) / 2) and x *
  // w^2 is x^t, without a second power. With m = 41, s = 3 and t = 5, they are x^2, x^3 and x^5.
  return quote("::zelvor::helpers::sqrt_tables_with(self, $power, &$Name::SQRT_TABLES, $select)",
               {{"Name", name},
                {"power", power_closure(name, (params.t - 1) >> 1, power)},
                {"select", limbs_select(name)}});
}

// Same precondition and same choice of method as method_sqrt_body, but the helpers take `num` and
// `div` and get a single power closure.
Tokens method_sqrt_ratio_body(const Token& name, const Params& params, const PowerOfX& power) {
  const BigUint& m = params.modulus.value;
  switch (sqrt_method(m)) {
    case SqrtMethod::ThreeMod4:
      // One less than the exponent of the plain root. For a square x this power is the inverse of
      // a root: with m = 7 and x = 2 it is 2^1 = 2, and 2^2 = 4 is the inverse of 2.
      return quote("::zelvor::helpers::sqrt_ratio_3_mod_4(num, div, $power)",
                   {{"power", power_closure(name, (m - 3) >> 2, power)}});
    case SqrtMethod::Atkin:
      // Here m - 1 is divisible by 4 but not by 8, so ROOT_OF_UNITY has order 4 and its square is
      // -1.
      return quote("::zelvor::helpers::sqrt_ratio_5_mod_8(num, div, $power, &ROOT_OF_UNITY)",
                   {{"power", power_closure(name, (m - 5) >> 3, power)}});
    case SqrtMethod::Tables:
      break;
  }
  // The exponent and the tables are those of the plain root, so one SQRT_TABLES serves both.
  return quote(
      "::zelvor::helpers::sqrt_ratio_tables_with(num, div, $power, &$Name::SQRT_TABLES, $select)",
      {{"Name", name},
       {"power", power_closure(name, (params.t - 1) >> 1, power)},
       {"select", limbs_select(name)}});
}

// `pow` reads its window table through the limb selection. `pow_vartime` gets no selection, and
// its time may depend on the exponent.
Tokens ct_field_long_methods(const Token& name) {
  return quote(R"rs(
    fn pow<E: ::core::convert::AsRef<[u64]>>(&self, exp: E) -> Self {
      ::zelvor::helpers::pow_fixed_window_with(self, exp.as_ref(), $select)
    }

    fn pow_vartime<E: ::core::convert::AsRef<[u64]>>(&self, exp: E) -> Self {
      ::zelvor::helpers::pow_sliding_window_vartime(self, exp.as_ref())
    }

    fn sum_of_products<const K: usize>(a: &[Self; K], b: &[Self; K]) -> Self {
      $Name(::zelvor::derive::accumulate::sum_of_products(
        a,
        b,
        |x: &$Name| &x.0,
        &$Name::SUM_OF_PRODUCTS,
      ))
    }
  )rs",
               {{"Name", name}, {"select", limbs_select(name)}});
}

// The figures come from the same planning functions and exponents the emitters use, so a change of
// exponent in method_sqrt_body must be repeated here.
std::vector<std::pair<std::string, std::string>> ct_long_explanation(const Params& params) {
  const BigUint& m = params.modulus.value;
  const std::uint32_t bits = static_cast<std::uint32_t>(m.bits());
  const InvertConstants inv = invert_constants(m, params.r2, params.limbs);
  std::vector<std::pair<std::string, std::string>> lines;
  // A batch is 62 divsteps, so 10 batches would run 620, to be held against the bound printed
  // after it.
  lines.emplace_back("inversion", "safegcd, " + std::to_string(inv.batches) +
                                      " batches of 62 divsteps (" +
                                      std::to_string(divstep_bound(bits)) + " proven for " +
                                      std::to_string(bits) + " bits)");
  // The cases follow power_closure's order: zero first, then the sliding window or the chain.
  auto chain = [](const BigUint& e) {
    if (e.is_zero()) return std::string("no power");
    const FixedPowerPlan p = fixed_power_plan(e);
    return std::string(p.sliding ? "a sliding window of " : "a chain of ") +
           std::to_string(p.squarings) + " squarings and " + std::to_string(p.products) +
           " products";
  };
  switch (sqrt_method(m)) {
    case SqrtMethod::ThreeMod4:
      lines.emplace_back(
          "sqrt", "one power, m = 3 (mod 4): " + chain((m + 1) >> 2) + ", and a squaring to check");
      break;
    case SqrtMethod::Atkin:
      lines.emplace_back("sqrt", "Atkin's, m = 5 (mod 8): " + chain((m - 5) >> 3) +
                                     ", then 1 squaring and 4 products, and a squaring to check");
      break;
    case SqrtMethod::Tables: {
      const std::uint32_t window = table_window(params);
      // This is the case where has_method_sqrt is false and the caller emits its own body. Leaving
      // here also keeps the zero window out of the division below.
      if (window == 0) {
        lines.emplace_back("sqrt", "fixed-count Tonelli-Shanks (2-adicity " +
                                       std::to_string(params.s) +
                                       " is above the table method's 256)");
        break;
      }
      const SqrtTableWork w = sqrt_table_work(params.s, window);
      // Rounded up, so the last digit may be short: s = 32 with a window of 5 gives 36 / 5 = 7
      // digits.
      const std::uint32_t digits = (params.s + window - 1) / window;
      lines.emplace_back(
          "sqrt", "Tonelli-Shanks with Sarkar's tables, 2-adicity " + std::to_string(params.s) +
                      ", " + std::to_string(digits) + " digits of " + std::to_string(window) +
                      " bits: " + chain((params.t - 1) >> 1) + ", then " +
                      std::to_string(w.squarings) + " squarings, " +
                      std::to_string(w.products + 2) + " products and " + std::to_string(w.scans) +
                      " scans of " + std::to_string(std::uint64_t{1} << window) + " entries");
      break;
    }
  }
  return lines;
}

}  // namespace zelvor
