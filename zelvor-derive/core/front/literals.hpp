// Literal parsing: the values of string and integer literals, and the decimal texts of the
// helper attributes.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "num/bigint.hpp"
#include "text/tokens.hpp"

namespace zelvor {

// The value a string literal's source text denotes (escapes resolved, raw strings allowed);
// nullopt when the text is not a string literal (byte strings and C strings are not).
std::optional<std::string> string_literal_value(std::string_view literal_text);

// An attribute's decimal text: optional `+`, digits, underscores after the first digit. On
// failure, the description appended to the stop message ("cannot parse integer from empty
// string" or "invalid digit found in string"), or `too_long` for a number of more than
// `max_digits` digits (leading zeros not counted), refused before a conversion whose cost grows
// with the square of the length.
struct DecimalParse {
  std::optional<BigUint> value;
  std::string error;
  bool too_long = false;
};
DecimalParse parse_decimal(std::string_view text,
                           std::size_t max_digits = std::numeric_limits<std::size_t>::max());

// An integer literal (not a float): digits first, no fraction, no decimal exponent and no
// float suffix. Hex digits may be `e`.
bool is_integer_literal(const Token& t);

// The value of an integer literal: radix prefix, underscores and suffix dropped.
std::optional<BigUint> integer_literal_value(std::string_view s);

}  // namespace zelvor
