//! Text of an element's canonical value: decimal through `Display`, hexadecimal through
//! `LowerHex` and `UpperHex`.

use core::fmt::{self, Write};

use crate::helpers::{repr_order, Endianness};
use crate::PrimeField;

/// The canonical value of a [`PrimeField`] element (its integer in `0..m`), for formatting.
///
/// `{}` prints the value in decimal, `{:x}` and `{:X}` in hexadecimal without leading zeros
/// (`{:#x}` adds `0x`). Width, fill, alignment and the `+` and `0` flags work as they do for
/// the integer types. [`PrimeField::display`] makes one, and so does `Canonical(&x)`:
///
/// ```
/// mod f65537 {
///     /// The integers modulo 65537.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "65537"]
///     #[PrimeFieldGenerator = "3"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F65537([u64; 1]);
/// }
/// use f65537::F65537;
/// use zelvor::{Canonical, Field, PrimeField};
///
/// # fn main() {
/// let x = -F65537::ONE;
/// assert_eq!(x.display().to_string(), "65536");
/// assert_eq!(format!("{:x} {:#X}", x.display(), x.display()), "10000 0x10000");
/// assert_eq!(format!("[{:>8}]", Canonical(&x)), "[   65536]");
/// assert_eq!(format!("{:08}", F65537::from(42).display()), "00000042");
/// # }
/// ```
///
/// Formatting allocates nothing and works without `std`, for elements of any size. It reads
/// the value from [`to_repr`](PrimeField::to_repr): the representation is taken as an unsigned
/// integer, least significant byte first when [`ONE`](crate::Field::ONE)'s representation is a
/// 1 followed by zeros and most significant byte first when it is zeros followed by a 1, as in
/// every derived field. For a representation of any other layout, the value is recovered with
/// field arithmetic instead, one bit at a time, with [`is_odd`](PrimeField::is_odd) and
/// [`TWO_INV`](PrimeField::TWO_INV).
///
/// Formatting takes time that depends on the value; do not format secret elements where that
/// time can be observed.
#[derive(Clone, Copy)]
pub struct Canonical<'a, F>(pub &'a F);

impl<F: PrimeField> fmt::Display for Canonical<'_, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let value = Magnitude::of(self.0)?;
        // The length is needed only to pad; finding it costs a second conversion.
        let len = match f.width() {
            Some(_) => {
                let mut count = Count(0);
                value.clone().write_decimal(&mut count)?;
                count.0
            }
            None => 0,
        };
        let mut value = value;
        pad(f, "", len, move |out| value.write_decimal(out))
    }
}

impl<F: PrimeField> fmt::LowerHex for Canonical<'_, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let value = Magnitude::of(self.0)?;
        let prefix = if f.alternate() { "0x" } else { "" };
        pad(f, prefix, value.hex_len(), |out| {
            value.write_hex(out, false)
        })
    }
}

impl<F: PrimeField> fmt::UpperHex for Canonical<'_, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let value = Magnitude::of(self.0)?;
        let prefix = if f.alternate() { "0x" } else { "" };
        pad(f, prefix, value.hex_len(), |out| value.write_hex(out, true))
    }
}

/// Writes the sign, `prefix` and the `len` characters that `body` writes, padded to the
/// formatter's width as the integer types pad: `0` puts zeros after the sign and prefix,
/// otherwise the fill goes where the alignment says, to the left by default.
fn pad(
    f: &mut fmt::Formatter<'_>,
    prefix: &str,
    len: usize,
    body: impl FnOnce(&mut dyn Write) -> fmt::Result,
) -> fmt::Result {
    let sign = if f.sign_plus() { "+" } else { "" };
    let pad = f.width().map_or(0, |width| {
        width.saturating_sub(sign.len() + prefix.len() + len)
    });
    let (before, after, fill) = if pad == 0 {
        (0, 0, ' ')
    } else if f.sign_aware_zero_pad() {
        f.write_str(sign)?;
        f.write_str(prefix)?;
        repeat(f, '0', pad)?;
        return body(f);
    } else {
        match f.align() {
            Some(fmt::Alignment::Left) => (0, pad, f.fill()),
            Some(fmt::Alignment::Center) => (pad / 2, pad - pad / 2, f.fill()),
            _ => (pad, 0, f.fill()),
        }
    };
    repeat(f, fill, before)?;
    f.write_str(sign)?;
    f.write_str(prefix)?;
    body(f)?;
    repeat(f, fill, after)
}

fn repeat(f: &mut fmt::Formatter<'_>, c: char, n: usize) -> fmt::Result {
    (0..n).try_for_each(|_| f.write_char(c))
}

/// Counts what would be written.
struct Count(usize);

impl Write for Count {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        self.0 += s.len();
        Ok(())
    }
}

/// The largest power of ten whose remainders, shifted up by a byte, still fit a `u64`: the
/// decimal digits are produced sixteen at a time.
const CHUNK: u64 = 10_000_000_000_000_000;
const CHUNK_DIGITS: usize = 16;

/// An unsigned integer, least significant byte first, held in a representation-sized buffer so
/// that no size limit and no allocation is needed.
#[derive(Clone)]
struct Magnitude<R> {
    bytes: R,
    /// Bytes up to and including the most significant non-zero one.
    len: usize,
}

impl<R: AsRef<[u8]> + AsMut<[u8]> + Default + Clone> Magnitude<R> {
    fn of<F: PrimeField<Repr = R>>(x: &F) -> Result<Self, fmt::Error> {
        let mut bytes = x.to_repr();
        match repr_order::<F>() {
            Some(Endianness::Little) => {}
            Some(Endianness::Big) => bytes.as_mut().reverse(),
            None => bytes = bits_of(x)?,
        }
        let len = bytes
            .as_ref()
            .iter()
            .rposition(|b| *b != 0)
            .map_or(0, |i| i + 1);
        Ok(Magnitude { bytes, len })
    }

    /// Divides in place by `CHUNK`, returning the remainder.
    fn div_rem_chunk(&mut self) -> u64 {
        let bytes = &mut self.bytes.as_mut()[..self.len];
        let mut rem = 0u64;
        for b in bytes.iter_mut().rev() {
            // rem < CHUNK < 2^56, so this fits and the quotient is below 256.
            let cur = (rem << 8) | u64::from(*b);
            *b = (cur / CHUNK) as u8;
            rem = cur % CHUNK;
        }
        while self.len > 0 && bytes[self.len - 1] == 0 {
            self.len -= 1;
        }
        rem
    }

    /// Writes the value in decimal, consuming it. The chunks come out least significant first,
    /// so each level of the recursion holds one until the more significant ones are written.
    fn write_decimal(&mut self, out: &mut dyn Write) -> fmt::Result {
        let low = self.div_rem_chunk();
        if self.len == 0 {
            write!(out, "{low}")
        } else {
            self.write_decimal(out)?;
            write!(out, "{low:0width$}", width = CHUNK_DIGITS)
        }
    }

    fn hex_len(&self) -> usize {
        match self.bytes.as_ref()[..self.len].last() {
            None => 1,
            Some(top) => 2 * self.len - usize::from(*top < 0x10),
        }
    }

    fn write_hex(&self, out: &mut dyn Write, upper: bool) -> fmt::Result {
        let Some((top, rest)) = self.bytes.as_ref()[..self.len].split_last() else {
            return out.write_char('0');
        };
        if upper {
            write!(out, "{top:X}")?;
            rest.iter().rev().try_for_each(|b| write!(out, "{b:02X}"))
        } else {
            write!(out, "{top:x}")?;
            rest.iter().rev().try_for_each(|b| write!(out, "{b:02x}"))
        }
    }
}

/// The value of `x`, least significant byte first, found bit by bit: the parity is the low bit,
/// and (x − bit) / 2 is exact in the integers, so multiplying by 1/2 shifts the value right.
fn bits_of<F: PrimeField>(x: &F) -> Result<F::Repr, fmt::Error> {
    let mut out = F::Repr::default();
    let bytes = out.as_mut();
    let mut v = *x;
    for i in 0..8 * bytes.len() {
        if v.is_zero_vartime() {
            return Ok(out);
        }
        if bool::from(v.is_odd()) {
            bytes[i / 8] |= 1 << (i % 8);
            v -= F::ONE;
        }
        v *= F::TWO_INV;
    }
    // Only a representation too short for the field's values ends here.
    if v.is_zero_vartime() {
        Ok(out)
    } else {
        Err(fmt::Error)
    }
}
