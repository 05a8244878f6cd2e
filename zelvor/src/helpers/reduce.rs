//! Reducing byte strings of any length modulo m.

use subtle::Choice;

use super::Endianness;
use crate::PrimeField;

/// Reduces the integer held in `bytes`, in the byte order `order`, modulo m.
///
/// Any length is accepted: no bytes give zero, and inputs shorter or many
/// times longer than the field's representation reduce alike. Uniform input
/// of at least [`NUM_BITS`](PrimeField::NUM_BITS) + 128 bits gives a result
/// within statistical distance 2^-128 of uniform, which is how hashing to a
/// field uses it (see the example below).
///
/// The work done depends on the length of `bytes` only: the input is read in
/// chunks of [`CAPACITY`](PrimeField::CAPACITY)`/8` bytes (8 below 64 bits of
/// capacity), each chunk goes through [`from_repr`](PrimeField::from_repr)
/// (or `From<u64>`) and the chunks are combined by Horner's rule with one
/// multiplication and one addition each, so the values of the bytes reach
/// no memory address in this function, and no branch but the check below,
/// whose outcome is the same for every input of a sound field. What the
/// field's own `from_repr`, multiplication and addition do with them is the
/// field's business: for a derived field, `scripts/ct-check` measures this
/// function as `from_bytes_mod_order` and finds the branches of those
/// operations (their final conditional subtraction; see `SECURITY.md`) and
/// that check's.
///
/// # Panics
///
/// If the field's `from_repr` refuses a chunk, or the chunks' weight: each
/// is below 2^`CAPACITY` and so below m, which a sound field accepts, so a
/// refusal is a broken field, never a property of the input. The refusals
/// are gathered as a [`Choice`] and looked at once, after every chunk is
/// converted and combined, and the function then panics in every build
/// rather than give a wrong element.
///
/// For 64 bytes into a 4-limb field this costs 3 chunk conversions, 2
/// multiplications, the conversion of the chunk weight and one `to_repr` of
/// [`ONE`](crate::Field::ONE) to learn the field's byte order;
/// `BENCHMARKS.md` has its time.
///
/// ```
/// mod f13 {
///     /// The integers modulo 13.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "13"]
///     #[PrimeFieldGenerator = "2"]
///     #[PrimeFieldReprEndianness = "little"]
///     pub struct F13([u64; 1]);
/// }
/// use f13::F13;
/// use zelvor::helpers::{from_bytes_mod_order, Endianness};
/// use zelvor::Field;
///
/// # fn main() {
/// // 0x0102 = 258 = 19·13 + 11.
/// let x: F13 = from_bytes_mod_order(&[1, 2], Endianness::Big);
/// assert_eq!(x, F13::from(11));
/// let y: F13 = from_bytes_mod_order(&[2, 1], Endianness::Little);
/// assert_eq!(x, y);
/// assert_eq!(from_bytes_mod_order::<F13>(&[], Endianness::Big), F13::ZERO);
/// # }
/// ```
///
/// Hashing a message to a field element with RFC 9380's `hash_to_field`
/// (`expand_message_xmd` with SHA-256), then storing it with serde (features
/// `derive` and `serde`; `sha2`, `serde` and `serde_json` in the caller's
/// dependencies):
///
/// ```
/// # #[cfg(all(feature = "derive", feature = "serde"))] mod example {
/// use sha2::{Digest, Sha256};
/// use zelvor::helpers::{from_bytes_mod_order, Endianness};
///
/// /// RFC 9380's expand_message_xmd with SHA-256 (a 64-byte block), filling `out`.
/// fn expand_message_xmd(msg: &[u8], dst: &[u8], out: &mut [u8]) {
///     assert!(out.len() <= 255 * 32 && dst.len() <= 255);
///     let dst_prime = [dst, &[dst.len() as u8]].concat();
///     let b0 = Sha256::new().chain_update([0u8; 64]).chain_update(msg)
///         .chain_update((out.len() as u16).to_be_bytes()).chain_update([0u8])
///         .chain_update(&dst_prime).finalize();
///     let mut b = Sha256::new().chain_update(b0).chain_update([1u8])
///         .chain_update(&dst_prime).finalize();
///     for (i, chunk) in out.chunks_mut(32).enumerate() {
///         chunk.copy_from_slice(&b[..chunk.len()]);
///         let xor: Vec<u8> = b0.iter().zip(&b).map(|(x, y)| x ^ y).collect();
///         b = Sha256::new().chain_update(xor).chain_update([i as u8 + 2])
///             .chain_update(&dst_prime).finalize();
///     }
/// }
///
/// mod p256 {
///     /// The field of the P-256 curve's coordinates.
///     #[derive(zelvor::PrimeField)]
///     #[PrimeFieldModulus = "115792089210356248762697446949407573530086143415290314195533631308867097853951"]
///     #[PrimeFieldGenerator = "6"]
///     #[PrimeFieldReprEndianness = "big"]
///     pub struct Fp([u64; 5]);
/// }
/// use p256::Fp;
///
/// #[derive(serde::Serialize, serde::Deserialize)]
/// struct Stored {
///     #[serde(with = "zelvor::serde::canonical")]
///     u: Fp,
/// }
///
/// pub fn main() {
///     // hash_to_field(msg, 2): two elements of L = ceil((256 + 128) / 8) = 48 bytes each,
///     // read big-endian and reduced modulo p.
///     let dst = b"QUUX-V01-CS02-with-P256_XMD:SHA-256_SSWU_RO_";
///     let mut uniform = [0u8; 96];
///     expand_message_xmd(b"abc", dst, &mut uniform);
///     let u0: Fp = from_bytes_mod_order(&uniform[..48], Endianness::Big);
///
///     // The RFC's u0 for "abc", in the field's 40 big-endian bytes as serde writes them.
///     let json = serde_json::to_string(&Stored { u: u0 }).unwrap();
///     assert_eq!(json, concat!(r#"{"u":"0000000000000000"#,
///         r#"afe47f2ea2b10465cc26ac403194dfb68b7f5ee865cda61e9f3e07a537220af1"}"#));
///     let back: Stored = serde_json::from_str(&json).unwrap();
///     assert_eq!(back.u, u0);
/// }
/// # }
/// # fn main() {
/// #     #[cfg(all(feature = "derive", feature = "serde"))]
/// #     example::main();
/// # }
/// ```
pub fn from_bytes_mod_order<F: PrimeField>(bytes: &[u8], order: Endianness) -> F {
    let repr_order = Endianness::of_repr::<F>();
    let repr_len = F::Repr::default().as_ref().len();
    // Chunks of `width` bytes hold integers below 2^CAPACITY < m, and so does the weight
    // 256^width of one chunk. Fields of under 64 bits take 8-byte chunks through From<u64>,
    // which reduces any word.
    let words = F::CAPACITY < 64;
    let width = if words { 8 } else { (F::CAPACITY / 8) as usize };
    // Whether from_repr accepted every chunk: 1 for every input of a sound field.
    let mut accepted = Choice::from(1u8);
    let mut chunk_value = |chunk: &[u8]| -> F {
        if words {
            let mut word = 0u64;
            for k in 0..chunk.len() {
                word |= u64::from(chunk[order.index(chunk.len(), k)]) << (8 * k);
            }
            F::from(word)
        } else {
            // The chunk's bytes at the low end of the representation, turned round if the
            // two orders differ.
            let mut repr = F::Repr::default();
            let out = match repr_order {
                Endianness::Little => &mut repr.as_mut()[..chunk.len()],
                Endianness::Big => &mut repr.as_mut()[repr_len - chunk.len()..],
            };
            out.copy_from_slice(chunk);
            if order != repr_order {
                out.reverse();
            }
            let value = F::from_repr(repr);
            accepted &= value.is_some();
            value.unwrap_or(F::ZERO)
        }
    };
    let weight = if words {
        F::from(u64::MAX) + F::ONE
    } else {
        let mut repr = F::Repr::default();
        repr.as_mut()[repr_order.index(repr_len, width)] = 1;
        // Public: a refusal here depends on no input.
        Option::from(F::from_repr(repr)).expect(REFUSED)
    };

    // Chunk k holds the digits of weight 256^(width·k) up to 256^(width·(k+1)) − 1; the most
    // significant one may be short.
    let len = bytes.len();
    let chunk = |k: usize| {
        let (lo, hi) = (k * width, ((k + 1) * width).min(len));
        match order {
            Endianness::Little => &bytes[lo..hi],
            Endianness::Big => &bytes[len - hi..len - lo],
        }
    };
    let chunks = len.div_ceil(width);
    if chunks == 0 {
        return F::ZERO;
    }
    let mut acc = chunk_value(chunk(chunks - 1));
    for k in (0..chunks - 1).rev() {
        acc = acc * weight + chunk_value(chunk(k));
    }
    // After all the work on the input, and taken the same way for every input of a sound field.
    assert!(bool::from(accepted), "{REFUSED}");
    acc
}

/// The panic of [`from_bytes_mod_order`] for a field that refuses a value below 2^`CAPACITY`.
const REFUSED: &str = "from_bytes_mod_order: the field's from_repr refused a value below \
                       2^CAPACITY, which is below its modulus: the field is broken";

/// [`from_bytes_mod_order`] for little-endian bytes.
pub fn from_le_bytes_mod_order<F: PrimeField>(bytes: &[u8]) -> F {
    from_bytes_mod_order(bytes, Endianness::Little)
}

/// [`from_bytes_mod_order`] for big-endian bytes.
pub fn from_be_bytes_mod_order<F: PrimeField>(bytes: &[u8]) -> F {
    from_bytes_mod_order(bytes, Endianness::Big)
}
