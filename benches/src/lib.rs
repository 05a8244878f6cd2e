//! The BLS12-381 scalar field (4 limbs) and base field (6 limbs) three times over: derived with
//! `#[derive(PrimeField)]`, from arkworks' `ark-bls12-381`, and as crypto-bigint's constant
//! Montgomery form. [`BenchField`] gives the benchmarks one surface over all six types, and
//! [`inputs`] builds every side's elements from the same canonical integers.

use crypto_bigint::modular::ConstMontyForm;
use crypto_bigint::{U256, U384};

/// The derived fields. The scalar field's bytes are little-endian and the base field's
/// big-endian, as in the example crate; the peers below produce and read the same bytes.
pub mod ours {
    // Each derive emits module-level constants, so each field has a module of its own.
    mod fr {
        #[derive(zelvor::PrimeField)]
        #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
        #[PrimeFieldGenerator = "7"]
        #[PrimeFieldReprEndianness = "little"]
        pub struct Fr([u64; 4]);
    }

    mod fq {
        #[derive(zelvor::PrimeField)]
        #[PrimeFieldModulus = "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787"]
        #[PrimeFieldGenerator = "2"]
        #[PrimeFieldReprEndianness = "big"]
        pub struct Fq([u64; 6]);
    }

    pub use fq::Fq;
    pub use fr::Fr;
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

    pub type Fr = crypto_bigint::modular::ConstMontyForm<FrModulus, { U256::LIMBS }>;
    pub type Fq = crypto_bigint::modular::ConstMontyForm<FqModulus, { U384::LIMBS }>;
}

/// The operations the benchmarks time, with the same meaning on every side. Each method is a
/// direct call of the library's own operation; `to_bytes`/`from_bytes` are the conversions to
/// and from canonical bytes (the field's byte order: little-endian for Fr, big-endian for Fq).
pub trait BenchField: Copy + PartialEq + core::fmt::Debug {
    /// Canonical bytes of an element.
    type Bytes: Copy + PartialEq + core::fmt::Debug + AsRef<[u8]> + AsMut<[u8]>;
    /// All zero bytes: the encoding of zero.
    const ZERO_BYTES: Self::Bytes;
    /// Whether `Bytes` is big-endian.
    const BIG_ENDIAN: bool;
    /// The modulus as little-endian bytes.
    fn modulus_le() -> Vec<u8>;

    fn add(&self, other: &Self) -> Self;
    fn sub(&self, other: &Self) -> Self;
    fn neg(&self) -> Self;
    fn double(&self) -> Self;
    fn mul(&self, other: &Self) -> Self;
    fn square(&self) -> Self;
    fn invert(&self) -> Option<Self>;
    fn sqrt(&self) -> Option<Self>;
    fn to_bytes(&self) -> Self::Bytes;
    fn from_bytes(bytes: &Self::Bytes) -> Option<Self>;
    fn equals(&self, other: &Self) -> bool;
}

macro_rules! zelvor_side {
    ($ty:ty, $bytes:literal, $big:literal) => {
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
                m.to_vec()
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
                zelvor::PrimeField::to_repr(self).0
            }
            #[inline(always)]
            fn from_bytes(bytes: &Self::Bytes) -> Option<Self> {
                type Repr = <$ty as zelvor::PrimeField>::Repr;
                let mut repr = Repr::default();
                repr.0 = *bytes;
                <$ty as zelvor::PrimeField>::from_repr(repr).into()
            }
            #[inline(always)]
            fn equals(&self, other: &Self) -> bool {
                self == other
            }
        }
    };
}

zelvor_side!(ours::Fr, 32, false);
zelvor_side!(ours::Fq, 48, true);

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
        }
    };
}

ark_side!(ark_bls12_381::Fr, 4, 32, false);
ark_side!(ark_bls12_381::Fq, 6, 48, true);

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
        }
    };
}

cbi_side!(cbi::Fr, cbi::FrModulus, U256, 4, 32, false);
cbi_side!(cbi::Fq, cbi::FqModulus, U384, 6, 48, true);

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

/// Out-of-line copies of the hot operations, so their machine code can be read on its own:
/// `scripts/bench` prints their assembly with `cargo rustc --emit asm` and counts instructions.
pub mod probe {
    use super::{cbi, ours, BenchField};

    macro_rules! probes {
        ($($name:ident: $ty:ty => $op:ident;)*) => {$(
            #[inline(never)]
            #[no_mangle]
            pub extern "C" fn $name(a: &$ty, b: &$ty, out: &mut $ty) {
                let _ = b;
                *out = probes!(@call $op, $ty, a, b);
            }
        )*};
        (@call add, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::add($a, $b) };
        (@call sub, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::sub($a, $b) };
        (@call neg, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::neg($a) };
        (@call double, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::double($a) };
        (@call mul, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::mul($a, $b) };
        (@call square, $ty:ty, $a:ident, $b:ident) => { <$ty as BenchField>::square($a) };
    }

    probes! {
        probe_ours_fr_add: ours::Fr => add;
        probe_ours_fr_sub: ours::Fr => sub;
        probe_ours_fr_neg: ours::Fr => neg;
        probe_ours_fr_double: ours::Fr => double;
        probe_ours_fr_mul: ours::Fr => mul;
        probe_ours_fr_square: ours::Fr => square;
        probe_ark_fr_add: ark_bls12_381::Fr => add;
        probe_ark_fr_sub: ark_bls12_381::Fr => sub;
        probe_ark_fr_neg: ark_bls12_381::Fr => neg;
        probe_ark_fr_double: ark_bls12_381::Fr => double;
        probe_ark_fr_mul: ark_bls12_381::Fr => mul;
        probe_ark_fr_square: ark_bls12_381::Fr => square;
        probe_cbi_fr_mul: cbi::Fr => mul;
        probe_ours_fq_add: ours::Fq => add;
        probe_ours_fq_sub: ours::Fq => sub;
        probe_ours_fq_neg: ours::Fq => neg;
        probe_ours_fq_double: ours::Fq => double;
        probe_ours_fq_mul: ours::Fq => mul;
        probe_ours_fq_square: ours::Fq => square;
        probe_ark_fq_add: ark_bls12_381::Fq => add;
        probe_ark_fq_sub: ark_bls12_381::Fq => sub;
        probe_ark_fq_neg: ark_bls12_381::Fq => neg;
        probe_ark_fq_double: ark_bls12_381::Fq => double;
        probe_ark_fq_mul: ark_bls12_381::Fq => mul;
        probe_ark_fq_square: ark_bls12_381::Fq => square;
    }
}
