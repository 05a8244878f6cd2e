// The straight-line code that walks an addition chain.
#include "emit/pow_fixed.hpp"

#include <utility>

#include "text/template.hpp"

namespace zelvor::pow_fixed {

Tokens generate(const Tokens& base, BigUint exponent) {
  const std::vector<Step> chain_steps = steps(exponent);
  // Lexed once per chain: re-lexing the same text for each of the hundreds of steps would
  // dominate the derive.
  const Template square("let $i = $j.square();");
  const Template multiply("let $i = $j * $k;");
  // Each temporary is named once and copied into the steps that read it.
  std::vector<Token> temps;
  temps.reserve(chain_steps.size() + 1);
  for (std::size_t i = 0; i <= chain_steps.size(); ++i) temps.push_back(get_temp(kChainTemp, i));
  Tokens out = quote("let $t0 = $base;", {{"t0", temps[0]}, {"base", base}});
  std::size_t total = out.size() + 1;
  for (const Step& s : chain_steps) total += (s.doubling() ? square : multiply).size();
  out.reserve(total);
  for (std::size_t i = 1; i <= chain_steps.size(); ++i) {
    const Step& s = chain_steps[i - 1];
    if (s.doubling()) {
      square.fill_into(out, {{"i", temps[i]}, {"j", temps[s.left]}});
    } else {
      multiply.fill_into(out, {{"i", temps[i]}, {"j", temps[s.left]}, {"k", temps[s.right]}});
    }
  }
  out.push_back(std::move(temps.back()));
  return out;
}

Tokens power_of_reference(const Tokens& reference, const BigUint& exponent) {
  // A chain of exponent 1 is its base, here a reference: dereferenced, the block is an element.
  if (exponent == 1) return generate(quote("*$r", {{"r", reference}}), exponent);
  return generate(reference, exponent);
}

}  // namespace zelvor::pow_fixed
