// Templates of Rust text with `$name` placeholders: the one way emitters write emitted code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "front/lexer.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// A `$name` placeholder's name and the tokens that fill it, borrowed for one fill: one token
// or a token sequence. Tokens given as a temporary (or std::move'd) are moved into place at the
// placeholder's last use instead of copied: bodies of thousands of tokens are filled in level by
// level. Move-only, so no two fills draw on one source.
class Fragment {
 public:
  Fragment(std::string_view name, const Token& t) : name_(name), first_(&t), size_(1) {}
  Fragment(std::string_view name, Token&& t)
      : name_(name), first_(&t), size_(1), movable_token_(&t) {}
  Fragment(std::string_view name, const Tokens& t)
      : name_(name), first_(t.data()), size_(t.size()) {}
  Fragment(std::string_view name, Tokens&& t)
      : name_(name), first_(t.data()), size_(t.size()), movable_tokens_(&t) {}
  Fragment(Fragment&&) = default;
  Fragment& operator=(Fragment&&) = default;
  Fragment(const Fragment&) = delete;
  Fragment& operator=(const Fragment&) = delete;

  std::string_view name() const { return name_; }
  const Token* first() const { return size_ == 0 ? nullptr : first_; }
  std::size_t size() const { return size_; }
  // Appends the tokens to `out`, moved when this is their `last` use and they may be; `alone`
  // when they are all `out` will hold, so a movable sequence is taken whole. Copying one token,
  // the common case in bodies filled statement by statement, is inline.
  void put(Tokens& out, bool last, bool alone) const {
    if (size_ == 1 && (!last || movable_token_ == nullptr)) {
      out.push_back(*first_);
    } else {
      put_many(out, last, alone);
    }
  }

 private:
  void put_many(Tokens& out, bool last, bool alone) const;

  std::string_view name_;
  const Token* first_;
  std::size_t size_;
  Token* movable_token_ = nullptr;
  Tokens* movable_tokens_ = nullptr;
};

using Fragments = std::initializer_list<Fragment>;

// Rust text with `$name` placeholders (the punct `$` followed by the identifier `name`, at any
// depth), lexed once with all its tokens at the call site, its placeholders indexed as it is
// lexed. Each fill replaces every placeholder with the fragment of that name; a placeholder
// without a fragment, or a fragment no placeholder uses, throws Stop: emitters must never
// silently drop or leave out a piece. One template serves a whole item, or one statement filled
// hundreds of times in a row.
class Template {
 public:
  explicit Template(std::string_view rust_template) : lexed_(lex_template(rust_template, index_)) {}

  Tokens fill(Fragments fragments) const&;
  // The same, moving the lexed tokens into the output: for a template filled once.
  Tokens fill(Fragments fragments) &&;
  // The filled tokens appended to `out`.
  void fill_into(Tokens& out, Fragments fragments) const;

  // Top-level tokens as lexed: the filled size when every fragment is one token, to reserve
  // output for many fills at once.
  std::size_t size() const { return lexed_.size(); }

 private:
  struct Cursor;

  Cursor resolve(Fragments fragments, const Fragment** by_name) const;
  void emit(const Tokens& in, Tokens& out, Cursor& at) const;
  void splice(Tokens& level, std::uint32_t direct, Cursor& at) const;

  TemplateIndex index_;  // filled while lexed_ is lexed, so declared first
  Tokens lexed_;
};

// Template(rust_template).fill(fragments), for text filled once.
Tokens quote(std::string_view rust_template, Fragments fragments = {});

}  // namespace zelvor
