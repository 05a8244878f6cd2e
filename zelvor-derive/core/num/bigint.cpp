#include "num/bigint.hpp"

#include <algorithm>
#include <utility>

#include "num/wide.hpp"
#include "text/messages.hpp"
#include "text/stop.hpp"

namespace zelvor {

namespace {

using u64 = std::uint64_t;
using Limbs = std::vector<u64>;

constexpr u64 kTen19 = 10000000000000000000ULL;  // the largest power of ten in a limb
constexpr int kTen19Digits = 19;

void trim_limbs(Limbs& v) {
  while (!v.empty() && v.back() == 0) v.pop_back();
}

int leading_zeros(u64 x) { return x == 0 ? 64 : wide::clz(x); }

int compare_limbs(const Limbs& a, const Limbs& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return wide::compare_n(a.data(), b.data(), a.size());
}

// v = v * m + add, in place.
void mul_small_add(Limbs& v, u64 m, u64 add) {
  u64 carry = add;
  for (u64& limb : v) limb = wide::mac(0, limb, m, carry);
  if (carry != 0) v.push_back(carry);
}

// v = v / d in place, returning v % d; d is not zero.
u64 div_small(Limbs& v, u64 d) {
  u64 rem = 0;
  for (std::size_t i = v.size(); i-- > 0;) v[i] = wide::div(rem, v[i], d, rem);
  trim_limbs(v);
  return rem;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// floor((2^128 - 1) / d) - 2^64 for a d with its top bit set: the reciprocal that lets
// div_preinv divide by d with two multiplications instead of a division.
u64 reciprocal(u64 d) {
  u64 rem;
  return wide::div(~d, ~u64{0}, d, rem);
}

// (hi:lo) / d with hi < d, d normalised, inv = reciprocal(d) (Moller and Granlund, "Improved
// division by invariant integers", algorithm 4).
u64 div_preinv(u64 hi, u64 lo, u64 d, u64 inv, u64& rem) {
  u64 q1;
  u64 carry = 0;
  const u64 q0 = wide::add(wide::mul(inv, hi, q1), lo, carry);
  q1 += hi + carry + 1;
  u64 r = lo - q1 * d;
  if (r > q0) {
    --q1;
    r += d;
  }
  if (r >= d) {
    ++q1;
    r -= d;
  }
  rem = r;
  return q1;
}

// Limb storage for the temporaries of one division: on the stack for the sizes field constants
// use, on the heap beyond.
class Scratch {
 public:
  explicit Scratch(std::size_t n) {
    if (n > kInline) {
      heap_.resize(n);
      data_ = heap_.data();
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  u64* data() { return data_; }

 private:
  static constexpr std::size_t kInline = 48;
  u64 inline_[kInline];
  Limbs heap_;
  u64* data_ = inline_;
};

// Long division of trimmed limbs (Knuth, TAOCP vol. 2, 4.3.1, algorithm D); v has at least two
// limbs and u is at least as long as v. The quotient is skipped when q is null.
void divmod_long(const Limbs& u_in, const Limbs& v_in, Limbs* q, Limbs& r) {
  const std::size_t n = v_in.size();
  const std::size_t m = u_in.size() - n;
  const int s = leading_zeros(v_in.back());

  // Normalise so the divisor's top bit is set; the dividend gains one limb.
  Scratch scratch(n + u_in.size() + 1);
  u64* v = scratch.data();
  u64* u = v + n;
  if (s == 0) {
    std::copy(v_in.begin(), v_in.end(), v);
    std::copy(u_in.begin(), u_in.end(), u);
    u[u_in.size()] = 0;
  } else {
    for (std::size_t i = n - 1; i > 0; --i) v[i] = (v_in[i] << s) | (v_in[i - 1] >> (64 - s));
    v[0] = v_in[0] << s;
    u[u_in.size()] = u_in.back() >> (64 - s);
    for (std::size_t i = u_in.size() - 1; i > 0; --i) {
      u[i] = (u_in[i] << s) | (u_in[i - 1] >> (64 - s));
    }
    u[0] = u_in[0] << s;
  }

  if (q != nullptr) q->assign(m + 1, 0);
  const u64 vtop = v[n - 1];
  const u64 vnext = v[n - 2];
  const u64 inv = reciprocal(vtop);
  for (std::size_t j = m + 1; j-- > 0;) {
    // Estimate the quotient digit from the top two limbs, then correct it at most twice. The top
    // limb never exceeds the divisor's, and when it equals it the digit is at most 2^64 - 1,
    // with the remainder (u1:u0) - (2^64 - 1) vtop = u0 + vtop. A remainder of 2^64 or more
    // (`wide_rhat`) already shows the estimate is right.
    const u64 u1 = u[j + n];
    const u64 u0 = u[j + n - 1];
    u64 qhat;
    u64 rhat;
    bool wide_rhat = false;
    if (u1 >= vtop) {
      qhat = ~u64{0};
      u64 c = 0;
      rhat = wide::add(u0, vtop, c);
      wide_rhat = c != 0 || u1 != vtop;
    } else {
      qhat = div_preinv(u1, u0, vtop, inv, rhat);
    }
    while (!wide_rhat) {
      // Too large while qhat * vnext > (rhat:u[j + n - 2]).
      u64 p1;
      const u64 p0 = wide::mul(qhat, vnext, p1);
      if (p1 < rhat || (p1 == rhat && p0 <= u[j + n - 2])) break;
      --qhat;
      u64 c = 0;
      rhat = wide::add(rhat, vtop, c);
      wide_rhat = c != 0;
    }

    // Multiply and subtract qhat * v from u[j..j+n]; the borrow rides in the product's carry,
    // which cannot overflow because a zero low word never borrows.
    u64 carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const u64 lo = wide::mac(0, qhat, v[i], carry);
      const u64 ui = u[i + j];
      carry += ui < lo;
      u[i + j] = ui - lo;
    }
    const u64 top = u[j + n];
    u[j + n] = top - carry;

    if (top < carry) {
      // The estimate was one too large (rare): add the divisor back.
      --qhat;
      u64 c = 0;
      for (std::size_t i = 0; i < n; ++i) u[i + j] = wide::add(u[i + j], v[i], c);
      u[j + n] += c;
    }
    if (q != nullptr) (*q)[j] = qhat;
  }
  if (q != nullptr) trim_limbs(*q);

  // Unnormalise the remainder.
  r.resize(n);
  if (s == 0) {
    std::copy(u, u + n, r.begin());
  } else {
    for (std::size_t i = 0; i < n - 1; ++i) r[i] = (u[i] >> s) | (u[i + 1] << (64 - s));
    r[n - 1] = u[n - 1] >> s;
  }
  trim_limbs(r);
}

}  // namespace

BigUint::BigUint(std::uint64_t v) {
  if (v != 0) limbs_.push_back(v);
}

std::optional<BigUint> BigUint::from_decimal(std::string_view digits) {
  return from_radix(digits, 10);
}

std::optional<BigUint> BigUint::from_radix(std::string_view digits, unsigned radix) {
  if (radix != 2 && radix != 8 && radix != 10 && radix != 16) return std::nullopt;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (static_cast<unsigned>(digit_value(c)) >= radix) return std::nullopt;
  }

  BigUint out;
  if (radix == 10) {
    // Nineteen digits at a time: one small multiply-add per chunk.
    std::size_t first = digits.size() % kTen19Digits;
    if (first == 0) first = kTen19Digits;
    std::size_t pos = 0;
    std::size_t len = first;
    while (pos < digits.size()) {
      u64 chunk = 0;
      u64 scale = 1;
      for (std::size_t i = 0; i < len; ++i) {
        chunk = chunk * 10 + static_cast<u64>(digits[pos + i] - '0');
        scale *= 10;
      }
      mul_small_add(out.limbs_, scale, chunk);
      pos += len;
      len = kTen19Digits;
    }
  } else {
    // A power-of-two radix: place each digit's bits directly, from the least significant end.
    const unsigned width = radix == 2 ? 1 : radix == 8 ? 3 : 4;
    std::size_t bitpos = 0;
    out.limbs_.assign((digits.size() * width + 63) / 64, 0);
    for (std::size_t k = digits.size(); k-- > 0;) {
      u64 d = static_cast<u64>(digit_value(digits[k]));
      out.limbs_[bitpos / 64] |= d << (bitpos % 64);
      if (bitpos % 64 + width > 64) out.limbs_[bitpos / 64 + 1] |= d >> (64 - bitpos % 64);
      bitpos += width;
    }
  }
  out.trim();
  return out;
}

BigUint BigUint::from_limbs(std::vector<std::uint64_t> limbs) {
  BigUint out;
  out.limbs_ = std::move(limbs);
  out.trim();
  return out;
}

std::string BigUint::to_decimal() const {
  if (limbs_.empty()) return "0";
  Limbs v = limbs_;
  std::vector<u64> chunks;  // base 10^19, least significant first
  while (!v.empty()) chunks.push_back(div_small(v, kTen19));
  std::string out = std::to_string(chunks.back());
  for (std::size_t i = chunks.size() - 1; i-- > 0;) {
    std::string part = std::to_string(chunks[i]);
    out.append(kTen19Digits - part.size(), '0');
    out += part;
  }
  return out;
}

std::string BigUint::to_hex() const {
  if (limbs_.empty()) return "0";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(limbs_.size() * 16);
  for (std::size_t i = limbs_.size(); i-- > 0;) {
    for (int shift = 60; shift >= 0; shift -= 4) out += kDigits[(limbs_[i] >> shift) & 0xf];
  }
  std::size_t nz = out.find_first_not_of('0');
  return out.substr(nz);
}

std::size_t BigUint::bits() const {
  if (limbs_.empty()) return 0;
  return limbs_.size() * 64 - static_cast<std::size_t>(leading_zeros(limbs_.back()));
}

bool BigUint::bit(std::size_t i) const {
  std::size_t limb = i / 64;
  if (limb >= limbs_.size()) return false;
  return ((limbs_[limb] >> (i % 64)) & 1) != 0;
}

std::vector<std::uint8_t> BigUint::to_bytes_le() const {
  if (limbs_.empty()) return {0};
  std::vector<std::uint8_t> out;
  std::size_t n = (bits() + 7) / 8;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<std::uint8_t>(limbs_[i / 8] >> (8 * (i % 8))));
  }
  return out;
}

std::vector<std::uint8_t> BigUint::to_bytes_be() const {
  std::vector<std::uint8_t> out = to_bytes_le();
  std::reverse(out.begin(), out.end());
  return out;
}

BigUint& BigUint::operator+=(const BigUint& o) {
  if (limbs_.size() < o.limbs_.size()) limbs_.resize(o.limbs_.size(), 0);
  u64 carry = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    if (i >= o.limbs_.size() && carry == 0) break;
    limbs_[i] = wide::add(limbs_[i], i < o.limbs_.size() ? o.limbs_[i] : 0, carry);
  }
  if (carry != 0) limbs_.push_back(carry);
  return *this;
}

BigUint& BigUint::operator-=(const BigUint& o) {
  if (compare_limbs(limbs_, o.limbs_) < 0) throw Stop(std::string(messages::kSubtractOverflow));
  u64 borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    if (i >= o.limbs_.size() && borrow == 0) break;
    limbs_[i] = wide::sub(limbs_[i], i < o.limbs_.size() ? o.limbs_[i] : 0, borrow);
  }
  trim();
  return *this;
}

BigUint& BigUint::operator*=(const BigUint& o) {
  if (limbs_.empty() || o.limbs_.empty()) {
    limbs_.clear();
    return *this;
  }
  // A one-limb factor (the chains scale by small factors all the time) works in place.
  if (o.limbs_.size() == 1 || limbs_.size() == 1) {
    u64 scale;
    if (o.limbs_.size() == 1) {
      scale = o.limbs_[0];
    } else {
      scale = limbs_[0];
      limbs_ = o.limbs_;
    }
    u64 carry = 0;
    for (u64& limb : limbs_) limb = wide::mac(0, limb, scale, carry);
    if (carry != 0) limbs_.push_back(carry);
    trim();
    return *this;
  }
  Limbs out(limbs_.size() + o.limbs_.size(), 0);
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    u64 carry = 0;
    const u64 a = limbs_[i];
    for (std::size_t j = 0; j < o.limbs_.size(); ++j) {
      out[i + j] = wide::mac(out[i + j], a, o.limbs_[j], carry);
    }
    out[i + o.limbs_.size()] = carry;
  }
  limbs_ = std::move(out);
  trim();
  return *this;
}

void BigUint::divmod(const BigUint& a, const BigUint& b, BigUint& quotient, BigUint& remainder) {
  if (b.limbs_.empty()) throw Stop(std::string(messages::kDivideByZero));
  BigUint q;
  BigUint r;
  if (compare_limbs(a.limbs_, b.limbs_) < 0) {
    r = a;
  } else if (b.limbs_.size() == 1) {
    q.limbs_ = a.limbs_;
    r = BigUint(div_small(q.limbs_, b.limbs_[0]));
  } else {
    divmod_long(a.limbs_, b.limbs_, &q.limbs_, r.limbs_);
  }
  // Assign last, so either output may alias an input.
  quotient = std::move(q);
  remainder = std::move(r);
}

BigUint& BigUint::operator/=(const BigUint& o) {
  BigUint r;
  divmod(*this, o, *this, r);
  return *this;
}

BigUint& BigUint::operator%=(const BigUint& o) {
  if (o.limbs_.empty()) throw Stop(std::string(messages::kRemainderByZero));
  if (compare_limbs(limbs_, o.limbs_) < 0) return *this;
  if (o.limbs_.size() == 1) {
    // Only the remainder is wanted; the quotient limbs are overwritten in place and dropped.
    *this = BigUint(div_small(limbs_, o.limbs_[0]));
    return *this;
  }
  Limbs r;
  divmod_long(limbs_, o.limbs_, nullptr, r);
  limbs_ = std::move(r);
  return *this;
}

BigUint& BigUint::operator<<=(std::size_t n) {
  if (limbs_.empty() || n == 0) return *this;
  const std::size_t whole = n / 64;
  const unsigned part = static_cast<unsigned>(n % 64);
  // In place, top limb first: most shifts are by one bit, of numbers built by shifting.
  if (part != 0) {
    const u64 out = limbs_.back() >> (64 - part);
    for (std::size_t i = limbs_.size(); i-- > 1;) {
      limbs_[i] = limbs_[i] << part | limbs_[i - 1] >> (64 - part);
    }
    limbs_[0] <<= part;
    if (out != 0) limbs_.push_back(out);
  }
  if (whole != 0) limbs_.insert(limbs_.begin(), whole, 0);
  trim();
  return *this;
}

BigUint& BigUint::operator>>=(std::size_t n) {
  const std::size_t whole = n / 64;
  if (whole >= limbs_.size()) {
    limbs_.clear();
    return *this;
  }
  const unsigned part = static_cast<unsigned>(n % 64);
  const std::size_t len = limbs_.size() - whole;
  for (std::size_t i = 0; i < len; ++i) {
    u64 lo = limbs_[i + whole] >> part;
    u64 hi =
        (part != 0 && i + whole + 1 < limbs_.size()) ? limbs_[i + whole + 1] << (64 - part) : 0;
    limbs_[i] = lo | hi;
  }
  limbs_.resize(len);
  trim();
  return *this;
}

int BigUint::compare(const BigUint& a, const BigUint& b) {
  return compare_limbs(a.limbs_, b.limbs_);
}

void BigUint::trim() { trim_limbs(limbs_); }

std::string decimal_list(const std::vector<BigUint>& numbers) {
  std::string out;
  for (const BigUint& x : numbers) out += (out.empty() ? "" : ", ") + x.to_decimal();
  return out;
}

}  // namespace zelvor
