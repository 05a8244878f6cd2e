//! The BLS12-381 scalar field (4 limbs) and base field (6 limbs), and secp256k1's base field,
//! several times over: derived with `#[derive(PrimeField)]` (with the default arithmetic and
//! with `#[PrimeFieldArithmetic = "constant-time"]`), from arkworks (`ark-bls12-381`, and
//! ark-ff's `MontConfig` for secp256k1), as crypto-bigint's constant Montgomery form, and
//! blst's `blst_fr` and `blst_fp`. [`BenchField`] gives the benchmarks one surface over all of
//! them, and [`inputs`](elements) builds every side's elements from the same canonical integers.

use crypto_bigint::modular::ConstMontyForm;
use crypto_bigint::{U256, U384};

/// Sums of products of this many terms are timed.
pub const TERMS: usize = 16;

/// A derived field in a module of its own (each derive emits module-level constants): the
/// module path, the struct, its modulus, generator and byte order, and the arithmetic when it
/// is not the default.
macro_rules! derived {
    ($module:ident::$name:ident([u64; $limbs:tt]), $modulus:tt, $generator:tt, $order:tt
     $(, $arithmetic:tt)?) => {
        mod $module {
            #[derive(zelvor::PrimeField)]
            #[PrimeFieldModulus = $modulus]
            #[PrimeFieldGenerator = $generator]
            #[PrimeFieldReprEndianness = $order]
            $(#[PrimeFieldArithmetic = $arithmetic])?
            pub struct $name([u64; $limbs]);
        }
        pub use $module::$name;
    };
}

/// The derived fields. The scalar field's bytes are little-endian and the base fields'
/// big-endian, as in the example crate; the peers below produce and read the same bytes.
/// secp256k1's p takes 5 limbs under the default arithmetic's limb rule (2^(64N) >= 2m).
pub mod ours {
    derived!(
        fr::Fr([u64; 4]),
        "52435875175126190479447740508185965837690552500527637822603658699938581184513",
        "7",
        "little"
    );
    derived!(fq::Fq([u64; 6]), "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787", "2", "big");
    derived!(
        secp::Secp256k1([u64; 5]),
        "115792089237316195423570985008687907853269984665640564039457584007908834671663",
        "3",
        "big"
    );
}

/// The same fields derived with the constant-time arithmetic, whose limb rule (2^(64N) > m)
/// puts secp256k1's p in 4 limbs.
pub mod ours_ct {
    derived!(
        fr::Fr([u64; 4]),
        "52435875175126190479447740508185965837690552500527637822603658699938581184513",
        "7",
        "little",
        "constant-time"
    );
    derived!(fq::Fq([u64; 6]), "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787", "2", "big", "constant-time");
    derived!(
        secp::Secp256k1([u64; 4]),
        "115792089237316195423570985008687907853269984665640564039457584007908834671663",
        "3",
        "big",
        "constant-time"
    );
}

/// secp256k1's base field from ark-ff's derive (there is no arkworks crate of it here).
#[allow(unexpected_cfgs)] // ark-ff's derive tests a feature `asm` of the crate it is used in.
pub mod ark_secp {
    use ark_ff::fields::{Fp256, MontBackend, MontConfig};

    #[derive(MontConfig)]
    #[modulus = "115792089237316195423570985008687907853269984665640564039457584007908834671663"]
    #[generator = "3"]
    pub struct Secp256k1Config;
    /// secp256k1's base field.
    pub type Secp256k1 = Fp256<MontBackend<Secp256k1Config, 4>>;
}

/// crypto-bigint's constant Montgomery form for the same moduli.
pub mod cbi {
    use crypto_bigint::{const_prime_monty_params, U256, U384};

    const_prime_monty_params!(
        FrModulus,
        U256,
        "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001",
        7
    );
    const_prime_monty_params!(
        FqModulus,
        U384,
        "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaaab",
        2
    );

    const_prime_monty_params!(
        SecpModulus,
        U256,
        "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f",
        3
    );

    pub type Fr = crypto_bigint::modular::ConstMontyForm<FrModulus, { U256::LIMBS }>;
    pub type Fq = crypto_bigint::modular::ConstMontyForm<FqModulus, { U384::LIMBS }>;
    pub type Secp256k1 = crypto_bigint::modular::ConstMontyForm<SecpModulus, { U256::LIMBS }>;
}

/// The operations the benchmarks time, with the same meaning on every side. Each method is a
/// direct call of the library's own operation; `to_bytes`/`from_bytes` are the conversions to
/// and from canonical bytes (the field's byte order: little-endian for Fr, big-endian for Fq and
/// secp256k1), `from_bytes` with the check that the integer is below the modulus.
pub trait BenchField: Copy + PartialEq + core::fmt::Debug {
    /// Canonical bytes of an element.
    type Bytes: Copy + PartialEq + core::fmt::Debug + AsRef<[u8]> + AsMut<[u8]>;
    /// All zero bytes: the encoding of zero.
    const ZERO_BYTES: Self::Bytes;
    /// Whether `Bytes` is big-endian.
    const BIG_ENDIAN: bool;
    /// The operations this side does not have (their methods panic); benchmarks leave it out of
    /// their groups.
    const MISSING: &'static [&'static str] = &[];
    /// The modulus as little-endian bytes.
    fn modulus_le() -> Vec<u8>;

    fn add(&self, other: &Self) -> Self;
    fn sub(&self, other: &Self) -> Self;
    fn neg(&self) -> Self;
    fn double(&self) -> Self;
    fn mul(&self, other: &Self) -> Self;
    fn square(&self) -> Self;
    fn invert(&self) -> Option<Self>;
    fn to_bytes(&self) -> Self::Bytes;
    fn from_bytes(bytes: &Self::Bytes) -> Option<Self>;
    fn equals(&self, other: &Self) -> bool;

    /// A square root, if there is one.
    fn sqrt(&self) -> Option<Self> {
        missing("sqrt")
    }

    /// `self` to the power `exp` (64-bit words, least significant first), the exponent being
    /// secret where the library distinguishes.
    fn pow(&self, exp: &[u64]) -> Self {
        let _ = exp;
        missing("pow")
    }

    /// The sum of `a[i] * b[i]`: the library's own where it has one, else the plain sum.
    fn sum_of_products(a: &[Self; TERMS], b: &[Self; TERMS]) -> Self {
        let mut sum = a[0].mul(&b[0]);
        for (x, y) in a[1..].iter().zip(&b[1..]) {
            sum = sum.add(&x.mul(y));
        }
        sum
    }

    /// Replaces every element by its inverse: the library's batch inversion where it has one,
    /// else the same products and one inversion written out (every element is nonzero here).
    /// `scratch` is as long as `elements`.
    fn batch_invert(elements: &mut [Self], scratch: &mut [Self]) {
        let mut acc = elements[0];
        scratch[0] = acc;
        for (e, s) in elements[1..].iter().zip(&mut scratch[1..]) {
            acc = acc.mul(e);
            *s = acc;
        }
        let mut inv = acc.invert().expect("nonzero elements");
        for i in (1..elements.len()).rev() {
            let e = elements[i];
            elements[i] = inv.mul(&scratch[i - 1]);
            inv = inv.mul(&e);
        }
        elements[0] = inv;
    }
}

#[cold]
fn missing(op: &str) -> ! {
    panic!("this side has no {op}; the benchmarks skip it")
}

/// A derived field's side. `$bytes` is the canonical length of the other sides; a 5-limb
/// secp256k1 has 40-byte representations, whose most significant 8 bytes are zero.
macro_rules! zelvor_side {
    ($ty:ty, $bytes:literal, $big:literal) => {
        zelvor_side!($ty, $bytes, $big, $bytes);
    };
    ($ty:ty, $bytes:literal, $big:literal, $repr:literal) => {
        impl BenchField for $ty {
            type Bytes = [u8; $bytes];
            const ZERO_BYTES: Self::Bytes = [0u8; $bytes];
            const BIG_ENDIAN: bool = $big;
            fn modulus_le() -> Vec<u8> {
                use zelvor::{Field, PrimeField};
                let mut m = (-<$ty>::ONE).to_repr().0;
                if $big {
                    m.reverse();
                }
                // m - 1 is even, so adding one touches only the lowest byte.
                m[0] += 1;
                m[..$bytes].to_vec()
            }
            #[inline(always)]
            fn add(&self, other: &Self) -> Self {
                *self + other
            }
            #[inline(always)]
            fn sub(&self, other: &Self) -> Self {
                *self - other
            }
            #[inline(always)]
            fn neg(&self) -> Self {
                -*self
            }
            #[inline(always)]
            fn double(&self) -> Self {
                zelvor::Field::double(self)
            }
            #[inline(always)]
            fn mul(&self, other: &Self) -> Self {
                *self * other
            }
            #[inline(always)]
            fn square(&self) -> Self {
                zelvor::Field::square(self)
            }
            #[inline(always)]
            fn invert(&self) -> Option<Self> {
                zelvor::Field::invert(self).into()
            }
            #[inline(always)]
            fn sqrt(&self) -> Option<Self> {
                zelvor::Field::sqrt(self).into()
            }
            #[inline(always)]
            fn to_bytes(&self) -> Self::Bytes {
                let repr = zelvor::PrimeField::to_repr(self).0;
                if $repr == $bytes {
                    repr[..$bytes].try_into().unwrap()
                } else if $big {
                    repr[$repr - $bytes..].try_into().unwrap()
                } else {
                    repr[..$bytes].try_into().unwrap()
                }
            }
            #[inline(always)]
            fn from_bytes(bytes: &Self::Bytes) -> Option<Self> {
                type Repr = <$ty as zelvor::PrimeField>::Repr;
                let mut repr = Repr::default();
                if $big {
                    repr.0[$repr - $bytes..].copy_from_slice(bytes);
                } else {
                    repr.0[..$bytes].copy_from_slice(bytes);
                }
                <$ty as zelvor::PrimeField>::from_repr(repr).into()
            }
            #[inline(always)]
            fn equals(&self, other: &Self) -> bool {
                self == other
            }
            #[inline(always)]
            fn pow(&self, exp: &[u64]) -> Self {
                zelvor::Field::pow(self, exp)
            }
            #[inline(always)]
            fn sum_of_products(a: &[Self; TERMS], b: &[Self; TERMS]) -> Self {
                zelvor::Field::sum_of_products(a, b)
            }
            #[inline(always)]
            fn batch_invert(elements: &mut [Self], scratch: &mut [Self]) {
                let _ = zelvor::helpers::batch_invert(elements, scratch);
            }
        }
    };
}

zelvor_side!(ours::Fr, 32, false);
zelvor_side!(ours::Fq, 48, true);
zelvor_side!(ours::Secp256k1, 32, true, 40);
zelvor_side!(ours_ct::Fr, 32, false);
zelvor_side!(ours_ct::Fq, 48, true);
zelvor_side!(ours_ct::Secp256k1, 32, true);

macro_rules! ark_side {
    ($ty:ty, $limbs:literal, $bytes:literal, $big:literal) => {
        impl BenchField for $ty {
            type Bytes = [u8; $bytes];
            const ZERO_BYTES: Self::Bytes = [0u8; $bytes];
            const BIG_ENDIAN: bool = $big;
            fn modulus_le() -> Vec<u8> {
                use ark_ff::{BigInteger, PrimeField};
                <$ty as PrimeField>::MODULUS.to_bytes_le()
            }
            #[inline(always)]
            fn add(&self, other: &Self) -> Self {
                *self + other
            }
            #[inline(always)]
            fn sub(&self, other: &Self) -> Self {
                *self - other
            }
            #[inline(always)]
            fn neg(&self) -> Self {
                -*self
            }
            #[inline(always)]
            fn double(&self) -> Self {
                ark_ff::AdditiveGroup::double(self)
            }
            #[inline(always)]
            fn mul(&self, other: &Self) -> Self {
                *self * other
            }
            #[inline(always)]
            fn square(&self) -> Self {
                ark_ff::Field::square(self)
            }
            #[inline(always)]
            fn invert(&self) -> Option<Self> {
                ark_ff::Field::inverse(self)
            }
            #[inline(always)]
            fn sqrt(&self) -> Option<Self> {
                ark_ff::Field::sqrt(self)
            }
            #[inline(always)]
            fn to_bytes(&self) -> Self::Bytes {
                // Out of Montgomery form, then the limbs as bytes in the field's order.
                let limbs = ark_ff::PrimeField::into_bigint(*self).0;
                let mut out = [0u8; $bytes];
                for (i, limb) in limbs.iter().enumerate() {
                    if $big {
                        let at = $bytes - 8 * (i + 1);
                        out[at..at + 8].copy_from_slice(&limb.to_be_bytes());
                    } else {
                        out[8 * i..8 * i + 8].copy_from_slice(&limb.to_le_bytes());
                    }
                }
                out
            }
            #[inline(always)]
            fn from_bytes(bytes: &Self::Bytes) -> Option<Self> {
                let mut limbs = [0u64; $limbs];
                for (i, limb) in limbs.iter_mut().enumerate() {
                    let mut word = [0u8; 8];
                    if $big {
                        let at = $bytes - 8 * (i + 1);
                        word.copy_from_slice(&bytes[at..at + 8]);
                        *limb = u64::from_be_bytes(word);
                    } else {
                        word.copy_from_slice(&bytes[8 * i..8 * i + 8]);
                        *limb = u64::from_le_bytes(word);
                    }
                }
                // Checks the value against the modulus and converts it to Montgomery form.
                <$ty as ark_ff::PrimeField>::from_bigint(ark_ff::BigInt(limbs))
            }
            #[inline(always)]
            fn equals(&self, other: &Self) -> bool {
                self == other
            }
            #[inline(always)]
            fn pow(&self, exp: &[u64]) -> Self {
                ark_ff::Field::pow(self, exp)
            }
            #[inline(always)]
            fn sum_of_products(a: &[Self; TERMS], b: &[Self; TERMS]) -> Self {
                ark_ff::Field::sum_of_products(a, b)
            }
            #[inline(always)]
            fn batch_invert(elements: &mut [Self], scratch: &mut [Self]) {
                let _ = scratch;
                ark_ff::batch_inversion(elements);
            }
        }
    };
}

ark_side!(ark_bls12_381::Fr, 4, 32, false);
ark_side!(ark_bls12_381::Fq, 6, 48, true);
ark_side!(ark_secp::Secp256k1, 4, 32, true);

macro_rules! cbi_side {
    ($ty:ty, $params:ty, $uint:ty, $limbs:literal, $bytes:literal, $big:literal) => {
        impl BenchField for $ty {
            type Bytes = [u8; $bytes];
            const ZERO_BYTES: Self::Bytes = [0u8; $bytes];
            const BIG_ENDIAN: bool = $big;
            fn modulus_le() -> Vec<u8> {
                use crypto_bigint::modular::ConstMontyParams;
                let m = <$params as ConstMontyParams<$limbs>>::PARAMS
                    .modulus()
                    .as_ref()
                    .to_le_bytes();
                m.as_ref().to_vec()
            }
            #[inline(always)]
            fn add(&self, other: &Self) -> Self {
                ConstMontyForm::add(self, other)
            }
            #[inline(always)]
            fn sub(&self, other: &Self) -> Self {
                ConstMontyForm::sub(self, other)
            }
            #[inline(always)]
            fn neg(&self) -> Self {
                ConstMontyForm::neg(self)
            }
            #[inline(always)]
            fn double(&self) -> Self {
                ConstMontyForm::double(self)
            }
            #[inline(always)]
            fn mul(&self, other: &Self) -> Self {
                ConstMontyForm::mul(self, other)
            }
            #[inline(always)]
            fn square(&self) -> Self {
                ConstMontyForm::square(self)
            }
            #[inline(always)]
            fn invert(&self) -> Option<Self> {
                ConstMontyForm::invert(self).into_option()
            }
            #[inline(always)]
            fn sqrt(&self) -> Option<Self> {
                ConstMontyForm::sqrt(self).into_option()
            }
            #[inline(always)]
            fn to_bytes(&self) -> Self::Bytes {
                let value = self.retrieve();
                let mut out = [0u8; $bytes];
                if $big {
                    out.copy_from_slice(value.to_be_bytes().as_ref());
                } else {
                    out.copy_from_slice(value.to_le_bytes().as_ref());
                }
                out
            }
            #[inline(always)]
            fn from_bytes(bytes: &Self::Bytes) -> Option<Self> {
                use crypto_bigint::modular::ConstMontyParams;
                let value = if $big {
                    <$uint>::from_be_slice(bytes)
                } else {
                    <$uint>::from_le_slice(bytes)
                };
                // The same check the other sides make: only canonical values are accepted.
                let canonical = value
                    < *<$params as ConstMontyParams<$limbs>>::PARAMS
                        .modulus()
                        .as_ref();
                canonical.then(|| <$ty>::new(&value))
            }
            #[inline(always)]
            fn equals(&self, other: &Self) -> bool {
                self == other
            }
            #[inline(always)]
            fn pow(&self, exp: &[u64]) -> Self {
                let exp =
                    <$uint>::from_words(exp.try_into().expect("an exponent of the field's size"));
                ConstMontyForm::pow(self, &exp)
            }
        }
    };
}

cbi_side!(cbi::Fr, cbi::FrModulus, U256, 4, 32, false);
cbi_side!(cbi::Fq, cbi::FqModulus, U384, 6, 48, true);
cbi_side!(cbi::Secp256k1, cbi::SecpModulus, U256, 4, 32, true);

/// blst's fields: each operation is one call of blst's C and assembly (`blst_fp_*` and
/// `blst_fr_*`, on `blst_fp` and `blst_fr` in Montgomery form). blst has no `pow`, no square root
/// in Fr, no sum of products and no batch inversion (the trait's written-out forms stand in for
/// the last two). Equality is the derived limb comparison of the Montgomery forms, which are
/// canonical.
pub mod blst_side {
    use super::BenchField;
    use blst::*;

    /// Limbs, least significant first, of `N` canonical bytes in the given order, and whether
    /// they are below `modulus` (a subtraction's borrow, without branches).
    fn limbs_below<const L: usize>(
        bytes: &[u8],
        big: bool,
        modulus: &[u64; L],
    ) -> ([u64; L], bool) {
        let mut limbs = [0u64; L];
        for (i, limb) in limbs.iter_mut().enumerate() {
            let mut word = [0u8; 8];
            if big {
                let at = bytes.len() - 8 * (i + 1);
                word.copy_from_slice(&bytes[at..at + 8]);
                *limb = u64::from_be_bytes(word);
            } else {
                word.copy_from_slice(&bytes[8 * i..8 * i + 8]);
                *limb = u64::from_le_bytes(word);
            }
        }
        let mut borrow = 0u64;
        for (x, m) in limbs.iter().zip(modulus) {
            let (d, b1) = x.overflowing_sub(*m);
            let (_, b2) = d.overflowing_sub(borrow);
            borrow = (b1 | b2) as u64;
        }
        (limbs, borrow == 1)
    }

    /// BLS12-381's r and p, least significant limb first.
    const R: [u64; 4] = [
        0xffff_ffff_0000_0001,
        0x53bd_a402_fffe_5bfe,
        0x3339_d808_09a1_d805,
        0x73ed_a753_299d_7d48,
    ];
    const P: [u64; 6] = [
        0xb9fe_ffff_ffff_aaab,
        0x1eab_fffe_b153_ffff,
        0x6730_d2a0_f6b0_f624,
        0x6477_4b84_f385_12bf,
        0x4b1b_a7b6_434b_acd7,
        0x1a01_11ea_397f_e69a,
    ];

    macro_rules! blst_common {
        ($ty:ty, $limbs:literal, $modulus:ident, $add:ident, $sub:ident, $cneg:ident,
         $lshift:ident, $mul:ident, $sqr:ident, $inverse:ident, $from_u64:ident) => {
            const ZERO_BYTES: Self::Bytes = [0u8; 8 * $limbs];
            fn modulus_le() -> Vec<u8> {
                $modulus.iter().flat_map(|l| l.to_le_bytes()).collect()
            }
            #[inline(always)]
            fn add(&self, other: &Self) -> Self {
                let mut out = <$ty>::default();
                unsafe { $add(&mut out, self, other) };
                out
            }
            #[inline(always)]
            fn sub(&self, other: &Self) -> Self {
                let mut out = <$ty>::default();
                unsafe { $sub(&mut out, self, other) };
                out
            }
            #[inline(always)]
            fn neg(&self) -> Self {
                let mut out = <$ty>::default();
                unsafe { $cneg(&mut out, self, true) };
                out
            }
            #[inline(always)]
            fn double(&self) -> Self {
                let mut out = <$ty>::default();
                unsafe { $lshift(&mut out, self, 1) };
                out
            }
            #[inline(always)]
            fn mul(&self, other: &Self) -> Self {
                let mut out = <$ty>::default();
                unsafe { $mul(&mut out, self, other) };
                out
            }
            #[inline(always)]
            fn square(&self) -> Self {
                let mut out = <$ty>::default();
                unsafe { $sqr(&mut out, self) };
                out
            }
            #[inline(always)]
            fn invert(&self) -> Option<Self> {
                // blst's constant-time inversion maps zero to zero.
                let mut out = <$ty>::default();
                unsafe { $inverse(&mut out, self) };
                (*self != <$ty>::default()).then_some(out)
            }
            #[inline(always)]
            fn equals(&self, other: &Self) -> bool {
                self == other
            }
        };
    }

    impl BenchField for blst_fr {
        type Bytes = [u8; 32];
        const BIG_ENDIAN: bool = false;
        const MISSING: &'static [&'static str] = &["sqrt", "pow"];
        blst_common!(
            blst_fr,
            4,
            R,
            blst_fr_add,
            blst_fr_sub,
            blst_fr_cneg,
            blst_fr_lshift,
            blst_fr_mul,
            blst_fr_sqr,
            blst_fr_inverse,
            blst_fr_from_uint64
        );
        #[inline(always)]
        fn to_bytes(&self) -> Self::Bytes {
            let mut scalar = blst_scalar::default();
            unsafe { blst_scalar_from_fr(&mut scalar, self) };
            scalar.b
        }
        #[inline(always)]
        fn from_bytes(bytes: &Self::Bytes) -> Option<Self> {
            let (limbs, below) = limbs_below(bytes, false, &R);
            let mut out = blst_fr::default();
            unsafe { blst_fr_from_uint64(&mut out, limbs.as_ptr()) };
            below.then_some(out)
        }
    }

    impl BenchField for blst_fp {
        type Bytes = [u8; 48];
        const BIG_ENDIAN: bool = true;
        const MISSING: &'static [&'static str] = &["pow"];
        blst_common!(
            blst_fp,
            6,
            P,
            blst_fp_add,
            blst_fp_sub,
            blst_fp_cneg,
            blst_fp_lshift,
            blst_fp_mul,
            blst_fp_sqr,
            blst_fp_inverse,
            blst_fp_from_uint64
        );
        #[inline(always)]
        fn to_bytes(&self) -> Self::Bytes {
            let mut out = [0u8; 48];
            unsafe { blst_bendian_from_fp(out.as_mut_ptr(), self) };
            out
        }
        #[inline(always)]
        fn from_bytes(bytes: &Self::Bytes) -> Option<Self> {
            let (limbs, below) = limbs_below(bytes, true, &P);
            let mut out = blst_fp::default();
            unsafe { blst_fp_from_uint64(&mut out, limbs.as_ptr()) };
            below.then_some(out)
        }
        #[inline(always)]
        fn sqrt(&self) -> Option<Self> {
            let mut out = blst_fp::default();
            unsafe { blst_fp_sqrt(&mut out, self) }.then_some(out)
        }
    }
}

/// A small deterministic generator, so every run and every side sees the same integers.
struct SplitMix64(u64);

impl SplitMix64 {
    fn next(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        z ^ (z >> 31)
    }
}

/// `count` canonical integers below the modulus `m_le` (little-endian bytes), uniformly
/// drawn by rejection from the modulus' bit length, as little-endian bytes of `m_le.len()`.
pub fn canonical_integers(m_le: &[u8], count: usize, seed: u64) -> Vec<Vec<u8>> {
    let mut rng = SplitMix64(seed);
    let top = m_le
        .iter()
        .rposition(|&b| b != 0)
        .expect("a non-zero modulus");
    let mask = u8::MAX >> m_le[top].leading_zeros();
    let below = |x: &[u8]| x.iter().rev().cmp(m_le.iter().rev()) == core::cmp::Ordering::Less;
    let mut out = Vec::with_capacity(count);
    while out.len() < count {
        let mut x: Vec<u8> = (0..m_le.len()).map(|_| rng.next() as u8).collect();
        x[top] &= mask;
        x[top + 1..].iter_mut().for_each(|b| *b = 0);
        if below(&x) {
            out.push(x);
        }
    }
    out
}

/// The elements of `F` for canonical little-endian integers.
pub fn elements<F: BenchField>(integers: &[Vec<u8>]) -> Vec<F> {
    integers
        .iter()
        .map(|x| {
            let mut bytes = F::ZERO_BYTES;
            bytes.as_mut().copy_from_slice(x);
            if F::BIG_ENDIAN {
                bytes.as_mut().reverse();
            }
            F::from_bytes(&bytes).expect("a canonical integer")
        })
        .collect()
}

/// Out-of-line copies of the operations, so their machine code can be read on its own:
/// `scripts/bench` prints the assembly of the `probe_*` functions with `cargo rustc --emit asm`
/// and counts instructions, and counts what every function here executes per call under
/// callgrind (`src/bin/count.rs`, through [`probe::call_all`]). The `run_*` functions are only
/// counted that way: blst's operations are calls into its library, whose code the assembly of
/// this crate does not hold, and the inversions and square roots are long.
pub mod probe {
    #[allow(unused_imports)]
    use super::{blst_side, cbi, ours, ours_ct, BenchField};

    macro_rules! probes {
        ($($name:ident: $ty:ty => $op:ident;)*) => {
            $(
                #[inline(never)]
                #[no_mangle]
                pub extern "C" fn $name(a: &$ty, b: &$ty, out: &mut $ty) {
                    let _ = b;
                    *out = probes!(@call $op, $ty, a, b);
                }
            )*

            /// Calls every function of this module on random inputs (`cheap` times each for the
            /// cheap operations, `heavy` for `invert` and `sqrt`), and returns each one's name
            /// with its number of calls.
            pub fn call_all(cheap: usize, heavy: usize) -> Vec<(&'static str, usize)> {
                vec![$((
                    stringify!($name),
                    run::<$ty>(probes!(@count $op, cheap, heavy), $name),
                )),*]
            }
        };
        (@call add, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::add($a, $b) };
        (@call sub, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::sub($a, $b) };
        (@call neg, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::neg($a) };
        (@call double, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::double($a) };
        (@call mul, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::mul($a, $b) };
        (@call square, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::square($a) };
        (@call invert, $ty:ty, $a:ident, $b:ident) => {
            <$ty as BenchField>::invert($a).unwrap_or(*$a)
        };
        (@call sqrt, $ty:ty, $a:ident, $b:ident) => {
            <$ty as BenchField>::sqrt($a).unwrap_or(*$a)
        };
        (@count invert, $cheap:ident, $heavy:ident) => { $heavy };
        (@count sqrt, $cheap:ident, $heavy:ident) => { $heavy };
        (@count $op:ident, $cheap:ident, $heavy:ident) => { $cheap };
    }

    /// Calls `f` on `n` pairs of random elements.
    fn run<F: BenchField>(n: usize, f: extern "C" fn(&F, &F, &mut F)) -> usize {
        let m = F::modulus_le();
        let a = super::elements::<F>(&super::canonical_integers(&m, n, 0x5eed_0011));
        let b = super::elements::<F>(&super::canonical_integers(&m, n, 0x5eed_0012));
        let mut out = a[0];
        for (x, y) in a.iter().zip(&b) {
            f(x, y, &mut out);
            core::hint::black_box(&mut out);
        }
        n
    }

    // One line per field and side: `probes_of!(prefix, Type, op...)` names the functions
    // `PREFIX_OP`.
    macro_rules! probes_of {
        ($($field:ty => $($name:ident: $op:ident),*;)*) => {
            probes! { $($($name: $field => $op;)*)* }
        };
    }

    probes_of! {
        ours::Fr => probe_ours_fr_add: add, probe_ours_fr_sub: sub, probe_ours_fr_neg: neg,
            probe_ours_fr_double: double, probe_ours_fr_mul: mul, probe_ours_fr_square: square,
            run_ours_fr_invert: invert, run_ours_fr_sqrt: sqrt;
        ark_bls12_381::Fr => probe_ark_fr_add: add, probe_ark_fr_sub: sub, probe_ark_fr_neg: neg,
            probe_ark_fr_double: double, probe_ark_fr_mul: mul, probe_ark_fr_square: square,
            run_ark_fr_invert: invert, run_ark_fr_sqrt: sqrt;
        ours_ct::Fr => probe_ct_fr_add: add, probe_ct_fr_sub: sub, probe_ct_fr_neg: neg,
            probe_ct_fr_double: double, probe_ct_fr_mul: mul, probe_ct_fr_square: square,
            run_ct_fr_invert: invert, run_ct_fr_sqrt: sqrt;
        cbi::Fr => probe_cbi_fr_mul: mul, run_cbi_fr_invert: invert;
        blst::blst_fr => run_blst_fr_add: add, run_blst_fr_sub: sub, run_blst_fr_neg: neg,
            run_blst_fr_double: double, run_blst_fr_mul: mul, run_blst_fr_square: square,
            run_blst_fr_invert: invert;
        ours::Fq => probe_ours_fq_add: add, probe_ours_fq_sub: sub, probe_ours_fq_neg: neg,
            probe_ours_fq_double: double, probe_ours_fq_mul: mul, probe_ours_fq_square: square,
            run_ours_fq_invert: invert, run_ours_fq_sqrt: sqrt;
        ark_bls12_381::Fq => probe_ark_fq_add: add, probe_ark_fq_sub: sub, probe_ark_fq_neg: neg,
            probe_ark_fq_double: double, probe_ark_fq_mul: mul, probe_ark_fq_square: square,
            run_ark_fq_invert: invert, run_ark_fq_sqrt: sqrt;
        ours_ct::Fq => probe_ct_fq_add: add, probe_ct_fq_sub: sub, probe_ct_fq_neg: neg,
            probe_ct_fq_double: double, probe_ct_fq_mul: mul, probe_ct_fq_square: square,
            run_ct_fq_invert: invert, run_ct_fq_sqrt: sqrt;
        cbi::Fq => run_cbi_fq_mul: mul, run_cbi_fq_invert: invert;
        blst::blst_fp => run_blst_fq_add: add, run_blst_fq_sub: sub, run_blst_fq_neg: neg,
            run_blst_fq_double: double, run_blst_fq_mul: mul, run_blst_fq_square: square,
            run_blst_fq_invert: invert, run_blst_fq_sqrt: sqrt;
    }
}
