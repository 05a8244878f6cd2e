// Montgomery reduction, product, square and inversion bodies, and the inherent methods.
#include "emit/arith.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "front/lexer.hpp"
#include "golden.hpp"
#include "text/stop.hpp"
#include "text/template.hpp"

namespace zelvor {
namespace {

// Tests the Rust token streams emitted for field arithmetic in three layers. Small limb counts are
// compared with literal Rust text, then the bodies for 1 to 9 limbs are scanned for operation
// counts and for temporaries read before they are bound. Last, an interpreter runs the same bodies
// on limb arrays and compares the results with GMP. The product and square bodies end in a call to
// `mont_reduce`, so the interpreter runs the reduction body whenever it meets that call. Inversion
// and the inherent methods are checked as text alone.
Tokens self_tokens() { return {Token::ident("self")}; }
Tokens other_tokens() { return {Token::ident("other")}; }

// The last `count` top-level tokens of `tokens`.
Tokens last_tokens(const Tokens& tokens, std::size_t count) {
  // EXPECT_GE records a failure but does not stop the function, so the clamp below is still needed
  // to keep the iterator inside the vector when `tokens` is too short.
  EXPECT_GE(tokens.size(), count);
  return Tokens(tokens.end() - static_cast<std::ptrdiff_t>(std::min(count, tokens.size())),
                tokens.end());
}

// N limbs give 2N parameters because the value being reduced is a double-width product: 6 limbs
// need r0 to r11.
TEST(ArithReduceParams, OnlyFirstWordIsImmutable) {
  EXPECT_TOKENS(reduce_params(1), "r0: u64, mut r1: u64");
  EXPECT_TOKENS(reduce_params(2), "r0: u64, mut r1: u64, mut r2: u64, mut r3: u64");
  EXPECT_TOKENS(reduce_params(6),
                "r0: u64, mut r1: u64, mut r2: u64, mut r3: u64, mut r4: u64, mut r5: u64, "
                "mut r6: u64, mut r7: u64, mut r8: u64, mut r9: u64, mut r10: u64, mut r11: u64");
}

// Padding a single-width element with N zero words makes it a valid double-width input, so
// reducing it yields a * R^-1, the step out of Montgomery form. The `(*x)` case checks that an
// operand which is an expression is repeated whole before every `.0`.
TEST(ArithMontReduceParams, LimbsThenZeros) {
  EXPECT_TOKENS(mont_reduce_params(self_tokens(), 1), "self.0[0usize], 0");
  EXPECT_TOKENS(mont_reduce_params(self_tokens(), 2), "self.0[0usize], self.0[1usize], 0, 0");
  EXPECT_TOKENS(mont_reduce_params(other_tokens(), 2), "other.0[0usize], other.0[1usize], 0, 0");
  EXPECT_TOKENS(mont_reduce_params(lex("(*x)"), 3),
                "(*x).0[0usize], (*x).0[1usize], (*x).0[2usize], 0, 0, 0");
}

// Round i picks k so that adding k * m clears word ri, which is why the low half of its first mac
// is dropped as `_`. After N rounds the low N words are gone and the upper N hold the result.
TEST(ArithMontImpl, UnrolledBodies) {
  EXPECT_TOKENS(mont_impl(1), R"rs(
    let k = r0.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r0, k, MODULUS_LIMBS.0[0], 0);
    let (r1, carry2) = ::zelvor::derive::adc(r1, 0, carry);
    self.0[0usize] = r1;
  )rs");
  // The second round is the first to read `carry2`, the carry out of the previous round's top
  // word. The first round passes 0 in its place because nothing has bound it yet. The result sits
  // in r2 and r3.
  EXPECT_TOKENS(mont_impl(2), R"rs(
    let k = r0.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r0, k, MODULUS_LIMBS.0[0], 0);
    let (r1, carry) = ::zelvor::derive::mac(r1, k, MODULUS_LIMBS.0[1usize], carry);
    let (r2, carry2) = ::zelvor::derive::adc(r2, 0, carry);
    let k = r1.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r1, k, MODULUS_LIMBS.0[0], 0);
    let (r2, carry) = ::zelvor::derive::mac(r2, k, MODULUS_LIMBS.0[1usize], carry);
    let (r3, carry2) = ::zelvor::derive::adc(r3, carry2, carry);
    self.0[0usize] = r2;
    self.0[1usize] = r3;
  )rs");
  EXPECT_TOKENS(mont_impl(3), R"rs(
    let k = r0.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r0, k, MODULUS_LIMBS.0[0], 0);
    let (r1, carry) = ::zelvor::derive::mac(r1, k, MODULUS_LIMBS.0[1usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, k, MODULUS_LIMBS.0[2usize], carry);
    let (r3, carry2) = ::zelvor::derive::adc(r3, 0, carry);
    let k = r1.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r1, k, MODULUS_LIMBS.0[0], 0);
    let (r2, carry) = ::zelvor::derive::mac(r2, k, MODULUS_LIMBS.0[1usize], carry);
    let (r3, carry) = ::zelvor::derive::mac(r3, k, MODULUS_LIMBS.0[2usize], carry);
    let (r4, carry2) = ::zelvor::derive::adc(r4, carry2, carry);
    let k = r2.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r2, k, MODULUS_LIMBS.0[0], 0);
    let (r3, carry) = ::zelvor::derive::mac(r3, k, MODULUS_LIMBS.0[1usize], carry);
    let (r4, carry) = ::zelvor::derive::mac(r4, k, MODULUS_LIMBS.0[2usize], carry);
    let (r5, carry2) = ::zelvor::derive::adc(r5, carry2, carry);
    self.0[0usize] = r3;
    self.0[1usize] = r4;
    self.0[2usize] = r5;
  )rs");
}

TEST(ArithMontImpl, TwoDigitTemporaries) {
  Tokens body = mont_impl(6);
  // The last iteration and the stores, where the temporaries run past r9.
  const std::string tail = R"rs(
    let k = r5.wrapping_mul(INV);
    let (_, carry) = ::zelvor::derive::mac(r5, k, MODULUS_LIMBS.0[0], 0);
    let (r6, carry) = ::zelvor::derive::mac(r6, k, MODULUS_LIMBS.0[1usize], carry);
    let (r7, carry) = ::zelvor::derive::mac(r7, k, MODULUS_LIMBS.0[2usize], carry);
    let (r8, carry) = ::zelvor::derive::mac(r8, k, MODULUS_LIMBS.0[3usize], carry);
    let (r9, carry) = ::zelvor::derive::mac(r9, k, MODULUS_LIMBS.0[4usize], carry);
    let (r10, carry) = ::zelvor::derive::mac(r10, k, MODULUS_LIMBS.0[5usize], carry);
    let (r11, carry2) = ::zelvor::derive::adc(r11, carry2, carry);
    self.0[0usize] = r6;
    self.0[1usize] = r7;
    self.0[2usize] = r8;
    self.0[3usize] = r9;
    self.0[4usize] = r10;
    self.0[5usize] = r11;
  )rs";
  // Both sides are counted in top-level tokens: lexing the tail gives the count, and `last_tokens`
  // slices the body by the same unit, so a group counts as one on either side.
  EXPECT_TOKENS(last_tokens(body, lex(tail).size()), tail);
}

// Schoolbook multiplication, one row per limb of the left operand: self[i] * other[j] lands in
// word i + j. The first row accumulates onto a literal 0 since no word exists yet, and each row's
// final carry becomes the new top word r(i+N).
TEST(ArithMulImpl, UnrolledBodies) {
  EXPECT_TOKENS(mul_impl(self_tokens(), other_tokens(), 1), R"rs(
    let carry = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[0usize], carry);
    let r1 = carry;
    self.mont_reduce(r0, r1);
  )rs");
  EXPECT_TOKENS(mul_impl(self_tokens(), other_tokens(), 2), R"rs(
    let carry = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[0usize], carry);
    let (r1, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[1usize], carry);
    let r2 = carry;
    let carry = 0;
    let (r1, carry) = ::zelvor::derive::mac(r1, self.0[1usize], other.0[0usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[1usize], other.0[1usize], carry);
    let r3 = carry;
    self.mont_reduce(r0, r1, r2, r3);
  )rs");
  EXPECT_TOKENS(mul_impl(self_tokens(), other_tokens(), 3), R"rs(
    let carry = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[0usize], carry);
    let (r1, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[1usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(0, self.0[0usize], other.0[2usize], carry);
    let r3 = carry;
    let carry = 0;
    let (r1, carry) = ::zelvor::derive::mac(r1, self.0[1usize], other.0[0usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[1usize], other.0[1usize], carry);
    let (r3, carry) = ::zelvor::derive::mac(r3, self.0[1usize], other.0[2usize], carry);
    let r4 = carry;
    let carry = 0;
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[2usize], other.0[0usize], carry);
    let (r3, carry) = ::zelvor::derive::mac(r3, self.0[2usize], other.0[1usize], carry);
    let (r4, carry) = ::zelvor::derive::mac(r4, self.0[2usize], other.0[2usize], carry);
    let r5 = carry;
    self.mont_reduce(r0, r1, r2, r3, r4, r5);
  )rs");
}

// Operands are free to be any tokens, but the reduction is still called on `self`, so the result
// is stored in the receiver rather than in `x`.
TEST(ArithMulImpl, ReducesIntoSelfWhateverTheOperands) {
  EXPECT_TOKENS(mul_impl(lex("x"), lex("y"), 1), R"rs(
    let carry = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, x.0[0usize], y.0[0usize], carry);
    let r1 = carry;
    self.mont_reduce(r0, r1);
  )rs");
}

// The last partial product of six limbs is self[5] * other[5], which goes into r10, and its carry
// forms r11, the twelfth and highest word.
TEST(ArithMulImpl, TwoDigitTemporaries) {
  const std::string tail = R"rs(
    let (r10, carry) = ::zelvor::derive::mac(r10, self.0[5usize], other.0[5usize], carry);
    let r11 = carry;
    self.mont_reduce(r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11);
  )rs";
  Tokens body = mul_impl(self_tokens(), other_tokens(), 6);
  EXPECT_TOKENS(last_tokens(body, lex(tail).size()), tail);
}

// Squaring computes each cross product once, doubles them together by a one-bit shift, then adds
// the diagonal squares. One limb has no cross products, so `r1` is bound to 0 to give the later
// adc something to read. The reduction runs on a copy, `ret`, leaving the receiver as it was.
TEST(ArithSqrImpl, UnrolledBodies) {
  EXPECT_TOKENS(sqr_impl(self_tokens(), 1), R"rs(
    let r1 = 0;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[0usize], 0);
    let (r1, carry) = ::zelvor::derive::adc(r1, 0, carry);
    let mut ret = *self;
    ret.mont_reduce(r0, r1);
    ret
  )rs");
  // The doubling has to run from the top word down. r3 takes the high bit of r2 before r2 is
  // rebound to its shifted value; going upwards would take that bit from a word already shifted.
  EXPECT_TOKENS(sqr_impl(self_tokens(), 2), R"rs(
    let carry = 0;
    let (r1, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[1usize], carry);
    let r2 = carry;
    let r3 = r2 >> 63;
    let r2 = (r2 << 1) | (r1 >> 63);
    let r1 = r1 << 1;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[0usize], 0);
    let (r1, carry) = ::zelvor::derive::adc(r1, 0, carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[1usize], self.0[1usize], carry);
    let (r3, carry) = ::zelvor::derive::adc(r3, 0, carry);
    let mut ret = *self;
    ret.mont_reduce(r0, r1, r2, r3);
    ret
  )rs");
  EXPECT_TOKENS(sqr_impl(self_tokens(), 3), R"rs(
    let carry = 0;
    let (r1, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[1usize], carry);
    let (r2, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[2usize], carry);
    let r3 = carry;
    let carry = 0;
    let (r3, carry) = ::zelvor::derive::mac(r3, self.0[1usize], self.0[2usize], carry);
    let r4 = carry;
    let r5 = r4 >> 63;
    let r4 = (r4 << 1) | (r3 >> 63);
    let r3 = (r3 << 1) | (r2 >> 63);
    let r2 = (r2 << 1) | (r1 >> 63);
    let r1 = r1 << 1;
    let (r0, carry) = ::zelvor::derive::mac(0, self.0[0usize], self.0[0usize], 0);
    let (r1, carry) = ::zelvor::derive::adc(r1, 0, carry);
    let (r2, carry) = ::zelvor::derive::mac(r2, self.0[1usize], self.0[1usize], carry);
    let (r3, carry) = ::zelvor::derive::adc(r3, 0, carry);
    let (r4, carry) = ::zelvor::derive::mac(r4, self.0[2usize], self.0[2usize], carry);
    let (r5, carry) = ::zelvor::derive::adc(r5, 0, carry);
    let mut ret = *self;
    ret.mont_reduce(r0, r1, r2, r3, r4, r5);
    ret
  )rs");
}

TEST(ArithSqrImpl, TwoDigitTemporaries) {
  const std::string tail = R"rs(
    let (r10, carry) = ::zelvor::derive::mac(r10, self.0[5usize], self.0[5usize], carry);
    let (r11, carry) = ::zelvor::derive::adc(r11, 0, carry);
    let mut ret = *self;
    ret.mont_reduce(r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11);
    ret
  )rs";
  Tokens body = sqr_impl(self_tokens(), 6);
  EXPECT_TOKENS(last_tokens(body, lex(tail).size()), tail);
  // Phase 2 starts at the top word, which crosses into two digits.
  EXPECT_NE(print(body).find(print(lex("let r11 = r10 >> 63; let r10 = (r10 << 1) | (r9 >> 63);"))),
            std::string::npos)
      << print(body);
}

// Shape of the unrolled bodies for every limb count a derive can ask for: operation counts, and
// that each temporary is bound before it is read (the emitted code would not compile otherwise,
// and an index slip in the loops shows up as a read of an unbound or stale word).
struct BodyShape {
  // Counts the pieces between top-level semicolons, including a final expression without one, such
  // as the `ret` that ends a square.
  std::size_t statements = 0;
  std::size_t macs = 0;
  std::size_t adcs = 0;
  std::size_t wrapping_muls = 0;
  std::size_t shifts = 0;  // statements holding `<<` or `>>`
  // Names in the order they were met; a name read twice while unbound appears twice.
  std::vector<std::string> unbound_reads;
};

// Matches `r` followed by digits alone, so `ret` and a bare `r` are left out. `k` and the carries
// are not tracked either.
bool is_temp(const Token& t) {
  return t.kind == TokenKind::Ident && t.text.size() > 1 && t.text[0] == 'r' &&
         t.text.find_first_not_of("0123456789", 1) == std::string::npos;
}

// Descends into groups because most operands sit inside call parentheses. `bound` does not change
// during the walk, so every read in a statement is judged against the bindings made before it.
void collect_reads(const Tokens& tokens, const std::set<std::string>& bound, BodyShape& shape) {
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Group) {
      collect_reads(t.children, bound, shape);
    } else if (is_temp(t) && bound.count(t.text) == 0) {
      shape.unbound_reads.push_back(t.text);
    }
  }
}

// Patterns such as `(r1, carry)` are groups, so names are gathered from inside them too.
void collect_binds(const Tokens& tokens, std::set<std::string>& bound) {
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Group) collect_binds(t.children, bound);
    if (is_temp(t)) bound.insert(t.text);
  }
}

// True when `tokens` holds `<<` or `>>` at any depth.
bool has_shift(const Tokens& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Group && has_shift(tokens[i].children)) return true;
    // The lexed form of a shift is two punctuation tokens, the first marked Joint; the spacing
    // check keeps two separate angle brackets from counting as a shift.
    if (i + 1 < tokens.size() && tokens[i].spacing == Spacing::Joint &&
        ((tokens[i].is_punct('<') && tokens[i + 1].is_punct('<')) ||
         (tokens[i].is_punct('>') && tokens[i + 1].is_punct('>')))) {
      return true;
    }
  }
  return false;
}

// `bound` holds the names that exist before the body starts. The reduction gets r0 to r(2N-1),
// which are its parameters, while products and squares start with none and must bind every word
// themselves.
BodyShape shape_of(const Tokens& body, std::set<std::string> bound) {
  BodyShape shape;
  Tokens statement;
  auto finish = [&] {
    if (statement.empty()) return;
    ++shape.statements;
    // Looks at top-level tokens only. That is enough here because the called name stands outside
    // its argument group, and none of the bodies nests one of these calls inside another's
    // arguments.
    for (const Token& t : statement) {
      if (t.is_ident("wrapping_mul")) ++shape.wrapping_muls;
      if (t.is_ident("mac")) ++shape.macs;
      if (t.is_ident("adc")) ++shape.adcs;
    }
    // A statement counts once however many shifts it holds: `(r2 << 1) | (r1 >> 63)` adds 1, not
    // 2.
    if (has_shift(statement)) ++shape.shifts;
    // `let PATTERN = VALUE` binds after reading; `place = value` and calls only read.
    std::size_t eq = 0;
    while (eq < statement.size() && !statement[eq].is_punct('=')) ++eq;
    if (!statement.empty() && statement[0].is_ident("let") && eq < statement.size()) {
      // Reads are collected before binds because a `let` may shadow its own input, as in `let (r1,
      // carry) = mac(r1, ...)`. Binding first would hide a read of an r1 that did not exist yet.
      // The slice still begins with `=`, which is neither a group nor a temporary and so is
      // skipped.
      collect_reads(Tokens(statement.begin() + static_cast<std::ptrdiff_t>(eq), statement.end()),
                    bound, shape);
      collect_binds(Tokens(statement.begin(), statement.begin() + static_cast<std::ptrdiff_t>(eq)),
                    bound);
    } else {
      collect_reads(statement, bound, shape);
    }
    statement.clear();
  };
  for (const Token& t : body) {
    if (t.is_punct(';')) {
      finish();
    } else {
      statement.push_back(t);
    }
  }
  // Flushes a last statement that has no semicolon. For a body that does end in one, `statement`
  // is empty here and `finish` returns without counting anything.
  finish();
  return shape;
}

std::set<std::string> all_temps(std::size_t limbs) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < 2 * limbs; ++i) names.insert(get_temp(kWordTemp, i).text);
  return names;
}

TEST(ArithBodies, ShapeForEveryLimbCount) {
  for (std::size_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE("N = " + std::to_string(n));

    BodyShape reduce = shape_of(mont_impl(n), all_temps(n));
    // Each of the N rounds has one k, N macs and one adc, making N + 2 statements, and N stores
    // follow. For N = 2 that is 2 * 4 + 2 = 10, the ten lines spelled out in the literal test
    // above.
    EXPECT_EQ(reduce.statements, n * (n + 2) + n);
    EXPECT_EQ(reduce.macs, n * n);
    EXPECT_EQ(reduce.adcs, n);
    EXPECT_EQ(reduce.wrapping_muls, n);
    EXPECT_TRUE(reduce.unbound_reads.empty());

    BodyShape mul = shape_of(mul_impl(self_tokens(), other_tokens(), n), {});
    // Each row is a carry reset, N macs and the binding of its top word, and the call to
    // `mont_reduce` adds one more: 2 * 4 + 1 = 9 for N = 2.
    EXPECT_EQ(mul.statements, n * (n + 2) + 1);
    EXPECT_EQ(mul.macs, n * n);
    EXPECT_EQ(mul.adcs, 0u);
    // `front()` is evaluated only if the expectation fails, when the vector has an element,
    // because the macro streams its message on the failure path alone.
    EXPECT_TRUE(mul.unbound_reads.empty()) << mul.unbound_reads.front();

    BodyShape sqr = shape_of(sqr_impl(self_tokens(), n), {});
    // N(N-1)/2 cross products plus N diagonal squares: 3 + 3 = 6 for three limbs, against 9 in the
    // full product.
    EXPECT_EQ(sqr.macs, n * (n - 1) / 2 + n);
    EXPECT_EQ(sqr.adcs, n);
    // Doubling rewrites words r1 to r(2N-1), one statement each, so three limbs take 5. A single
    // limb has nothing to double.
    EXPECT_EQ(sqr.shifts, n == 1 ? 0 : 2 * n - 1);
    EXPECT_TRUE(sqr.unbound_reads.empty()) << sqr.unbound_reads.front();
  }
}

// A small interpreter for exactly the statement forms the unrolled bodies use, so the emitted
// reduction, product and square can be checked against GMP for every limb count without a Rust
// compiler. Anything outside those forms fails the test instead of being guessed at.
using Limbs = std::vector<std::uint64_t>;

// `run` splits a body into statements, `execute` recognises the form of each one, and `eval` with
// `primary` computes its values. Everything that changes during a run lives in a Frame, so one
// Interpreter serves many runs for the same modulus. Limbs are stored least significant first.
class Interpreter {
 public:
  // `inv` must be -m^-1 mod 2^64 for this same modulus; otherwise the rounds do not clear their
  // low words. The body is built from `modulus_` because the parameter has been moved from by
  // then.
  Interpreter(Limbs modulus, std::uint64_t inv) : modulus_(std::move(modulus)), inv_(inv) {
    reduce_body_ = mont_impl(modulus_.size());
  }

  // Runs `body` with the given arrays (`self`, `other`) and returns the array the body leaves
  // as its result: `ret` when it ends in that tail, otherwise `self`.
  std::map<std::string, Limbs> run(const Tokens& body, std::map<std::string, Limbs> arrays,
                                   std::map<std::string, std::uint64_t> scalars = {}) const {
    Frame frame{std::move(scalars), std::move(arrays)};
    // The modulus and INV are placed in the frame under the names the bodies use, so they are read
    // through the same lookups as any other array or scalar. They replace any entry the caller
    // passed under those names.
    frame.arrays["MODULUS_LIMBS"] = modulus_;
    frame.scalars["INV"] = inv_;
    Tokens statement;
    for (const Token& t : body) {
      if (t.is_punct(';')) {
        execute(statement, frame);
        statement.clear();
      } else {
        statement.push_back(t);
      }
    }
    // Runs a trailing expression without a semicolon, either the `ret` of a square or a lone
    // `mont_reduce` call built by a test.
    if (!statement.empty()) execute(statement, frame);
    // The whole map goes back to the caller. A body that ends in a bare array name leaves that
    // array under "result"; the others are read from "self".
    return frame.arrays;
  }

 private:
  // Rebinding a name overwrites its entry. This matches Rust shadowing for these straight-line
  // bodies, since a value is fully evaluated before its names are written.
  struct Frame {
    std::map<std::string, std::uint64_t> scalars;
    std::map<std::string, Limbs> arrays;
  };
  using Value = std::vector<std::uint64_t>;  // one word, or the pair a call returns

  // Always throws, so the code after a call to it can rely on the condition it checked.
  static void fail(const std::string& what, const Tokens& at) {
    throw std::runtime_error(what + ": " + print(at));
  }

  static std::uint64_t literal(const Token& t) {
    if (t.kind != TokenKind::Literal) fail("not a literal", {t});
    // Cuts off a type suffix: `1usize` becomes 1. Without a suffix the search gives npos and
    // `substr` keeps the whole text. Only plain decimal literals are meant to reach this.
    std::size_t digits = t.text.find_first_not_of("0123456789");
    return std::stoull(t.text.substr(0, digits));
  }

  static std::vector<Tokens> split_commas(const Tokens& tokens) {
    // Starts with one part, so an empty list yields a single empty part rather than none. Commas
    // inside nested groups are not seen, as they belong to the group's children.
    std::vector<Tokens> parts(1);
    for (const Token& t : tokens) {
      if (t.is_punct(',')) {
        parts.emplace_back();
      } else {
        parts.back().push_back(t);
      }
    }
    return parts;
  }

  Value call(const std::string& name, const Tokens& args, Frame& frame) const {
    std::vector<std::uint64_t> v;
    for (const Tokens& arg : split_commas(args)) v.push_back(word(eval(arg, frame), arg));
    using Wide = unsigned __int128;
    if (name == "mac" && v.size() == 4) {
      // The sum cannot overflow 128 bits: with B = 2^64, the largest case is (B-1)^2 + 2(B-1) =
      // B^2 - 1. Widening each operand before the multiplication is what keeps the high half.
      Wide sum = Wide(v[0]) + Wide(v[1]) * Wide(v[2]) + Wide(v[3]);
      return {std::uint64_t(sum), std::uint64_t(sum >> 64)};
    }
    if (name == "adc" && v.size() == 3) {
      Wide sum = Wide(v[0]) + Wide(v[1]) + Wide(v[2]);
      return {std::uint64_t(sum), std::uint64_t(sum >> 64)};
    }
    fail("unknown call " + name, args);
    // Not reached, since `fail` throws; it is there to give the function a return on every path.
    return {};
  }

  // Stops the pair returned by `mac` or `adc` from being used where a single word is needed.
  static std::uint64_t word(const Value& v, const Tokens& at) {
    if (v.size() != 1) fail("expected one word", at);
    return v[0];
  }

  // `limbs.0[i]` for the array named by `t`, with `i` taken from the bracket group.
  std::uint64_t& element(const std::string& array, const Token& index, Frame& frame) const {
    // Returns a reference into the frame, so the same lookup serves reads and the stores to
    // `self.0[i]`. An unknown array or an index past its end throws instead of touching memory
    // outside the vector.
    auto it = frame.arrays.find(array);
    if (it == frame.arrays.end() || index.children.size() != 1) fail("bad index", {index});
    std::uint64_t i = literal(index.children[0]);
    if (i >= it->second.size()) fail("index out of range", {index});
    return it->second[i];
  }

  // Reads one operand starting at e[i] and leaves `i` just after it, which is how `eval` finds the
  // next operator.
  Value primary(const Tokens& e, std::size_t& i, Frame& frame) const {
    const Token& t = e.at(i);
    if (t.kind == TokenKind::Literal) return {literal(e[i++])};
    if (t.is_group(Delimiter::Parenthesis)) return eval(e[i++].children, frame);
    if (t.is_punct(':')) {
      // `::zelvor::derive::NAME(args)`
      if (i + 9 > e.size() || !e[i + 2].is_ident("zelvor") || !e[i + 5].is_ident("derive")) {
        fail("unknown path", e);
      }
      // Each `::` is two ':' tokens, so the path takes ten tokens: `zelvor` at offset 2, `derive`
      // at 5, the function name at 8 and the argument group at 9.
      const std::string name = e[i + 8].text;
      const Token& args = e.at(i + 9);
      i += 10;
      return call(name, args.children, frame);
    }
    if (t.kind != TokenKind::Ident) fail("unexpected token", e);
    const std::string name = e[i++].text;
    // A literal after the dot marks a limb access such as `self.0[1usize]`; an identifier there
    // would be a method, handled further down.
    if (i + 2 < e.size() && e[i].is_punct('.') && e[i + 1].kind == TokenKind::Literal) {
      const Token& index = e.at(i + 2);
      i += 3;
      return {element(name, index, frame)};
    }
    auto it = frame.scalars.find(name);
    // A temporary read before any statement bound it ends the run here, rather than being taken as
    // 0.
    if (it == frame.scalars.end()) fail("unbound " + name, e);
    std::uint64_t value = it->second;
    if (i + 2 < e.size() && e[i].is_punct('.') && e.at(i + 1).is_ident("wrapping_mul")) {
      const Token& arg = e.at(i + 2);
      i += 3;
      // Unsigned 64-bit multiplication in C++ wraps modulo 2^64, which is exactly what
      // `wrapping_mul` does.
      return {value * word(eval(arg.children, frame), arg.children)};
    }
    return {value};
  }

  // Binary operators, left to right; the bodies parenthesise every mixed expression.
  Value eval(const Tokens& e, Frame& frame) const {
    std::size_t i = 0;
    // With no operator after it, the first operand is returned as it is, so the pair from a call
    // reaches the `let` that destructures it. `word` is applied only once an operator needs a
    // single value.
    Value acc = primary(e, i, frame);
    while (i < e.size()) {
      if (e[i].is_punct('|')) {
        ++i;
        acc = {word(acc, e) | word(primary(e, i, frame), e)};
      } else if (i + 1 < e.size() && e[i].is_punct('<') && e[i + 1].is_punct('<')) {
        i += 2;
        std::uint64_t by = word(primary(e, i, frame), e);
        // The shift count has to stay below 64, or the C++ shift is undefined; the bodies shift by
        // 1 and 63.
        acc = {word(acc, e) << by};
      } else if (i + 1 < e.size() && e[i].is_punct('>') && e[i + 1].is_punct('>')) {
        i += 2;
        std::uint64_t by = word(primary(e, i, frame), e);
        acc = {word(acc, e) >> by};
      } else {
        fail("unexpected operator", e);
      }
    }
    return acc;
  }

  void mont_reduce(const std::string& target, const Tokens& args, Frame& frame) const {
    std::vector<Tokens> parts = split_commas(args);
    if (parts.size() != 2 * modulus_.size()) fail("wrong argument count", args);
    std::map<std::string, std::uint64_t> params;
    // Arguments are evaluated in the caller's frame and bound to r0, r1 and so on in a new one,
    // like parameters passed by value. The reduction body therefore cannot see the caller's own
    // temporaries.
    for (std::size_t i = 0; i < parts.size(); ++i) {
      params[get_temp(kWordTemp, i).text] = word(eval(parts[i], frame), parts[i]);
    }
    // For an input T below m * R, the body leaves (T + q * m) / R with q < R, which is below 2m.
    // One subtraction is then enough, and because the tests keep m under 2^(64N-1), 2m still fits
    // in N limbs. The nested run goes no deeper, as the reduction body contains no `mont_reduce`
    // call.
    Limbs out = run(reduce_body_, {{"self", frame.arrays.at(target)}}, params).at("self");
    // `reduce`: one conditional subtraction of the modulus.
    if (mpz_of(out) >= mpz_of(modulus_)) out = limbs_of(mpz_of(out) - mpz_of(modulus_), out.size());
    // Stores to the array the call named, which is `ret` for a square and `self` for a product.
    frame.arrays[target] = out;
  }

  void execute(const Tokens& s, Frame& frame) const {
    if (s.empty()) return;
    if (s[0].is_ident("let")) {
      std::size_t eq = 1;
      while (eq < s.size() && !s[eq].is_punct('=')) ++eq;
      if (eq == s.size()) fail("let without value", s);
      Tokens pattern(s.begin() + 1, s.begin() + static_cast<std::ptrdiff_t>(eq));
      Tokens value(s.begin() + static_cast<std::ptrdiff_t>(eq) + 1, s.end());
      if (pattern.size() == 2 && pattern[0].is_ident("mut") && value.size() == 2 &&
          value[0].is_punct('*')) {
        // `let mut ret = *self` copies the limbs, so reducing into `ret` later leaves `self`
        // untouched.
        frame.arrays[pattern[1].text] = frame.arrays.at(value[1].text);
        return;
      }
      Value v = eval(value, frame);
      if (pattern.size() == 1 && pattern[0].kind == TokenKind::Ident) {
        frame.scalars[pattern[0].text] = word(v, value);
        return;
      }
      if (pattern.size() == 1 && pattern[0].is_group(Delimiter::Parenthesis)) {
        std::vector<Tokens> names = split_commas(pattern[0].children);
        if (names.size() != v.size()) fail("pattern arity", s);
        for (std::size_t k = 0; k < names.size(); ++k) {
          if (names[k].size() != 1) fail("bad pattern", s);
          // `_` drops the value, as with the cleared low word at the start of each reduction
          // round.
          if (!names[k][0].is_ident("_")) frame.scalars[names[k][0].text] = v[k];
        }
        return;
      }
      fail("unsupported let", s);
    }
    if (s.size() == 1 && s[0].kind == TokenKind::Ident) {
      frame.arrays["result"] = frame.arrays.at(s[0].text);
      return;
    }
    // The call is four tokens: receiver, dot, method name and argument group.
    if (s.size() == 4 && s[1].is_punct('.') && s[2].is_ident("mont_reduce")) {
      mont_reduce(s[0].text, s[3].children, frame);
      return;
    }
    // In `self.0[i] = value` the tokens are the array, dot, 0, index group and `=`, so the value
    // begins at offset 5.
    if (s.size() >= 5 && s[1].is_punct('.') && s[4].is_punct('=')) {
      element(s[0].text, s[3], frame) = word(eval(Tokens(s.begin() + 5, s.end()), frame), s);
      return;
    }
    fail("unsupported statement", s);
  }

 public:
  static mpz_class mpz_of(const Limbs& limbs) {
    mpz_class out;
    // The -1 puts the least significant limb first, and the zeros select native byte order and
    // full 64-bit words. `limbs_of` exports with the same settings, so the two are inverses.
    mpz_import(out.get_mpz_t(), limbs.size(), -1, sizeof(std::uint64_t), 0, 0, limbs.data());
    return out;
  }
  static Limbs limbs_of(const mpz_class& value, std::size_t n) {
    // The zero fill matters: `mpz_export` writes just the words the value needs, and none for 0,
    // leaving the upper limbs as they were.
    Limbs out(n, 0);
    std::size_t count = 0;
    // Checked before the export, which would otherwise write past the n words of `out`.
    if (mpz_sizeinbase(value.get_mpz_t(), 2) > 64 * n) throw std::runtime_error("too wide");
    mpz_export(out.data(), &count, -1, sizeof(std::uint64_t), 0, 0, value.get_mpz_t());
    return out;
  }

 private:
  Limbs modulus_;
  std::uint64_t inv_;
  Tokens reduce_body_;
};

TEST(ArithBodies, ComputeMontgomeryArithmetic) {
  gmp_randclass random(gmp_randinit_default);
  // A fixed seed makes every run test the same values, so a failure can be reproduced.
  random.seed(20261220);
  for (std::size_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE("N = " + std::to_string(n));
    const mpz_class r = mpz_class(1) << (64 * n);
    const Tokens mul_body = mul_impl(self_tokens(), other_tokens(), n);
    const Tokens sqr_body = sqr_impl(self_tokens(), n);
    const Tokens reduce_call =
        quote("self.mont_reduce($args)", {{"args", mont_reduce_params(self_tokens(), n)}});
    // The widest odd modulus the limb count allows, and random odd ones filling the top limb.
    std::vector<mpz_class> moduli = {(mpz_class(1) << (64 * n - 1)) - 1};
    for (int k = 0; k < 2; ++k) {
      // Drawing 64N - 1 bits keeps the top bit clear, which the single final subtraction relies
      // on. Setting the low bit makes m odd, without which it would have no inverse modulo 2^64.
      mpz_class m = random.get_z_bits(64 * n - 1) | 1;
      // The only odd value below 3 is 1, and modulo 1 every result would be 0.
      if (m < 3) m = 3;
      moduli.push_back(m);
    }
    for (const mpz_class& m : moduli) {
      // INV = -m^-1 mod 2^64.
      mpz_class word = mpz_class(1) << 64, inv;
      mpz_invert(inv.get_mpz_t(), m.get_mpz_t(), word.get_mpz_t());
      // For N = 1 the widest modulus is 2^63 - 1 and this gives 2^63 + 1: their product is 2^126 -
      // 1, which is -1 modulo 2^64. For larger N the widest modulus has a low limb of all ones,
      // and INV is 1.
      inv = (word - inv) % word;
      Interpreter machine(Interpreter::limbs_of(m, n), inv.get_ui());
      mpz_class r_inv;
      mpz_invert(r_inv.get_mpz_t(), r.get_mpz_t(), m.get_mpz_t());

      // The edge operands: zero, one, the largest element, and R mod m, which is the Montgomery
      // form of 1 and so returns the other operand unchanged from a product.
      std::vector<mpz_class> values = {0, 1, m - 1, r % m};
      // These fill positions 4 and 5, and the loop over `b` below reads values[5], so at least two
      // must be added.
      for (int k = 0; k < 2; ++k) values.push_back(random.get_z_range(m));
      for (const mpz_class& a : values) {
        for (const mpz_class& b : {values[0], values[2], values[5], a}) {
          Limbs la = Interpreter::limbs_of(a, n), lb = Interpreter::limbs_of(b, n);
          // Multiplying two Montgomery forms leaves one factor of R too many, and the reduction
          // removes it: (xR)(yR)R^-1 = xyR.
          mpz_class want = a * b * r_inv % m;
          auto product = machine.run(mul_body, {{"self", la}, {"other", lb}});
          EXPECT_EQ(Interpreter::mpz_of(product.at("self")), want)
              << "m = " << m << " a = " << a << " b = " << b;
        }
        auto square = machine.run(sqr_body, {{"self", Interpreter::limbs_of(a, n)}});
        EXPECT_EQ(Interpreter::mpz_of(square.at("result")), a * a * r_inv % m)
            << "m = " << m << " a = " << a;
        EXPECT_EQ(Interpreter::mpz_of(square.at("self")), a) << "square changed its receiver";

        // Out of Montgomery form through the argument list the conversions use.
        auto plain = machine.run(reduce_call, {{"self", Interpreter::limbs_of(a, n)}});
        EXPECT_EQ(Interpreter::mpz_of(plain.at("self")), a * r_inv % m);
      }
      // The reduction of any double-width value below m * R.
      for (int k = 0; k < 4; ++k) {
        // The first case, m * R - 1, is the largest input the reduction bound allows; the others
        // are random below it.
        mpz_class t = k == 0 ? mpz_class(m * r - 1) : mpz_class(random.get_z_range(m * r));
        Limbs lt = Interpreter::limbs_of(t, 2 * n);
        std::vector<Tokens> args;
        for (std::uint64_t w : lt) args.push_back(Tokens{u64_lit(w)});
        Tokens call = quote("self.mont_reduce($args)", {{"args", join_commas(std::move(args))}});
        // `self` starts as zeros because it serves only as the destination: the body takes its
        // input from the arguments and overwrites all N limbs.
        auto reduced = machine.run(call, {{"self", Limbs(n, 0)}});
        EXPECT_EQ(Interpreter::mpz_of(reduced.at("self")), t * r_inv % m) << "T = " << t;
      }
    }
  }
}

// By Fermat, a^(m-2) is the inverse of a nonzero a. For exponent 11 the chain is 1, 2, 4, 5, 10,
// 11, with tN holding the Nth of these powers counted from 0. Zero has no inverse and its power is
// just 0, so the CtOption flag is what marks that case as absent.
TEST(ArithInvImpl, FermatPowerInConstantTimeOption) {
  // m = 5: exponent 3.
  EXPECT_TOKENS(inv_impl(self_tokens(), BigUint(3)), R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let inv = { let t0 = self; let t1 = t0.square(); let t2 = t1 * t0; t2 };
    ::zelvor::derive::subtle::CtOption::new(inv, !self.is_zero())
  )rs");
  // m = 13: exponent 11.
  EXPECT_TOKENS(inv_impl(self_tokens(), BigUint(11)), R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let inv = {
      let t0 = self;
      let t1 = t0.square();
      let t2 = t1.square();
      let t3 = t2 * t0;
      let t4 = t3.square();
      let t5 = t4 * t0;
      t5
    };
    ::zelvor::derive::subtle::CtOption::new(inv, !self.is_zero())
  )rs");
}

// The chain for 1 has no steps, so no square or product follows to turn the borrowed receiver into
// a value; the dereference in `t0` has to do it.
TEST(ArithInvImpl, ExponentOneBindsAValue) {
  // For m = 3 the power is the base itself; the block must still yield an element, not `&self`.
  EXPECT_TOKENS(inv_impl(self_tokens(), BigUint(1)), R"rs(
    use ::zelvor::derive::subtle::ConstantTimeEq;
    let inv = { let t0 = *self; t0 };
    ::zelvor::derive::subtle::CtOption::new(inv, !self.is_zero())
  )rs");
}

// An addition chain starts at 1 and only grows, so none reaches 0. This exponent would come from m
// = 2.
TEST(ArithInvImpl, ExponentZeroStops) { EXPECT_THROW(inv_impl(self_tokens(), BigUint(0)), Stop); }

TEST(ArithInherentImpl, SixMethodsForOneLimb) {
  // The parameter list and the body must be built for the same limb count, since the body reads
  // the words the list declares. The expected text also shows `self.reduce()` added after the
  // spliced body, which may leave a value of m or more.
  Tokens block = inherent_impl(Token::ident("Fp"), reduce_params(1), mont_impl(1));
  EXPECT_TOKENS(block, R"rs(
    impl Fp {
      #[doc = r" Compares two elements in native representation. This is only used"]
      #[doc = r" internally."]
      #[inline(always)]
      fn cmp_native(&self, other: &Fp) -> ::core::cmp::Ordering {
        for (a, b) in self.0.iter().rev().zip(other.0.iter().rev()) {
          if a < b {
            return ::core::cmp::Ordering::Less
          } else if a > b {
            return ::core::cmp::Ordering::Greater
          }
        }
        ::core::cmp::Ordering::Equal
      }

      #[doc = r" Determines if the element is really in the field. This is only used"]
      #[doc = r" internally."]
      #[inline(always)]
      fn is_valid(&self) -> bool {
        self.cmp_native(&MODULUS_LIMBS) == ::core::cmp::Ordering::Less
      }

      #[inline(always)]
      fn add_nocarry(&mut self, other: &Fp) {
        let mut carry = 0;
        for (a, b) in self.0.iter_mut().zip(other.0.iter()) {
          let (new_a, new_carry) = ::zelvor::derive::adc(*a, *b, carry);
          *a = new_a;
          carry = new_carry;
        }
      }

      #[inline(always)]
      fn sub_noborrow(&mut self, other: &Fp) {
        let mut borrow = 0;
        for (a, b) in self.0.iter_mut().zip(other.0.iter()) {
          let (new_a, new_borrow) = ::zelvor::derive::sbb(*a, *b, borrow);
          *a = new_a;
          borrow = new_borrow;
        }
      }

      #[doc = r" Subtracts the modulus from this element if this element is not in the"]
      #[doc = r" field. Only used internally."]
      #[inline(always)]
      fn reduce(&mut self) {
        if !self.is_valid() {
          self.sub_noborrow(&MODULUS_LIMBS);
        }
      }

      #[allow(clippy::too_many_arguments)]
      #[inline(always)]
      fn mont_reduce(&mut self, r0: u64, mut r1: u64) {
        let k = r0.wrapping_mul(INV);
        let (_, carry) = ::zelvor::derive::mac(r0, k, MODULUS_LIMBS.0[0], 0);
        let (r1, carry2) = ::zelvor::derive::adc(r1, 0, carry);
        self.0[0usize] = r1;
        self.reduce();
      }
    }
  )rs");
}

}  // namespace
}  // namespace zelvor
