// Templates of Rust text with `$name` placeholders, and quote.
#include "text/template.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "text/stop.hpp"

namespace zelvor {

namespace {

// A punct joint to the `$` of a placeholder stays joint only when the fill starts with
// punctuation, as if the fill had been written there (a lifetime's `'` does not count, as in
// lexed text).
void settle_spacing_before_fill(Token& before, const Token* first) {
  if (before.kind == TokenKind::Punct && before.spacing == Spacing::Joint &&
      (first == nullptr || first->kind != TokenKind::Punct || first->is_punct('\''))) {
    before.spacing = Spacing::Alone;
  }
}

// `$name` as the template lexer gives it (see Lexer), or a `$` that no name follows.
bool is_placeholder(const Token& t) { return t.kind == TokenKind::Punct && t.text[0] == '$'; }

constexpr std::size_t kInlineNames = 8;

}  // namespace

void Fragment::put_many(Tokens& out, bool last, bool alone) const {
  if (last && movable_tokens_ != nullptr) {
    if (alone && out.empty()) {
      out = std::move(*movable_tokens_);
    } else {
      out.insert(out.end(), std::make_move_iterator(movable_tokens_->begin()),
                 std::make_move_iterator(movable_tokens_->end()));
    }
  } else if (last && movable_token_ != nullptr) {
    out.push_back(std::move(*movable_token_));
  } else {
    out.insert(out.end(), first_, first_ + size_);
  }
}

struct Template::Cursor {
  const Fragment** by_name;
  std::size_t slot = 0;
  std::size_t group = 0;
};

Template::Cursor Template::resolve(Fragments fragments, const Fragment** by_name) const {
  const Fragment* given = fragments.begin();
  for (std::size_t n = 0; n < index_.names.size(); ++n) {
    // Fragments are mostly listed in the order their placeholders first appear.
    if (n < fragments.size() && same_name(given[n].name(), index_.names[n])) {
      by_name[n] = &given[n];
      continue;
    }
    by_name[n] = nullptr;
    for (const Fragment& f : fragments) {
      if (same_name(f.name(), index_.names[n])) {
        by_name[n] = &f;
        break;
      }
    }
    if (by_name[n] == nullptr) {
      throw Stop("template placeholder `$" + index_.names[n] + "` has no fragment");
    }
  }
  // Every name found a fragment; more fragments than names means one is left over (or given
  // twice, and the second is never used).
  if (fragments.size() != index_.names.size()) {
    for (const Fragment& f : fragments) {
      const auto n =
          std::find(index_.names.begin(), index_.names.end(), f.name()) - index_.names.begin();
      if (static_cast<std::size_t>(n) == index_.names.size() || by_name[n] != &f) {
        throw Stop("template fragment `" + std::string(f.name()) +
                   "` is not used by any placeholder");
      }
    }
  }
  return Cursor{by_name};
}

// Copies `in` into `out`, filling its placeholders; `at` follows the placeholders and groups
// in the order index() met them.
void Template::emit(const Tokens& in, Tokens& out, Cursor& at) const {
  const std::size_t begin = out.size();
  for (const Token& t : in) {
    if (t.kind == TokenKind::Group) {
      const TemplateIndex::Group& info = index_.groups[at.group++];
      if (info.slots == 0) {
        // Most groups hold no placeholder and are copied as lexed.
        at.group += info.groups;
        out.push_back(t);
        continue;
      }
      Token& g = out.emplace_back();
      g.kind = t.kind;
      g.delimiter = t.delimiter;
      g.span = t.span;
      g.children.reserve(t.children.size());
      emit(t.children, g.children, at);
      continue;
    }
    if (!is_placeholder(t)) {
      out.push_back(t);
      continue;
    }
    const TemplateIndex::Slot& slot = index_.slots[at.slot++];
    const Fragment& fragment = *at.by_name[slot.name];
    if (out.size() > begin) settle_spacing_before_fill(out.back(), fragment.first());
    fragment.put(out, slot.last, in.size() == 1);
  }
}

// The same for a template filled once, in place: a level without placeholders of its own
// keeps its tokens where the lexer put them.
void Template::splice(Tokens& level, std::uint32_t direct, Cursor& at) const {
  if (direct == 0) {
    for (Token& t : level) {
      if (t.kind != TokenKind::Group) continue;
      const TemplateIndex::Group& info = index_.groups[at.group++];
      if (info.slots == 0) {
        at.group += info.groups;
      } else {
        splice(t.children, info.direct, at);
      }
    }
    return;
  }
  Tokens out;
  out.reserve(level.size());
  for (Token& t : level) {
    if (t.kind == TokenKind::Group) {
      const TemplateIndex::Group& info = index_.groups[at.group++];
      if (info.slots == 0) {
        at.group += info.groups;
      } else {
        splice(t.children, info.direct, at);
      }
      out.push_back(std::move(t));
      continue;
    }
    if (!is_placeholder(t)) {
      out.push_back(std::move(t));
      continue;
    }
    const TemplateIndex::Slot& slot = index_.slots[at.slot++];
    const Fragment& fragment = *at.by_name[slot.name];
    if (!out.empty()) settle_spacing_before_fill(out.back(), fragment.first());
    fragment.put(out, slot.last, level.size() == 1);
  }
  level = std::move(out);
}

namespace {

// Room for the fragments of one fill, by name index; few templates have more names than fit
// inline.
class NameTable {
 public:
  explicit NameTable(std::size_t names) {
    if (names > kInlineNames) many_.resize(names);
  }
  const Fragment** get() { return many_.empty() ? inline_ : many_.data(); }

 private:
  const Fragment* inline_[kInlineNames];
  std::vector<const Fragment*> many_;
};

}  // namespace

Tokens Template::fill(Fragments fragments) const& {
  Tokens out;
  fill_into(out, fragments);
  return out;
}

Tokens Template::fill(Fragments fragments) && {
  NameTable table(index_.names.size());
  Cursor at = resolve(fragments, table.get());
  splice(lexed_, index_.top_direct, at);
  return std::move(lexed_);
}

void Template::fill_into(Tokens& out, Fragments fragments) const {
  NameTable table(index_.names.size());
  Cursor at = resolve(fragments, table.get());
  if (out.empty()) out.reserve(lexed_.size());
  emit(lexed_, out, at);
}

Tokens quote(std::string_view rust_template, Fragments fragments) {
  return Template(rust_template).fill(fragments);
}

}  // namespace zelvor
