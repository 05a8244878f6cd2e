// Addition chains by the continued-fraction method with the dichotomic strategy, and the
// straight-line code that walks them.
#include "pow_fixed.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "stop.hpp"

namespace zelvor::pow_fixed {
namespace {

// The chains are built by appending to one vector: a chain A (x) B is A followed by the scaled
// tail of B, so every sub-chain is written straight into place, multiplied by the product of
// the factors above it, instead of being built and copied at every level of the recursion.

// The factor of a sub-chain is always an element already in `out` (the 1 in front, or the end
// of the sub-chain before it), so it is passed by index: no copy of it is made, and it stays
// valid while `out` grows.
void append_minchain(const BigUint& n, std::size_t factor, std::vector<BigUint>& out);

bool is_power_of_two(const BigUint& n) {
  const std::vector<std::uint64_t>& limbs = n.limbs();
  if (limbs.empty() || (limbs.back() & (limbs.back() - 1)) != 0) return false;
  return std::all_of(limbs.begin(), limbs.end() - 1, [](std::uint64_t l) { return l == 0; });
}

// Comparing with a literal would build a BigUint for it on every call.
bool equals(const BigUint& n, std::uint64_t v) {
  return n.limbs().size() == 1 && n.limbs()[0] == v;
}

// A copy with room for one more limb, so a carry out of the in-place step that follows does
// not reallocate.
BigUint with_room(const BigUint& x) {
  std::vector<std::uint64_t> limbs;
  limbs.reserve(x.limbs().size() + 1);
  limbs.assign(x.limbs().begin(), x.limbs().end());
  return BigUint::from_limbs(std::move(limbs));
}

// a * b in one allocation when either is a single limb, scaling a copy of the wider in place.
BigUint product(const BigUint& a, const BigUint& b) {
  const BigUint& wide = a.limbs().size() >= b.limbs().size() ? a : b;
  const BigUint& narrow = &wide == &a ? b : a;
  if (narrow.limbs().size() != 1) return a * b;
  if (equals(narrow, 1)) return wide;
  BigUint out = with_room(wide);
  out *= narrow;
  return out;
}

// Appends out[factor] * chain(n, k) without its first element, which is out[factor] itself.
void append_chain(const BigUint& n, const BigUint& k, std::size_t factor,
                  std::vector<BigUint>& out) {
  BigUint q;
  BigUint r;
  BigUint::divmod(n, k, q, r);
  if (r.is_zero() || equals(r, 1)) {
    append_minchain(k, factor, out);
  } else {
    append_chain(k, r, factor, out);
  }
  // (x) minchain(q): the sub-chain above ends at factor * k, the factor of this one.
  append_minchain(q, out.size() - 1, out);
  // (+) r: the chain now ends at k * q; adding r reaches n.
  if (!r.is_zero()) out.push_back(product(out[factor], n));
}

// Appends out[factor] * minchain(n) without its first element; the chain ends at out[factor].
void append_minchain(const BigUint& n, std::size_t factor, std::vector<BigUint>& out) {
  std::size_t bits = n.bits();
  if (bits == 0) throw Stop("an addition chain needs an exponent of at least 1");
  std::size_t lambda = bits - 1;
  if (is_power_of_two(n)) {
    for (std::size_t i = 0; i < lambda; ++i) {
      out.push_back(with_room(out.back()));
      out.back() <<= 1;
    }
  } else if (equals(n, 3)) {
    out.push_back(with_room(out.back()));
    out.back() <<= 1;
    out.push_back(with_room(out.back()));
    out.back() += out[factor];
  } else {
    append_chain(n, n >> (lambda / 2), factor, out);
  }
}

}  // namespace

std::vector<BigUint> chain(const BigUint& e) {
  std::vector<BigUint> out;
  out.reserve(e.bits() * 3 / 2 + 2);
  if (e.is_zero()) throw Stop("an addition chain needs an exponent of at least 1");
  out.emplace_back(1);
  append_minchain(e, 0, out);
  return out;
}

namespace {

// The sign of (a + b) - c, without building the sum: the step search compares thousands of
// such sums, and a temporary integer for each was most of its cost.
int compare_sum(const BigUint& a, const BigUint& b, const BigUint& c) {
  const std::vector<std::uint64_t>& x = a.limbs();
  const std::vector<std::uint64_t>& y = b.limbs();
  const std::vector<std::uint64_t>& z = c.limbs();
  const std::size_t n = std::max({x.size(), y.size(), z.size()});
  int sign = 0;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t xi = i < x.size() ? x[i] : 0;
    const std::uint64_t yi = i < y.size() ? y[i] : 0;
    const std::uint64_t zi = i < z.size() ? z[i] : 0;
    const std::uint64_t s1 = xi + yi;
    const std::uint64_t s = s1 + carry;
    carry = static_cast<std::uint64_t>(s1 < xi) + static_cast<std::uint64_t>(s < s1);
    // A higher limb decides over every lower one.
    if (s != zi) sign = s < zi ? -1 : 1;
  }
  return carry != 0 ? 1 : sign;
}

}  // namespace

std::vector<Step> steps(const BigUint& e) {
  std::vector<BigUint> c = chain(e);
  std::vector<Step> out;
  out.reserve(c.size() - 1);
  // The first pair (j, k), j ascending then k ascending with k <= j, with c[j] + c[k] = c[i].
  // The chain strictly increases, so no j with 2 c[j] < c[i] can match, and for each j the only
  // candidate k is the index of the value c[i] - c[j], found by binary search. This gives the
  // pair the plain search over all (j, k) would, without its cubic cost on long chains.
  for (std::size_t i = 1; i < c.size(); ++i) {
    // Doublings of the previous element are most steps; every earlier j is too small for them.
    if (compare_sum(c[i - 1], c[i - 1], c[i]) == 0) {
      out.push_back(Step{i - 1, i - 1});
      continue;
    }
    const auto first = [&](std::size_t end, auto below) {
      std::size_t lo = 0;
      while (lo < end) {
        const std::size_t mid = lo + (end - lo) / 2;
        if (below(mid)) {
          lo = mid + 1;
        } else {
          end = mid;
        }
      }
      return lo;
    };
    std::size_t j = first(i, [&](std::size_t x) { return compare_sum(c[x], c[x], c[i]) < 0; });
    bool found = false;
    for (; j < i && !found; ++j) {
      const std::size_t k =
          first(j + 1, [&](std::size_t x) { return compare_sum(c[j], c[x], c[i]) < 0; });
      if (k <= j && compare_sum(c[j], c[k], c[i]) == 0) {
        out.push_back(Step{j, k});
        found = true;
      }
    }
    if (!found) throw Stop("addition chain element " + c[i].to_decimal() + " is not a sum");
  }
  return out;
}

Token get_temp(std::size_t i) {
  // Written straight into the name: chains emit thousands of temporaries.
  char name[24] = {'t'};
  const std::to_chars_result end = std::to_chars(name + 1, name + sizeof name, i);
  return Token::ident(std::string(name, end.ptr));
}

namespace {

// A statement shape lexed once per chain: each token either kept as written or replaced by the
// temporary `ti`, `tj` or `tk` of a step. Re-lexing the same text for each of the hundreds of
// steps would dominate the derive.
class StepShape {
 public:
  explicit StepShape(Tokens shape) : tokens_(std::move(shape)) {
    for (const Token& t : tokens_) {
      roles_.push_back(t.is_ident("ti")   ? kI
                       : t.is_ident("tj") ? kJ
                       : t.is_ident("tk") ? kK
                                          : kKept);
    }
  }

  void append(Tokens& out, std::size_t i, std::size_t j, std::size_t k) const {
    for (std::size_t p = 0; p < tokens_.size(); ++p) {
      switch (roles_[p]) {
        case kI:
          out.push_back(get_temp(i));
          break;
        case kJ:
          out.push_back(get_temp(j));
          break;
        case kK:
          out.push_back(get_temp(k));
          break;
        case kKept:
          out.push_back(tokens_[p]);
          break;
      }
    }
  }

 private:
  enum Role : std::uint8_t { kKept, kI, kJ, kK };
  Tokens tokens_;
  std::vector<Role> roles_;
};

}  // namespace

Tokens generate(const Tokens& base, BigUint exponent) {
  const std::vector<Step> chain_steps = steps(exponent);
  const StepShape square(quote("let ti = tj.square();"));
  const StepShape multiply(quote("let ti = tj * tk;"));
  Tokens out = quote("let $t0 = $base;", {{"t0", get_temp(0)}, {"base", base}});
  out.reserve(out.size() + 7 * chain_steps.size() + 1);
  for (std::size_t i = 1; i <= chain_steps.size(); ++i) {
    const Step& s = chain_steps[i - 1];
    (s.doubling() ? square : multiply).append(out, i, s.left, s.right);
  }
  out.push_back(get_temp(chain_steps.size()));
  return out;
}

}  // namespace zelvor::pow_fixed
