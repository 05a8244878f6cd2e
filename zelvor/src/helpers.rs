//! Generic algorithms over the field traits.

use subtle::{Choice, ConditionallySelectable, CtOption};

use crate::{Field, PrimeField};

mod power;
mod roots;

pub use power::{pow_fixed_window, pow_sliding_window_vartime};
pub use roots::{
    sqrt_3_mod_4, sqrt_atkin, sqrt_ratio_3_mod_4, sqrt_ratio_5_mod_8, sqrt_ratio_tables,
    sqrt_tables, SqrtTables, MAX_SQRT_DIGITS,
};

/// Square root of a ratio for any prime field, with the same operation count
/// for every input.
///
/// Follows the contract of [`Field::sqrt_ratio`], with
/// [`ROOT_OF_UNITY`](PrimeField::ROOT_OF_UNITY) as the fixed non-square:
///
/// | input | result |
/// |---|---|
/// | `num / div` a square, `div` not zero | `(true, sqrt(num / div))` |
/// | `num` zero | `(true, 0)` |
/// | `div` zero, `num` not zero | `(false, 0)` |
/// | otherwise | `(false, sqrt(ROOT_OF_UNITY * num / div))` |
///
/// It inverts `div` once and takes two square roots, whatever the inputs, and
/// chooses between them with a branch-free selection; it branches wherever the
/// field's `invert`, `sqrt` and `is_zero` do, which in a derived field is in
/// every reduction (see [`Field`]).
/// `ROOT_OF_UNITY` is a non-square whenever its order is exactly 2^S with
/// S ≥ 1, which holds when the multiplicative generator is a non-residue;
/// fields of characteristic 2, where every element is a square, never reach
/// the last row.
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
/// use zelvor::helpers::sqrt_ratio_generic;
/// use zelvor::{Field, PrimeField};
///
/// # fn main() {
/// let [zero, one, two, three, four] = [0, 1, 2, 3, 4].map(F13::from);
///
/// // 3 / 4 is a square modulo 13 (3 = 4², so 3/4 = (4/2)² = 2²)...
/// let (is_square, root) = sqrt_ratio_generic(&three, &four);
/// assert!(bool::from(is_square) && root.square() * four == three);
///
/// // ...2 / 1 is not: the root is that of ROOT_OF_UNITY · 2.
/// let (is_square, root) = sqrt_ratio_generic(&two, &one);
/// assert!(!bool::from(is_square));
/// assert_eq!(root.square(), F13::ROOT_OF_UNITY * two);
///
/// // Zero over anything is (true, 0); nonzero over zero is (false, 0).
/// assert_eq!(sqrt_ratio_generic(&zero, &zero).1, zero);
/// assert!(bool::from(sqrt_ratio_generic(&zero, &zero).0));
/// assert!(!bool::from(sqrt_ratio_generic(&one, &zero).0));
/// # }
/// ```
pub fn sqrt_ratio_generic<F: PrimeField>(num: &F, div: &F) -> (Choice, F) {
    // A zero divisor turns the ratio into 0, which the flag then rejects.
    let div_inv = div.invert().unwrap_or(F::ZERO);
    let ratio = *num * div_inv;
    let sqrt_ratio = ratio.sqrt();
    let sqrt_twisted = (ratio * F::ROOT_OF_UNITY).sqrt();

    let num_is_zero = num.is_zero();
    let div_is_zero = div.is_zero();
    let is_square = sqrt_ratio.is_some();
    // Exactly one of the ratio and its twist is a square unless the ratio is
    // zero; anything else means the field's constants are wrong.
    debug_assert!(bool::from(
        num_is_zero | div_is_zero | (is_square ^ sqrt_twisted.is_some())
    ));

    let root = CtOption::conditional_select(&sqrt_twisted, &sqrt_ratio, is_square);
    (
        is_square & (num_is_zero | !div_is_zero),
        root.unwrap_or(F::ZERO),
    )
}

/// The Legendre symbol of `x`: 1 when `x` is a nonzero square, −1 when it is not a square,
/// 0 when it is zero.
///
/// It is Euler's criterion, x^((m − 1)/2), taken bit by bit over m − 1 with a branch-free
/// selection per bit; the exponent is public, but the squarings and multiplications are the
/// field's, which in a derived field branch on their operands (see [`Field`]), so this is not
/// constant time there. A field whose modulus is not prime gives a meaningless answer.
///
/// ```
/// # include!("../tests/toy_field/mod.rs");
/// # toy_field!(F13, 13, 2, "0xd");
/// use zelvor::helpers::{is_square, legendre};
/// use zelvor::Field;
///
/// # fn main() {
/// // The squares modulo 13 are 1, 3, 4, 9, 10 and 12.
/// assert_eq!(legendre(&F13::from(10)), 1);
/// assert_eq!(legendre(&F13::from(5)), -1);
/// assert_eq!(legendre(&F13::ZERO), 0);
/// assert!(bool::from(is_square(&F13::from(12))));
/// assert!(bool::from(is_square(&F13::ZERO)));
/// assert!(!bool::from(is_square(&F13::from(2))));
/// # }
/// ```
pub fn legendre<F: PrimeField>(x: &F) -> i8 {
    let power = euler_criterion(x);
    let one = power.ct_eq(&F::ONE).unwrap_u8() as i8;
    let minus_one = power.ct_eq(&-F::ONE).unwrap_u8() as i8;
    one - minus_one
}

/// Whether `x` is a square (zero included), as a [`Choice`]: [`legendre`] is not −1.
///
/// Not constant time in a derived field, for the reasons [`legendre`] gives.
pub fn is_square<F: PrimeField>(x: &F) -> Choice {
    euler_criterion(x).ct_eq(&F::ONE) | x.is_zero()
}

/// x^((m − 1)/2): the bits of m − 1 from the top, all but the lowest.
fn euler_criterion<F: PrimeField>(x: &F) -> F {
    let mut power = F::ONE;
    for bit in le_bits(&-F::ONE).skip(1).rev() {
        power = power.square();
        let product = power * x;
        power.conditional_assign(&product, Choice::from(u8::from(bit)));
    }
    power
}

/// Inverts every nonzero element of `elements` in place, with one field
/// inversion in all (Montgomery's trick).
///
/// Zero elements are skipped and stay zero; the others are replaced by their
/// inverses. Returns true exactly when no element was zero. `scratch` holds
/// the running products; it must be at least as long as `elements`, and its
/// contents on entry and exit are of no meaning.
///
/// The operation count depends on the number of elements only: zeros are
/// skipped with a branch-free selection, not a branch. It branches wherever
/// the field's multiplication, `invert` and `is_zero` do, which in a derived
/// field is in every reduction (see [`Field`]).
///
/// # Panics
///
/// When `scratch` is shorter than `elements`.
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
/// use zelvor::helpers::batch_invert;
/// use zelvor::Field;
///
/// # fn main() {
/// let mut xs = [2, 0, 5].map(F13::from);
/// let mut scratch = [F13::ZERO; 3];
/// let all_invertible = batch_invert(&mut xs, &mut scratch);
/// assert!(!bool::from(all_invertible));
/// // 2 · 7 = 14 and 5 · 8 = 40 are 1 modulo 13; the zero stays.
/// assert_eq!(xs, [7, 0, 8].map(F13::from));
/// # }
/// ```
pub fn batch_invert<F: Field>(elements: &mut [F], scratch: &mut [F]) -> Choice {
    assert!(
        scratch.len() >= elements.len(),
        "batch_invert: scratch is shorter than elements"
    );
    let scratch = &mut scratch[..elements.len()];

    // scratch[i] = product of the nonzero elements before i.
    let mut acc = F::ONE;
    let mut all_nonzero = Choice::from(1);
    for (e, s) in elements.iter().zip(scratch.iter_mut()) {
        *s = acc;
        let is_zero = e.is_zero();
        all_nonzero &= !is_zero;
        acc = F::conditional_select(&(acc * e), &acc, is_zero);
    }

    // A product of nonzero elements is never zero, so the inverse exists.
    let mut inv = acc.invert().unwrap_or(F::ZERO);
    for (e, s) in elements.iter_mut().zip(scratch.iter()).rev() {
        // inv is the inverse of the product of the nonzero elements up to e.
        let is_zero = e.is_zero();
        let inv_before = inv * *e;
        let e_inv = inv * s;
        *e = F::conditional_select(&e_inv, e, is_zero);
        inv = F::conditional_select(&inv_before, &inv, is_zero);
    }
    all_nonzero
}

/// [`batch_invert`] for an array, with the scratch space on the stack.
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
/// use zelvor::helpers::batch_invert_array;
/// use zelvor::Field;
///
/// # fn main() {
/// let mut xs = [1, 3, 4, 12].map(F13::from);
/// assert!(bool::from(batch_invert_array(&mut xs)));
/// assert_eq!(xs, [1, 9, 10, 12].map(F13::from));
/// # }
/// ```
pub fn batch_invert_array<F: Field, const N: usize>(elements: &mut [F; N]) -> Choice {
    let mut scratch = [F::ZERO; N];
    batch_invert(elements, &mut scratch)
}

/// The order of bytes in a byte string that holds an integer.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum Endianness {
    /// Most significant byte first.
    Big,
    /// Least significant byte first.
    Little,
}

impl Endianness {
    /// The byte order of `F`'s canonical representation ([`PrimeField::to_repr`]), read off
    /// where the 1 of [`ONE`](crate::Field::ONE)'s representation sits (`Big` when it is not
    /// a lone 1 at either end, so that the representation is not the integer's bytes).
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
    /// use zelvor::helpers::Endianness;
    ///
    /// # fn main() {
    /// // F13 stores its elements least significant byte first.
    /// assert_eq!(Endianness::of_repr::<F13>(), Endianness::Little);
    /// # }
    /// ```
    pub fn of_repr<F: PrimeField>() -> Self {
        // Every derived field's representation is the integer's bytes in one of the orders.
        repr_order::<F>().unwrap_or(Endianness::Big)
    }

    /// The index in an `len`-byte string of this order that holds the byte of weight 256^`k`.
    fn index(self, len: usize, k: usize) -> usize {
        match self {
            Endianness::Little => k,
            Endianness::Big => len - 1 - k,
        }
    }
}

/// The byte order of `F`'s representation, read off where the 1 of [`ONE`](crate::Field::ONE)
/// sits: none when its representation is not a lone 1 at either end.
pub(crate) fn repr_order<F: PrimeField>() -> Option<Endianness> {
    let one = F::ONE.to_repr();
    let bytes = one.as_ref();
    let only_one_at = |at: usize| {
        bytes
            .iter()
            .enumerate()
            .all(|(i, b)| *b == u8::from(i == at))
    };
    if bytes.is_empty() {
        None
    } else if only_one_at(0) {
        Some(Endianness::Little)
    } else if only_one_at(bytes.len() - 1) {
        Some(Endianness::Big)
    } else {
        None
    }
}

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

/// The bits of an element's canonical value, least significant first:
/// [`NUM_BITS`](PrimeField::NUM_BITS) of them, whatever the byte order of the
/// field's representation.
///
/// The iterator holds the representation and reads one bit a step; it runs
/// both ways, so `.rev()` gives the bits most significant first, as a
/// left-to-right double-and-add wants them. Which byte and bit a step reads
/// depends on its position only; the bits themselves come out as `bool`s
/// (`Choice::from(bit as u8)` feeds them to constant-time selection).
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
/// use zelvor::helpers::le_bits;
/// use zelvor::{Field, PrimeField};
///
/// # fn main() {
/// // 11 = 0b1011 in 4 bits (13 has 4 bits).
/// let bits: Vec<bool> = le_bits(&F13::from(11)).collect();
/// assert_eq!(bits, [true, true, false, true]);
///
/// // Double-and-add from the top bit: 3 · 11 = 33 = 7 (mod 13).
/// let scalar = F13::from(11);
/// let point = F13::from(3);
/// let product = le_bits(&scalar)
///     .rev()
///     .fold(F13::ZERO, |acc, bit| if bit { acc.double() + point } else { acc.double() });
/// assert_eq!(product, F13::from(7));
/// # }
/// ```
pub fn le_bits<F: PrimeField>(x: &F) -> LeBits<F::Repr> {
    LeBits {
        repr: x.to_repr(),
        order: Endianness::of_repr::<F>(),
        front: 0,
        back: F::NUM_BITS,
    }
}

/// The iterator of [`le_bits`].
#[derive(Clone, Debug)]
pub struct LeBits<R> {
    repr: R,
    order: Endianness,
    /// The next bit from the front, and one past the next from the back.
    front: u32,
    back: u32,
}

impl<R: AsRef<[u8]>> LeBits<R> {
    fn bit(&self, i: u32) -> bool {
        let bytes = self.repr.as_ref();
        let byte = bytes[self.order.index(bytes.len(), (i / 8) as usize)];
        (byte >> (i % 8)) & 1 == 1
    }
}

impl<R: AsRef<[u8]>> Iterator for LeBits<R> {
    type Item = bool;

    fn next(&mut self) -> Option<bool> {
        (self.front < self.back).then(|| {
            self.front += 1;
            self.bit(self.front - 1)
        })
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        let n = (self.back - self.front) as usize;
        (n, Some(n))
    }
}

impl<R: AsRef<[u8]>> DoubleEndedIterator for LeBits<R> {
    fn next_back(&mut self) -> Option<bool> {
        (self.front < self.back).then(|| {
            self.back -= 1;
            self.bit(self.back)
        })
    }
}

impl<R: AsRef<[u8]>> ExactSizeIterator for LeBits<R> {}

impl<R: AsRef<[u8]>> core::iter::FusedIterator for LeBits<R> {}
