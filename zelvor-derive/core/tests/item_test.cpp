// Item parsing, attributes as meta items, the small text readers and the struct shape checks.
#include "front/item.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "emit/diagnostics.hpp"
#include "front/lexer.hpp"
#include "front/literals.hpp"
#include "front/meta.hpp"
#include "front/shape.hpp"
#include "golden.hpp"
#include "text/stop.hpp"
#include "text/tokens.hpp"

namespace zelvor {
namespace {

// Prefix of every message the rejection tests below expect. They compare the whole text for
// equality, so the prefix is joined to the description rather than searched for.
const std::string kUnwrap = "called `Result::unwrap()` on an `Err` value: ";

// The message of the Stop that `f` throws, or "<no stop>".
template <typename F>
std::string stop_message(F&& f) {
  // Just Stop is caught here, so an exception of another type escapes and fails the calling test
  // instead of being taken for a parse error.
  try {
    f();
  } catch (const Stop& stop) {
    return stop.message();
  }
  // A call that returns normally yields this marker, which equals no expected message, so a
  // missing stop shows up as a plain mismatch in the caller's EXPECT_EQ.
  return "<no stop>";
}

// Source text has no spelling for an invisible group, so tests of macro substitutions build one by
// hand. The span matters where a test checks which token an error points at; elsewhere the call
// site default will do.
Token none_group(Tokens children, SpanId span = kCallSite) {
  return Token::group(Delimiter::None, std::move(children), span);
}

// ---------------------------------------------------------------------------------------------
// Parsing

struct ParseCase {
  const char* source;
  ItemKind kind;
  // Shape and field count are compared for structs alone. The enum and union rows carry Unit and 0
  // as fillers, even where the body has variants or fields.
  FieldsShape shape;
  std::size_t fields;
  // Doc comments count too, because the lexer turns them into attributes: `/// Doc.` followed by
  // `#[repr(C)]` and `#[PrimeFieldModulus = "7"]` gives 3.
  std::size_t attrs;
  const char* ident;
};

TEST(ItemParse, AcceptsEveryItemShape) {
  // The difficult rows have commas or `>` that do not end a field. `HashMap<u8, u16>, [u64; 4],
  // fn(u8, u8) -> Vec<u8>, u8` must give 4 fields: the comma between angle brackets does not
  // split, those inside a group are never seen at this level, and the `>` of `->` closes nothing.
  // A trailing comma adds no field, and `union` is a keyword only where an item starts, so it can
  // also name a struct.
  const ParseCase cases[] = {
      {"struct Fp([u64; 4]);", ItemKind::Struct, FieldsShape::Unnamed, 1, 0, "Fp"},
      {"pub struct Fp(pub [u64; 4],);", ItemKind::Struct, FieldsShape::Unnamed, 1, 0, "Fp"},
      {"struct Fp();", ItemKind::Struct, FieldsShape::Unnamed, 0, 0, "Fp"},
      {"struct Fp;", ItemKind::Struct, FieldsShape::Unit, 0, 0, "Fp"},
      {"struct Fp {}", ItemKind::Struct, FieldsShape::Named, 0, 0, "Fp"},
      {"struct Fp { a: u8, pub(crate) b: Vec<u8>, }", ItemKind::Struct, FieldsShape::Named, 2, 0,
       "Fp"},
      {"struct Fp(HashMap<u8, u16>, [u64; 4], fn(u8, u8) -> Vec<u8>, u8);", ItemKind::Struct,
       FieldsShape::Unnamed, 4, 0, "Fp"},
      {"struct Fp(<T as Tr<A, B>>::X, Box<dyn Fn(u8) -> u8>);", ItemKind::Struct,
       FieldsShape::Unnamed, 2, 0, "Fp"},
      {"struct Fp<'a, T: 'a + Fn() -> u8, const N: usize = 4>(&'a T) where T: Copy;",
       ItemKind::Struct, FieldsShape::Unnamed, 1, 0, "Fp"},
      {"struct Fp<T> where T: Iterator<Item = u8>, { a: T }", ItemKind::Struct, FieldsShape::Named,
       1, 0, "Fp"},
      {"struct Fp<T> where T: Fn() -> u8;", ItemKind::Struct, FieldsShape::Unit, 0, 0, "Fp"},
      {"struct Fp<const N: usize>([u64; N]) where [(); { N }]: Sized;", ItemKind::Struct,
       FieldsShape::Unnamed, 1, 0, "Fp"},
      {"/// Doc.\n#[repr(C)] #[PrimeFieldModulus = \"7\"] pub(crate) struct r#Fp([u64; 1]);",
       ItemKind::Struct, FieldsShape::Unnamed, 1, 3, "Fp"},
      {"pub(in crate::a) struct Fp(u8);", ItemKind::Struct, FieldsShape::Unnamed, 1, 0, "Fp"},
      {"crate struct Fp(u8);", ItemKind::Struct, FieldsShape::Unnamed, 1, 0, "Fp"},
      {"struct union(u8);", ItemKind::Struct, FieldsShape::Unnamed, 1, 0, "union"},
      {"#[a] enum E<T> where T: Copy { A(T), B { x: u8 } = 3 }", ItemKind::Enum, FieldsShape::Unit,
       0, 1, "E"},
      {"enum E {}", ItemKind::Enum, FieldsShape::Unit, 0, 0, "E"},
      {"pub union U { a: u8, b: u16 }", ItemKind::Union, FieldsShape::Unit, 0, 0, "U"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.source);
    Tokens input = lex(c.source);
    Item item = parse_item(input);
    EXPECT_EQ(item.kind, c.kind);
    // The text comes without the raw prefix, so `r#Fp` is expected as `Fp`.
    EXPECT_EQ(item.ident.text, c.ident);
    EXPECT_EQ(item.attrs.size(), c.attrs);
    // The item keeps the complete input, attributes and final `;` included, not just the parts
    // that were split out.
    EXPECT_TRUE(testing::same_tokens(item.tokens, input));
    if (c.kind == ItemKind::Struct) {
      EXPECT_EQ(item.shape, c.shape);
      EXPECT_EQ(item.fields.size(), c.fields);
    }
  }
}

TEST(ItemParse, KeepsAttributesVisibilityAndIdentifier) {
  Item item = parse_item(lex("#[a(b)] #[c = \"d\"] pub(super) struct r#Fp<T>(T);"));
  ASSERT_EQ(item.attrs.size(), 2u);
  // An attribute is held in two forms: with its `#` and brackets, and as the bare content between
  // the brackets, which is what the meta item reader works on.
  EXPECT_TOKENS(item.attrs[0].tokens, "#[a(b)]");
  EXPECT_TOKENS(item.attrs[0].content, "a(b)");
  EXPECT_TOKENS(item.attrs[1].content, "c = \"d\"");
  EXPECT_TOKENS(item.visibility, "pub(super)");
  // Rawness is a flag beside the text. Code that prints the name has to consult it, as the
  // suggestions `r#Fp([u64; 1])` in the shape checks show.
  EXPECT_TRUE(item.ident.raw);
  EXPECT_EQ(item.ident.text, "Fp");
}

TEST(ItemParse, SplitsFieldsIntoAttributesVisibilityAndType) {
  struct Case {
    const char* field;
    const char* visibility;
    const char* ty;
    std::size_t attrs;
  };
  // What follows the keyword decides whether it is a visibility. `crate u8` has the visibility
  // `crate`, while in `crate::A` the `::` makes it the start of a path and the visibility stays
  // empty. Likewise `pub (crate::A)` leaves the parentheses to the type, although their first
  // token is `crate`.
  const Case cases[] = {
      {"[u64; 4]", "", "[u64; 4]", 0},
      {"pub [u64; 4]", "pub", "[u64; 4]", 0},
      {"pub(crate) u8", "pub(crate)", "u8", 0},
      {"pub(self) u8", "pub(self)", "u8", 0},
      {"pub(super) u8", "pub(super)", "u8", 0},
      {"pub(in crate::a) u8", "pub(in crate::a)", "u8", 0},
      // A parenthesis after `pub` that is no restriction is the type.
      {"pub (u8, u16)", "pub", "(u8, u16)", 0},
      {"pub (crate::A)", "pub", "(crate::A)", 0},
      {"pub ()", "pub", "()", 0},
      {"crate u8", "crate", "u8", 0},
      {"crate::A", "", "crate::A", 0},
      {"#[a] /// b\n pub Vec<u8>", "pub", "Vec<u8>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Each field is parsed as the sole member of a tuple struct, so the text must hold no comma
    // outside brackets or the count below would not be 1.
    Item item = parse_item(lex(std::string("struct Fp(") + c.field + ");"));
    ASSERT_EQ(item.fields.size(), 1u);
    const Field& f = item.fields[0];
    EXPECT_TOKENS(f.visibility, c.visibility);
    EXPECT_TOKENS(f.ty, c.ty);
    EXPECT_EQ(f.attrs.size(), c.attrs);
    // The field's own tokens span attributes, visibility and type together. Errors about the whole
    // field depend on the attributes being part of it.
    EXPECT_TOKENS(f.tokens, c.field);
  }
}

TEST(ItemParse, ReadsMacroVisibilityGroups) {
  // `$vis` that matched nothing, and one that matched `pub(crate)`.
  Tokens field_type = lex("[u64; 4]");
  // The empty group stands where `$vis` matched nothing. It has to vanish from the field: left in,
  // it would be read as part of the type and hide the array behind it.
  Tokens empty_vis = {Token::ident("struct"), Token::ident("Fp"),
                      Token::group(Delimiter::Parenthesis, {none_group({}), field_type[0]}),
                      Token::punct(';')};
  Item item = parse_item(empty_vis);
  ASSERT_EQ(item.fields.size(), 1u);
  EXPECT_TRUE(item.fields[0].visibility.empty());
  EXPECT_TOKENS(item.fields[0].ty, "[u64; 4]");

  Token pub_crate = none_group(lex("pub(crate)"));
  Tokens with_vis = {pub_crate, Token::ident("struct"), Token::ident("Fp"),
                     Token::group(Delimiter::Parenthesis, {pub_crate, field_type[0]}),
                     Token::punct(';')};
  item = parse_item(with_vis);
  // A group that did match something stays one token in the visibility. It is not unpacked into
  // `pub` and `(crate)`, so its own span remains available for errors.
  ASSERT_EQ(item.visibility.size(), 1u);
  EXPECT_TRUE(item.visibility[0].is_group(Delimiter::None));
  ASSERT_EQ(item.fields[0].visibility.size(), 1u);
  EXPECT_TOKENS(item.fields[0].ty, "[u64; 4]");

  // A type from `$t:ty` is no visibility, even when it starts with `pub`-like tokens.
  Tokens typed = {Token::ident("struct"), Token::ident("Fp"),
                  Token::group(Delimiter::Parenthesis, {none_group(lex("(u8, u16)"))}),
                  Token::punct(';')};
  item = parse_item(typed);
  EXPECT_TRUE(item.fields[0].visibility.empty());
  // The type keeps its invisible group as a single token, so a later check can tell a substituted
  // type from one written in place.
  EXPECT_EQ(item.fields[0].ty.size(), 1u);
}

TEST(ItemParse, ReadsAnItemWrappedInInvisibleDelimiters) {
  // The outer group is looked through before parsing starts; attributes and fields come out as if
  // the item had been written bare.
  Item item = parse_item({none_group(lex("#[a] struct Fp([u64; 4]);"))});
  EXPECT_EQ(item.attrs.size(), 1u);
  EXPECT_EQ(item.fields.size(), 1u);
}

// Among other token trees, an item ends at its `;` or body: not at a brace inside its generics
// or where clause, and not at the `>` of a `->` there.
TEST(ItemParse, FindsTheEndOfAnItemAmongOthers) {
  const Tokens seq =
      lex("fn f() {} #[a] pub struct S<const N: usize = { 1 }>([u64; N]) where F: Fn() -> u8; "
          "#[b] struct T<U: Into<u8>> { x: U } enum E {} const C: u8 = 0;");
  std::size_t end = 0;
  // `fn f() {}` is four token trees, `fn`, `f`, the parentheses and the braces, so index 4 is the
  // `#` of the first attribute on S.
  const Item s = parse_item_at(seq, 4, &end);
  EXPECT_EQ(s.ident.text, "S");
  ASSERT_EQ(s.attrs.size(), 1u);
  ASSERT_LT(end, seq.size());
  // The returned end is one past the item's last token. That makes it the start of the next item,
  // and the calls below walk the sequence by passing it back in.
  EXPECT_TRUE(seq[end - 1].is_punct(';'));
  EXPECT_TRUE(seq[end].is_punct('#'));
  EXPECT_TOKENS(s.tokens,
                "#[a] pub struct S<const N: usize = { 1 }>([u64; N]) where F: Fn() -> u8;");
  // Here the item ends at its body with no `;` after it. The `>>` in `T<U: Into<u8>>` must close
  // two levels of generics, or the body would be missed.
  const Item t = parse_item_at(seq, end, &end);
  EXPECT_EQ(t.ident.text, "T");
  EXPECT_TRUE(seq[end].is_ident("enum"));
  EXPECT_EQ(parse_item_at(seq, end, &end).kind, ItemKind::Enum);
  EXPECT_TRUE(seq[end].is_ident("const"));
  // Having reached `const C`, the parser stops instead of skipping ahead to something it knows, so
  // a caller has to find the start of an item itself.
  EXPECT_EQ(stop_message([&] { parse_item_at(seq, end, &end); }),
            kUnwrap + "expected one of: `struct`, `enum`, `union`");
}

TEST(ItemParse, RejectsWhatIsNoItem) {
  struct Case {
    const char* source;
    const char* description;
  };
  // The expected lists shrink as parsing advances. After a bare name, `where`, either body or `;`
  // may follow; once the parentheses are read, as in `struct Fp([u64; 4])`, just `where` and `;`
  // remain. In `struct Fp { pub: u8 }` the `pub` is taken as a visibility, so the complaint is
  // about the `:` standing where the name should be.
  const Case cases[] = {
      {"", "expected one of: `struct`, `enum`, `union`"},
      {"fn f() {}", "expected one of: `struct`, `enum`, `union`"},
      {"pub trait T {}", "expected one of: `struct`, `enum`, `union`"},
      {"union { a: u8 }", "expected one of: `struct`, `enum`, `union`"},
      {"#![inner] struct Fp;", "expected square brackets"},
      {"# struct Fp;", "expected square brackets"},
      {"struct", "expected identifier"},
      {"struct 7;", "expected identifier"},
      {"struct fn;", "expected identifier, found keyword `fn`"},
      {"struct Fp", "expected one of: `where`, parentheses, curly braces, `;`"},
      {"struct Fp = 3;", "expected one of: `where`, parentheses, curly braces, `;`"},
      {"struct Fp([u64; 4])", "expected one of: `where`, `;`"},
      {"struct Fp<T([u64; 4]);", "expected `>`"},
      {"struct Fp([u64; 4]); struct Fq;", "unexpected token"},
      {"struct Fp {} ;", "unexpected token"},
      {"struct Fp(u8,,u8);", "expected type"},
      {"struct Fp(pub);", "expected type"},
      {"struct Fp(#[a]);", "expected type"},
      {"struct Fp { a u8 }", "expected `:`"},
      {"struct Fp { a: }", "expected type"},
      {"struct Fp { a::b: u8 }", "expected `:`"},
      {"struct Fp { fn: u8 }", "expected identifier, found keyword `fn`"},
      {"struct Fp { pub: u8 }", "expected identifier"},
      {"struct Fp { 7: u8 }", "expected identifier"},
      {"enum E;", "expected curly braces"},
      {"enum E(u8);", "expected curly braces"},
      {"union U;", "expected curly braces"},
      {"enum E {} junk", "unexpected token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Lexing happens outside the lambda, so a stop from the lexer fails the test on its own and is
    // not mistaken for a parser message.
    Tokens input = lex(c.source);
    EXPECT_EQ(stop_message([&] { parse_item(input); }), kUnwrap + c.description);
  }
}

// ---------------------------------------------------------------------------------------------
// Attributes as meta items

// The attributes of `source` read as meta items: name, shape, literal and where the value is,
// by its line and column.
struct ReadMeta {
  std::string name;
  MetaAttr::Shape shape;
  std::optional<std::string> literal;
  SourcePos value;
};

// Spans are turned into line and column here because the table is local to this function; ids
// alone would mean nothing to the caller.
std::vector<ReadMeta> metas_of(const std::string& source) {
  SpanTable spans;
  std::vector<ReadMeta> out;
  for (const MetaAttr& m : meta_attrs(parse_item(lex(source, &spans)).attrs)) {
    // Span ids count from one, so id n is entry n - 1. The call site has no entry and becomes a
    // default position.
    const SourcePos at = m.value_span == kCallSite ? SourcePos{} : spans.at(m.value_span - 1);
    out.push_back({m.name, m.shape, m.literal, at});
  }
  return out;
}

TEST(ItemMetaAttrs, ReadsEachAttributeNamedByOneIdentifier) {
  using Shape = MetaAttr::Shape;
  // Six of these attributes must leave no trace: `i` has a bare identifier as value, `j::k` and
  // `::l` are paths rather than one identifier, `m` is raw, `n` has a token after its list, and
  // the value of `p` is an expression of several tokens. They are skipped silently, not rejected.
  const std::vector<ReadMeta> got = metas_of(
      "#[a = \"x\"] #[b(c, d = 1)] #[e] #[f = 7] #[g = -1] #[h = true] #[i = c] #[j::k = 1] "
      "#[::l] #[r#m = 1] #[n(1) o] #[p = \"1\" + \"2\"] #[q[\"7\"]] struct S;");
  // The column is that of the value's first token: the literal for `a`, the opening delimiter for
  // the list `b`, and the name itself for the path `e`, which has no value. `g` and `h` are kept
  // without a literal, since `-1` is two tokens and `true` is an identifier. Changing the source
  // above shifts every column after the edit.
  const std::vector<std::tuple<std::string, Shape, std::optional<std::string>, std::size_t>> want =
      {
          {"a", Shape::NameValue, "\"x\"", 7},       {"b", Shape::List, std::nullopt, 15},
          {"e", Shape::Path, std::nullopt, 29},      {"f", Shape::NameValue, "7", 38},
          {"g", Shape::NameValue, std::nullopt, 47},  // the value's first token, `-`
          {"h", Shape::NameValue, std::nullopt, 57}, {"q", Shape::List, std::nullopt, 132},
      };
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const auto& [name, shape, literal, column] = want[i];
    EXPECT_EQ(got[i].name, name);
    EXPECT_EQ(got[i].shape, shape) << name;
    EXPECT_EQ(got[i].literal, literal) << name;
    EXPECT_EQ(got[i].value.line, 1u) << name;
    EXPECT_EQ(got[i].value.column, column) << name;
  }
}

TEST(ItemMetaAttrs, SeesThroughInvisibleGroups) {
  auto attr = [](Tokens content) {
    Token body = Token::group(Delimiter::Bracket, content);
    return Attribute{{Token::punct('#'), body}, content};
  };
  // `#[$meta]` and `#[name = $value]` from a macro; the value keeps its own span.
  Tokens meta = lex("PrimeFieldModulus = \"7\"");
  // Index 2 is the literal, after the name and `=`. The distinct id shows that the span comes from
  // the literal itself.
  meta[2].span = 4;
  Tokens named = lex("PrimeFieldModulus =");
  named.push_back(none_group({Token::literal("\"8\"", 5)}, 6));
  Tokens expression = lex("PrimeFieldModulus =");
  expression.push_back(none_group(lex("x + 1")));
  const std::vector<MetaAttr> metas =
      meta_attrs({attr({none_group(meta)}), attr(named), attr(expression)});
  // The third attribute drops out: its group holds `x + 1`, and a group stands in for a value when
  // it wraps a single literal.
  ASSERT_EQ(metas.size(), 2u);
  EXPECT_EQ(metas[0].literal, "\"7\"");
  EXPECT_EQ(metas[0].value_span, 4u);
  EXPECT_EQ(metas[1].literal, "\"8\"");
  // 5 is the literal's id and 6 that of the group around it, so an error about the value points at
  // what the macro's caller wrote.
  EXPECT_EQ(metas[1].value_span, 5u);
}

// ---------------------------------------------------------------------------------------------
// Shape checks

// A compile error as the user sees it: the message and where its first and last spans point.
struct Reported {
  std::string message;
  SourcePos first;
  SourcePos last;
};

// Reads `compile_error ! { "…" }`, checking that the identifier and `!` share one span and the
// group and the literal another.
Reported read_compile_error(const Tokens& tokens, const SpanTable& spans) {
  Reported r;
  EXPECT_EQ(tokens.size(), 3u);
  // The ASSERT macros need a function returning void, so the size is tested again by hand. Without
  // the return, the indexing below would run past the end of a wrongly sized result.
  if (tokens.size() != 3) return r;
  EXPECT_TRUE(tokens[0].is_ident("compile_error"));
  EXPECT_TRUE(tokens[1].is_punct('!'));
  EXPECT_TRUE(tokens[2].is_group(Delimiter::Brace));
  EXPECT_EQ(tokens[2].children.size(), 1u);
  if (tokens[2].children.size() != 1) return r;
  const Token& literal = tokens[2].children[0];
  r.message = string_literal_value(literal.text).value_or("<not a string>");
  EXPECT_EQ(tokens[0].span, tokens[1].span);
  EXPECT_EQ(tokens[2].span, literal.span);
  // An id outside the table gives a default position, which makes the caller's comparison fail
  // instead of reading out of bounds.
  auto pos = [&](SpanId id) {
    return id == kCallSite || id > spans.size() ? SourcePos{} : spans[id - 1];
  };
  r.first = pos(tokens[0].span);
  r.last = pos(tokens[2].span);
  return r;
}

// Source with `«` before the piece's first token and `»` before its last one; returns the
// source without them and their positions.
std::string strip_markers(std::string source, SourcePos& first, SourcePos& last) {
  // Columns are counted in bytes here, while the lexer counts characters. The two agree as long as
  // the text before the markers is ASCII.
  auto position_of = [](const std::string& text, std::size_t offset) {
    SourcePos p{1, 1};
    for (std::size_t i = 0; i < offset; ++i) {
      if (text[i] == '\n') {
        ++p.line;
        p.column = 1;
      } else {
        ++p.column;
      }
    }
    return p;
  };
  const std::string open = "«";
  const std::string close = "»";
  std::size_t a = source.find(open);
  source.erase(a, open.size());
  std::size_t b = source.find(close);
  source.erase(b, close.size());
  first = position_of(source, a);
  last = position_of(source, b);
  return source;
}

struct CheckCase {
  const char* source;  // with the piece marked
  // The number of limbs the modulus needs, as handed to the check. It is also the number that
  // appears in the suggested fixes, whatever length the source has.
  std::size_t limbs;
  const char* message;
};

TEST(ItemValidate, ReportsTheFirstFailedCheckOnItsPiece) {
  // Several rows break more than one rule and so pin the order of the checks. `pub [u64; 5]`
  // against 4 limbs reports the length, not the visibility; `Fp<T>(pub [u64; 4])` reports the
  // visibility, not the generics. Moving a check in validate_struct changes which message such a
  // struct gets.
  const CheckCase cases[] = {
      // 1: only structs.
      {"«#[PrimeFieldModulus = \"7\"] enum Fp »{ A, B }", 1,
       "PrimeField derive only works for structs."},
      {"«enum Fp »{}", 1, "PrimeField derive only works for structs."},
      {"«pub union Fp »{ a: [u64; 1] }", 1, "PrimeField derive only works for structs."},
      // 2: one unnamed field.
      {"struct «»Fp { limbs: [u64; 4] }", 4,
       "The struct must contain an array of limbs. Change this to `Fp([u64; 4])`"},
      {"struct «»Fp([u64; 4], u8);", 4,
       "The struct must contain an array of limbs. Change this to `Fp([u64; 4])`"},
      {"#[a] pub struct «»Fq;", 2,
       "The struct must contain an array of limbs. Change this to `Fq([u64; 2])`"},
      {"struct «»Fp();", 6,
       "The struct must contain an array of limbs. Change this to `Fp([u64; 6])`"},
      {"struct «»r#Fp {}", 1,
       "The struct must contain an array of limbs. Change this to `r#Fp([u64; 1])`"},
      // 3: an array type.
      {"struct Fp(«Vec<u64»>);", 4,
       "The inner field must be an array of limbs. Change this to `[u64; 4]`"},
      {"struct Fp(«#[a] pub Vec<u64»>);", 4,
       "The inner field must be an array of limbs. Change this to `[u64; 4]`"},
      {"struct Fp(«»[u64]);", 4,
       "The inner field must be an array of limbs. Change this to `[u64; 4]`"},
      {"struct Fp(«»([u64; 4]));", 4,
       "The inner field must be an array of limbs. Change this to `[u64; 4]`"},
      {"struct Fp(«&'a »[u64; 4]);", 4,
       "The inner field must be an array of limbs. Change this to `[u64; 4]`"},
      // 4: `u64` as the plain identifier.
      {"struct Fp(«»[u32; 8]);", 4,
       "PrimeField derive requires 64-bit limbs. Change this to `[u64; 4]"},
      {"struct Fp(pub «»[::core::primitive::u64; 4]);", 4,
       "PrimeField derive requires 64-bit limbs. Change this to `[u64; 4]"},
      {"struct Fp(«»[core::u64; 4]);", 4,
       "PrimeField derive requires 64-bit limbs. Change this to `[u64; 4]"},
      {"struct Fp(«»[r#u64; 4]);", 4,
       "PrimeField derive requires 64-bit limbs. Change this to `[u64; 4]"},
      {"struct Fp(«»[Limb; 4]);", 4,
       "PrimeField derive requires 64-bit limbs. Change this to `[u64; 4]"},
      // 5: an integer literal length.
      {"struct Fp(«»[u64; LIMBS]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      {"struct Fp(«»[u64; 2 + 2]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      {"struct Fp(«»[u64; (4)]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      {"struct Fp(«»[u64; { 4 }]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      {"struct Fp(«»[u64; -4]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      {"struct Fp(«»[u64; 4.0]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      {"struct Fp(«»[u64; 4f64]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      {"struct Fp(«»[u64; 4e0]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      {"struct Fp(«»[u64; \"4\"]);", 4, "To derive PrimeField, change this to `[u64; 4]`."},
      // 6: the length's value.
      {"struct Fp([u64; «»5]);", 4, "The given modulus requires 4 limbs."},
      {"struct Fp([u64; «»0x5]);", 4, "The given modulus requires 4 limbs."},
      {"struct Fp([u64; «»4]);", 5, "The given modulus requires 5 limbs."},
      {"struct Fp([u64; «»0x1e]);", 14, "The given modulus requires 14 limbs."},
      {"struct Fp(pub [u64; «»5]);", 4, "The given modulus requires 4 limbs."},
      // 7: no visibility.
      {"struct Fp(«»pub [u64; 4]);", 4, "Field must not be public."},
      {"struct Fp(#[a] «pub»(crate) [u64; 4]);", 4, "Field must not be public."},
      {"struct Fp(«pub»(super) [u64; 4]);", 4, "Field must not be public."},
      {"struct Fp(«pub»(in crate::a) [u64; 4]);", 4, "Field must not be public."},
      {"struct Fp(«»crate [u64; 4]);", 4, "Field must not be public."},
      {"struct Fp<T>(«»pub [u64; 4]);", 4, "Field must not be public."},
      // Then what the generated code could not compile for: generic parameters,
      {"struct Fp«<T»>([u64; 4]) where T: Copy;", 4,
       "PrimeField derive does not support generic parameters or a where clause. Change this to "
       "`struct Fp([u64; 4]);`"},
      {"struct r#Fp«<'a, const N: usize»>([u64; 1]);", 1,
       "PrimeField derive does not support generic parameters or a where clause. Change this to "
       "`struct r#Fp([u64; 1]);`"},
      // and packed limbs.
      {"«#»[repr(packed)] struct Fp([u64; 4]);", 4,
       "PrimeField derive does not support `#[repr(packed)]`: the limbs must stay aligned. "
       "Remove `packed` from this attribute."},
      {"#[repr(C)] «#»[repr(C, packed(2))] struct Fp([u64; 4]);", 4,
       "PrimeField derive does not support `#[repr(packed)]`: the limbs must stay aligned. "
       "Remove `packed` from this attribute."},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.source);
    SourcePos first;
    SourcePos last;
    std::string source = strip_markers(c.source, first, last);
    SpanTable spans;
    Item item = parse_item(lex(source, &spans));
    std::optional<CompileError> error = validate_struct(item, c.limbs);
    ASSERT_TRUE(error.has_value());
    // The error goes through compile_error, so the positions compared are those on the emitted
    // tokens, not just the ones stored in the error.
    Reported r = read_compile_error(compile_error(*error), spans);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.first.line, first.line);
    EXPECT_EQ(r.first.column, first.column);
    EXPECT_EQ(r.last.line, last.line);
    EXPECT_EQ(r.last.column, last.column);
  }
}

TEST(ItemValidate, AcceptsTheSupportedShape) {
  // The length is compared by value, not by spelling. `4usize`, `0x4`, `0b100`, `0_4` and `004`
  // are all 4, the last because leading zeros do not mean octal. `1_2` is 12, and `0x1e` is 1 * 16
  // + 14 = 30, its `e` being a digit and not an exponent. `#[packed]` passes because the packing
  // check concerns `repr`, and a where clause passes when there are no generic parameters.
  const CheckCase cases[] = {
      {"struct Fp([u64; 4]);", 4, ""},
      {"pub struct Fp([u64; 4],);", 4, ""},
      {"pub(crate) struct Fp([u64; 4]) where u64: Copy;", 4, ""},
      {"#[repr(C)] #[repr(align(8))] #[packed] struct Fp([u64; 4]);", 4, ""},
      {"/// Doc.\n#[derive(Copy)] #[PrimeFieldModulus = \"7\"] struct Fp(#[a] [u64; 1]);", 1, ""},
      {"struct Fp([u64; 4usize]);", 4, ""},
      {"struct Fp([u64; 4u8]);", 4, ""},
      {"struct Fp([u64; 0x4]);", 4, ""},
      {"struct Fp([u64; 0o4]);", 4, ""},
      {"struct Fp([u64; 0b100]);", 4, ""},
      {"struct Fp([u64; 0_4]);", 4, ""},
      {"struct Fp([u64; 004]);", 4, ""},
      {"struct Fp([u64; 1_2]);", 12, ""},
      {"struct Fp([u64; 0x1e]);", 30, ""},
      {"struct r#Fp([u64; 1]);", 1, ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<CompileError> error = validate_struct(parse_item(lex(c.source)), c.limbs);
    // The message is streamed on failure alone, which is when the error holds a value, so the
    // dereference never meets an empty optional.
    EXPECT_FALSE(error.has_value()) << error->message;
  }
}

// What `macro_rules!` leaves behind: `[u64; $n]`, `[$t; 4]`, `$t` and `$vis` substitutions.
TEST(ItemValidate, TreatsInvisibleGroupsAsAMacroLeavesThem) {
  // These items carry hand-picked span ids and no table, so errors are compared by id. The name
  // has 1 and the array 2; each test token below takes its own number to show which one was
  // reported.
  auto item_with = [](Tokens field) {
    return parse_item({Token::ident("struct"), Token::ident("Fp", 1),
                       Token::group(Delimiter::Parenthesis, std::move(field)), Token::punct(';')});
  };
  auto array = [](Tokens elem, Tokens len) {
    Tokens c = std::move(elem);
    c.push_back(Token::punct(';'));
    append(c, std::move(len));
    return Token::group(Delimiter::Bracket, std::move(c), 2);
  };
  Token u64 = Token::ident("u64");
  Token four = Token::literal("4", 3);

  // A length from `$n` arrives in one invisible group and is looked through; an empty `$vis` group
  // counts as no visibility.
  EXPECT_FALSE(validate_struct(item_with({array({u64}, {none_group({four}, 4)})}), 4));
  EXPECT_FALSE(validate_struct(item_with({none_group({}), array({u64}, {four})}), 4));

  struct Case {
    const char* what;
    Tokens field;
    const char* message;
    SpanId first;
    SpanId last;
  };
  Token five = Token::literal("5", 5);
  Token pub = none_group(lex("pub"), 6);
  // Just one invisible pair around a length is looked through. With `5` inside one pair, the value
  // is read and the error lands on the literal, 5, not on the group, 4. With two pairs, or an
  // expression inside, the length is no literal and the whole array, 2, is reported. Element and
  // field types are not looked through at all, so a `u64` or an array from a macro fragment fails
  // its check.
  const Case cases[] = {
      {"length through $n",
       {array({u64}, {none_group({five}, 4)})},
       "The given modulus requires 4 limbs.",
       5,
       5},
      {"two invisible pairs",
       {array({u64}, {none_group({none_group({four}, 7)}, 4)})},
       "To derive PrimeField, change this to `[u64; 4]`.",
       2,
       2},
      {"expression through $n",
       {array({u64}, {none_group(lex("2 + 2"), 4)})},
       "To derive PrimeField, change this to `[u64; 4]`.",
       2,
       2},
      {"element through $t",
       {array({none_group({u64}, 8)}, {four})},
       "PrimeField derive requires 64-bit limbs. Change this to `[u64; 4]",
       2,
       2},
      {"field type through $t",
       {none_group({array({u64}, {four})}, 9)},
       "The inner field must be an array of limbs. Change this to `[u64; 4]`",
       9,
       9},
      {"visibility through $vis", {pub, array({u64}, {four})}, "Field must not be public.", 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<CompileError> error = validate_struct(item_with(c.field), 4);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->first, c.first);
    EXPECT_EQ(error->last, c.last);
  }
}

TEST(ItemCompileError, IsTheMacroCallSpannedOverThePiece) {
  // Three different ids show that the first token's span goes to `compile_error` and `!`, and the
  // last token's to the group and its literal. The middle id, 8, must not turn up.
  Tokens piece = {Token::ident("a", 7), Token::punct('+', Spacing::Alone, 8),
                  Token::group(Delimiter::Parenthesis, {}, 9)};
  Tokens error = compile_error(compile_error_over("Nope: `x` \"y\"", piece));
  EXPECT_TOKENS(error, R"rs(compile_error ! { "Nope: `x` \"y\"" })rs");
  ASSERT_EQ(error.size(), 3u);
  EXPECT_EQ(error[0].span, 7u);
  EXPECT_EQ(error[1].span, 7u);
  EXPECT_EQ(error[1].spacing, Spacing::Alone);
  EXPECT_EQ(error[2].span, 9u);
  EXPECT_EQ(error[2].children.at(0).span, 9u);
  // Quotes in the message are escaped when the literal is written, and reading it back must give
  // the original text; the backticks pass through unchanged.
  EXPECT_EQ(string_literal_value(error[2].children.at(0).text), "Nope: `x` \"y\"");
}

}  // namespace
}  // namespace zelvor
