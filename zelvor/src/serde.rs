//! Serde support for field elements and their representations (feature
//! `serde`).
//!
//! [`canonical`] writes an element as its canonical bytes
//! ([`PrimeField::to_repr`], in the field's byte order): a hex string for
//! human-readable formats such as JSON, and a fixed-length array of bytes
//! (a tuple, with no length prefix) for binary ones such as bincode. Reading
//! accepts exactly that and nothing else: a wrong length, a character that
//! is not a lower-case hex digit, or bytes holding an integer at or above m
//! are errors, never a value reduced modulo m. Each value so has exactly one
//! encoding.
//!
//! Nothing here allocates, and the module builds without `std` or `alloc`:
//! the hex text is written through `Serializer::collect_str` and decoded in
//! place.
//!
//! ```
//! mod f13 {
//!     /// The integers modulo 13.
//!     #[derive(zelvor::PrimeField)]
//!     #[PrimeFieldModulus = "13"]
//!     #[PrimeFieldGenerator = "2"]
//!     #[PrimeFieldReprEndianness = "little"]
//!     pub struct F13([u64; 1]);
//! }
//! use f13::{F13, F13Repr};
//! use serde::{Deserialize, Serialize};
//!
//! #[derive(Serialize, Deserialize, Debug, PartialEq)]
//! struct Share {
//!     #[serde(with = "zelvor::serde::canonical")]
//!     value: F13,
//!     #[serde(with = "zelvor::serde::canonical::Repr::<F13>")]
//!     bytes: F13Repr,
//! }
//!
//! # fn main() {
//! let share = Share { value: F13::from(12), bytes: F13Repr([5, 0, 0, 0, 0, 0, 0, 0]) };
//! let json = serde_json::to_string(&share).unwrap();
//! assert_eq!(json, r#"{"value":"0c00000000000000","bytes":"0500000000000000"}"#);
//! assert_eq!(serde_json::from_str::<Share>(&json).unwrap(), share);
//!
//! // 13 is not below the modulus 13.
//! let bad = r#"{"value":"0d00000000000000","bytes":"0500000000000000"}"#;
//! assert!(serde_json::from_str::<Share>(bad).is_err());
//! # }
//! ```

use core::fmt;
use core::marker::PhantomData;

use ::serde::de::{self, Deserializer, SeqAccess, Unexpected, Visitor};
use ::serde::ser::{SerializeTuple, Serializer};

use crate::PrimeField;

/// `#[serde(with = "zelvor::serde::canonical")]` for a field element, and
/// `#[serde(with = "zelvor::serde::canonical::Repr::<F>")]` for the
/// representation type of the field `F`.
///
/// The representation type has to be given its field: the bytes alone do
/// not say which modulus they must stay below.
pub mod canonical {
    use super::*;

    /// Writes `x` as its canonical bytes.
    pub fn serialize<F: PrimeField, S: Serializer>(
        x: &F,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        write_bytes(x.to_repr().as_ref(), serializer)
    }

    /// Reads an element from its canonical bytes; an integer at or above m
    /// is an error.
    pub fn deserialize<'de, F: PrimeField, D: Deserializer<'de>>(
        deserializer: D,
    ) -> Result<F, D::Error> {
        let repr = read_repr::<F::Repr, D>(deserializer)?;
        Option::from(F::from_repr(repr)).ok_or_else(not_below_m::<D::Error>)
    }

    /// The functions for `F::Repr`, the representation type of the field
    /// `F`; never constructed.
    pub struct Repr<F>(PhantomData<fn() -> F>);

    impl<F: PrimeField> Repr<F> {
        /// Writes the representation's bytes as they are.
        pub fn serialize<S: Serializer>(repr: &F::Repr, serializer: S) -> Result<S::Ok, S::Error> {
            write_bytes(repr.as_ref(), serializer)
        }

        /// Reads a representation, which must hold an integer below m.
        pub fn deserialize<'de, D: Deserializer<'de>>(
            deserializer: D,
        ) -> Result<F::Repr, D::Error> {
            let repr = read_repr::<F::Repr, D>(deserializer)?;
            if bool::from(F::from_repr(repr).is_some()) {
                Ok(repr)
            } else {
                Err(not_below_m())
            }
        }
    }
}

fn not_below_m<E: de::Error>() -> E {
    E::invalid_value(
        Unexpected::Other("an integer not below the modulus"),
        &"the canonical bytes of an integer below the modulus",
    )
}

fn write_bytes<S: Serializer>(bytes: &[u8], serializer: S) -> Result<S::Ok, S::Error> {
    if serializer.is_human_readable() {
        serializer.collect_str(&Hex(bytes))
    } else {
        let mut tuple = serializer.serialize_tuple(bytes.len())?;
        for byte in bytes {
            tuple.serialize_element(byte)?;
        }
        tuple.end()
    }
}

fn read_repr<'de, R, D>(deserializer: D) -> Result<R, D::Error>
where
    R: Default + AsMut<[u8]>,
    D: Deserializer<'de>,
{
    let len = R::default().as_mut().len();
    if deserializer.is_human_readable() {
        deserializer.deserialize_str(ReprVisitor(PhantomData))
    } else {
        deserializer.deserialize_tuple(len, ReprVisitor(PhantomData))
    }
}

/// Lowercase hex of some bytes, in their order.
struct Hex<'a>(&'a [u8]);

impl fmt::Display for Hex<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.iter().try_for_each(|b| write!(f, "{b:02x}"))
    }
}

struct ReprVisitor<R>(PhantomData<R>);

impl<R: Default + AsMut<[u8]>> ReprVisitor<R> {
    fn len() -> usize {
        R::default().as_mut().len()
    }
}

impl<'de, R: Default + AsMut<[u8]>> Visitor<'de> for ReprVisitor<R> {
    type Value = R;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let len = Self::len();
        write!(
            f,
            "{len} canonical bytes (as {} lower-case hex digits in text)",
            2 * len
        )
    }

    fn visit_str<E: de::Error>(self, text: &str) -> Result<R, E> {
        let mut repr = R::default();
        let out = repr.as_mut();
        if text.len() != 2 * out.len() {
            return Err(E::invalid_length(text.len(), &self));
        }
        // Lower-case digits only, as written: each value has one text.
        let digit = |c: u8| match c {
            b'0'..=b'9' => Some(u32::from(c - b'0')),
            b'a'..=b'f' => Some(u32::from(c - b'a' + 10)),
            _ => None,
        };
        for (byte, pair) in out.iter_mut().zip(text.as_bytes().chunks(2)) {
            match (digit(pair[0]), digit(pair[1])) {
                (Some(hi), Some(lo)) => *byte = (hi * 16 + lo) as u8,
                _ => return Err(E::invalid_value(Unexpected::Str(text), &self)),
            }
        }
        Ok(repr)
    }

    fn visit_bytes<E: de::Error>(self, bytes: &[u8]) -> Result<R, E> {
        let mut repr = R::default();
        if bytes.len() != repr.as_mut().len() {
            return Err(E::invalid_length(bytes.len(), &self));
        }
        repr.as_mut().copy_from_slice(bytes);
        Ok(repr)
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<R, A::Error> {
        let mut repr = R::default();
        let out = repr.as_mut();
        for (i, byte) in out.iter_mut().enumerate() {
            *byte = seq
                .next_element()?
                .ok_or_else(|| de::Error::invalid_length(i, &self))?;
        }
        if seq.next_element::<de::IgnoredAny>()?.is_some() {
            return Err(de::Error::invalid_length(out.len() + 1, &self));
        }
        Ok(repr)
    }
}
