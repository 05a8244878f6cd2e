//! The error of reading an element from decimal text.

use core::fmt;

/// Why a text is not the decimal number of a field element: the error of `str::parse` (the
/// `FromStr` of `#[derive(PrimeFieldExtras)]`).
///
/// The grammar is that of `PrimeFieldModulus` and of the derived `from_decimal`: decimal
/// digits, `_` separators after the first digit, an optional leading `+`, leading zeros
/// allowed; the value must be below the modulus, as nothing is reduced. A text with a fault of
/// grammar gets that error, whatever its value.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum ParseFieldError {
    /// The text is empty, or only `+`.
    Empty,
    /// The byte at `position` (counted from 0) is neither a digit nor a `_` after the first
    /// digit: a sign other than the first `+`, a blank, a letter, a `_` first, ….
    InvalidDigit {
        /// The byte offset of the first such byte in the text.
        position: usize,
    },
    /// The number is not below the field's modulus.
    NotBelowModulus,
}

impl ParseFieldError {
    /// The error's text without the position: the panic message of the `const fn`
    /// `from_decimal` (a compile error in a `const` item), worded as the standard library's
    /// integer parsing.
    pub const fn message(&self) -> &'static str {
        match self {
            ParseFieldError::Empty => "cannot parse integer from empty string",
            ParseFieldError::InvalidDigit { .. } => "invalid digit found in string",
            ParseFieldError::NotBelowModulus => "the number is not below the field's modulus",
        }
    }
}

impl fmt::Display for ParseFieldError {
    /// The message, and for an invalid digit the byte offset: `invalid digit found in string
    /// at byte 2`.
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            ParseFieldError::InvalidDigit { position } => {
                write!(f, "{} at byte {}", self.message(), position)
            }
            _ => f.write_str(self.message()),
        }
    }
}

impl core::error::Error for ParseFieldError {}
