//! The reduction of byte strings modulo m and the bits of elements (`zelvor::helpers`), on
//! derived fields of every size from one limb to the largest the derive accepts, against
//! `num_bigint::BigUint`; and RFC 9380's `hash_to_field` through the reduction, on its
//! published values for P-256 and curve25519.

use std::collections::HashMap;

use num_bigint::BigUint;
use num_traits::{One, Zero};
use sha2::digest::{Digest, FixedOutputReset};
use sha2::{Sha256, Sha512};
use zelvor::helpers::{
    from_be_bytes_mod_order, from_bytes_mod_order, from_le_bytes_mod_order, le_bits, Endianness,
};
use zelvor_tests::rng::SplitMix64;
use zelvor_tests::Described;

/// The P-256 coordinate field in both byte orders: 256 bits need five limbs.
mod p256 {
    pub mod be {
        #[derive(::zelvor::PrimeField)]
        #[PrimeFieldModulus = "115792089210356248762697446949407573530086143415290314195533631308867097853951"]
        #[PrimeFieldGenerator = "6"]
        #[PrimeFieldReprEndianness = "big"]
        pub struct P256([u64; 5]);
    }
    pub mod le {
        #[derive(::zelvor::PrimeField)]
        #[PrimeFieldModulus = "115792089210356248762697446949407573530086143415290314195533631308867097853951"]
        #[PrimeFieldGenerator = "6"]
        #[PrimeFieldReprEndianness = "little"]
        pub struct P256Le([u64; 5]);
    }
}

fn modulus<F: Described>() -> BigUint {
    F::MODULUS_DEC.parse().unwrap()
}

/// The canonical value of `x`, read in the field's byte order.
fn value<F: Described>(x: &F) -> BigUint {
    let repr = x.to_repr();
    if F::BIG_ENDIAN {
        BigUint::from_bytes_be(repr.as_ref())
    } else {
        BigUint::from_bytes_le(repr.as_ref())
    }
}

/// `v` as exactly `len` bytes in `order` (`v` must fit).
fn to_bytes(v: &BigUint, len: usize, order: Endianness) -> Vec<u8> {
    let mut bytes = v.to_bytes_le();
    assert!(bytes.len() <= len || v.is_zero());
    bytes.resize(len, 0);
    if order == Endianness::Big {
        bytes.reverse();
    }
    bytes
}

fn from_bytes(bytes: &[u8], order: Endianness) -> BigUint {
    match order {
        Endianness::Big => BigUint::from_bytes_be(bytes),
        Endianness::Little => BigUint::from_bytes_le(bytes),
    }
}

/// Byte strings of lengths from none to many times the representation's, and of values from
/// zero through multiples of m and their neighbours to all ones and random bytes.
fn inputs<F: Described>(order: Endianness, random: usize) -> Vec<Vec<u8>> {
    let m = modulus::<F>();
    let repr_len = 8 * F::LIMBS;
    let mut rng = SplitMix64::new(0x000b_17e5 ^ F::LIMBS as u64);
    // The reduction's chunk width, and lengths at and around its multiples.
    let width = if F::CAPACITY < 64 {
        8
    } else {
        F::CAPACITY as usize / 8
    };
    let lengths = [
        0,
        1,
        7,
        8,
        9,
        repr_len - 1,
        repr_len,
        repr_len + 1,
        repr_len + 16,
        2 * repr_len,
        5 * repr_len + 3,
        width,
        width + 1,
        2 * width - 1,
        2 * width,
        3 * width,
    ];
    let mut out = Vec::new();
    for len in lengths {
        out.push(vec![0; len]);
        out.push(vec![0xff; len]);
        for _ in 0..random {
            out.push((0..len).map(|_| rng.next_word() as u8).collect());
        }
        // k·m + d for small k and d, wherever it fits the length.
        for k in [1u32, 2, 255] {
            for d in [-1i32, 0, 1] {
                let v = &m * k;
                let v = if d < 0 { v - 1u32 } else { v + d as u32 };
                if v.bits() <= 8 * len as u64 {
                    out.push(to_bytes(&v, len, order));
                }
            }
        }
    }
    // The modulus itself, however short it is.
    out.push(to_bytes(&m, m.bits().div_ceil(8) as usize, order));
    out
}

fn check_reduction<F: Described>(random: usize) {
    let m = modulus::<F>();
    let name = F::NAME;
    let field_order = if F::BIG_ENDIAN {
        Endianness::Big
    } else {
        Endianness::Little
    };
    assert_eq!(
        Endianness::of_repr::<F>(),
        field_order,
        "{name}: byte order"
    );
    for order in [Endianness::Big, Endianness::Little] {
        for bytes in inputs::<F>(order, random) {
            let want = from_bytes(&bytes, order) % &m;
            let x: F = from_bytes_mod_order(&bytes, order);
            assert_eq!(
                value(&x),
                want,
                "{name}: {} bytes {order:?}: {bytes:02x?}",
                bytes.len()
            );
            let short = match order {
                Endianness::Big => from_be_bytes_mod_order::<F>(&bytes),
                Endianness::Little => from_le_bytes_mod_order::<F>(&bytes),
            };
            assert!(short == x, "{name}: the {order:?} shorthand");
        }
    }
}

fn check_bits<F: Described>(random: usize) {
    let m = modulus::<F>();
    let name = F::NAME;
    let n = F::NUM_BITS as usize;
    let mut rng = SplitMix64::new(0xb175 ^ F::LIMBS as u64);
    let mut values = vec![BigUint::zero(), BigUint::one(), &m - 1u32, &m >> 1];
    for _ in 0..random {
        let bytes: Vec<u8> = (0..8 * F::LIMBS).map(|_| rng.next_word() as u8).collect();
        values.push(BigUint::from_bytes_le(&bytes) % &m);
    }
    for v in values {
        let order = if F::BIG_ENDIAN {
            Endianness::Big
        } else {
            Endianness::Little
        };
        let x = Option::<F>::from(F::from_repr({
            let mut repr = F::Repr::default();
            repr.as_mut()
                .copy_from_slice(&to_bytes(&v, 8 * F::LIMBS, order));
            repr
        }))
        .unwrap();
        let want: Vec<bool> = (0..n as u64).map(|i| v.bit(i)).collect();
        let bits = le_bits(&x);
        assert_eq!(bits.len(), n, "{name}: length");
        assert_eq!(bits.collect::<Vec<_>>(), want, "{name}: bits of {v}");
        let mut back: Vec<bool> = le_bits(&x).rev().collect();
        back.reverse();
        assert_eq!(back, want, "{name}: bits of {v} from the top");
        // Both ends at once meet in the middle.
        let mut it = le_bits(&x);
        let (first, last) = (it.next(), it.next_back());
        assert_eq!((first, last), (want.first().copied(), want.last().copied()));
        assert_eq!(it.len(), n - 2, "{name}: length after one from each end");
        assert_eq!(it.collect::<Vec<_>>(), want[1..n - 1], "{name}: the middle");
    }
}

/// Runs `check` on a thread with a 64 MiB stack, a margin for the widest field: unoptimised,
/// its products keep every temporary of their unrolled rows on the stack.
fn on_a_large_stack(check: fn()) {
    let thread = std::thread::Builder::new()
        .stack_size(64 << 20)
        .spawn(check)
        .unwrap();
    if let Err(panic) = thread.join() {
        std::panic::resume_unwind(panic);
    }
}

macro_rules! fields {
    ($($module:ident: $ty:ty, $random:expr;)*) => {$(
        mod $module {
            use super::*;

            #[test]
            fn reduction_of_byte_strings() {
                on_a_large_stack(|| check_reduction::<$ty>($random));
            }

            #[test]
            fn bits() {
                on_a_large_stack(|| check_bits::<$ty>(4 * $random));
            }
        }
    )*};
}

fields! {
    m3: zelvor_tests::m3::F3, 4;
    m13: zelvor_tests::m13::F13, 4;
    fermat65537: zelvor_tests::fermat65537::F65537, 4;
    mersenne61: zelvor_tests::mersenne61::Mersenne61, 4;
    below63: zelvor_tests::below63::P63, 4;
    goldilocks: zelvor_tests::goldilocks::Goldilocks, 4;
    goldilocks_be: zelvor_tests::goldilocks_be::GoldilocksBe, 4;
    mersenne127: zelvor_tests::mersenne127::Mersenne127, 4;
    limbs3: zelvor_tests::limbs3::P190, 4;
    curve25519: zelvor_tests::curve25519::Fp25519, 4;
    bls12_381_fr: zelvor_tests::bls12_381_fr::Fr, 4;
    bls12_381_fr_be: zelvor_tests::bls12_381_fr_be::FrBe, 4;
    secp256k1: zelvor_tests::secp256k1::Secp256k1Fp, 4;
    bls12_381_fq: zelvor_tests::bls12_381_fq::Fq, 4;
    limbs7: zelvor_tests::limbs7::P446, 2;
    limbs8: zelvor_tests::limbs8::P510, 2;
    mersenne521: zelvor_tests::mersenne521::Mersenne521, 2;
    largest: zelvor_tests::largest::P2111, 1;
}

// The P-256 fields are not in the library; they are `Described` here for the checks above.
macro_rules! described {
    ($ty:ty, $name:literal, $big:literal) => {
        impl Described for $ty {
            const NAME: &'static str = $name;
            const MODULUS_DEC: &'static str =
                "115792089210356248762697446949407573530086143415290314195533631308867097853951";
            const GENERATOR_DEC: &'static str = "6";
            const LIMBS: usize = 5;
            const BIG_ENDIAN: bool = $big;
        }
    };
}
described!(p256::be::P256, "P256", true);
described!(p256::le::P256Le, "P256Le", false);

fields! {
    p256_be: p256::be::P256, 4;
    p256_le: p256::le::P256Le, 4;
}

/// RFC 9380's `expand_message_xmd` (section 5.3.1) over the hash `H` with input blocks of
/// `block` bytes.
fn expand_message_xmd<H: Digest + FixedOutputReset>(
    msg: &[u8],
    dst: &[u8],
    len_in_bytes: usize,
    block: usize,
) -> Vec<u8> {
    let b_len = <H as Digest>::output_size();
    let ell = len_in_bytes.div_ceil(b_len);
    assert!(ell <= 255 && len_in_bytes <= 65535 && dst.len() <= 255);
    let dst_prime = [dst, &[dst.len() as u8]].concat();
    let mut h = H::new();
    Digest::update(&mut h, vec![0u8; block]);
    Digest::update(&mut h, msg);
    Digest::update(&mut h, (len_in_bytes as u16).to_be_bytes());
    Digest::update(&mut h, [0u8]);
    Digest::update(&mut h, &dst_prime);
    let b0 = h.finalize_reset().to_vec();
    Digest::update(&mut h, &b0);
    Digest::update(&mut h, [1u8]);
    Digest::update(&mut h, &dst_prime);
    let mut bi = h.finalize_reset().to_vec();
    let mut out = bi.clone();
    for i in 2..=ell {
        let xored: Vec<u8> = b0.iter().zip(&bi).map(|(a, b)| a ^ b).collect();
        Digest::update(&mut h, xored);
        Digest::update(&mut h, [i as u8]);
        Digest::update(&mut h, &dst_prime);
        bi = h.finalize_reset().to_vec();
        out.extend_from_slice(&bi);
    }
    out.truncate(len_in_bytes);
    out
}

/// One suite of the vector file: its parameters, and per message its `KEY HEX` lines.
#[derive(Default)]
struct Suite {
    params: HashMap<String, String>,
    vectors: Vec<(String, HashMap<String, String>)>,
}

/// The copy of RFC 9380's values in tests/data; the format is in the file's header.
fn suites() -> HashMap<String, Suite> {
    let text = include_str!("../data/rfc9380-hash-to-field.txt");
    let mut suites: HashMap<String, Suite> = HashMap::new();
    let mut current: Option<String> = None;
    for line in text.lines() {
        if line.starts_with('#') || line.trim().is_empty() {
            continue;
        }
        let (key, rest) = line.split_once(' ').unwrap_or((line, ""));
        if key == "suite" {
            current = Some(rest.to_string());
            suites.insert(rest.to_string(), Suite::default());
            continue;
        }
        let suite = suites
            .get_mut(current.as_ref().expect("a suite first"))
            .unwrap();
        match key {
            "dst" | "hash" => {
                suite.params.insert(key.to_string(), rest.to_string());
            }
            "msg" => suite.vectors.push((rest.to_string(), HashMap::new())),
            _ => {
                let (_, values) = suite.vectors.last_mut().expect("a msg first");
                values.insert(key.to_string(), rest.to_string());
            }
        }
    }
    suites
}

fn unhex(text: &str) -> Vec<u8> {
    (0..text.len())
        .step_by(2)
        .map(|i| u8::from_str_radix(&text[i..i + 2], 16).unwrap())
        .collect()
}

#[test]
fn expand_message_xmd_matches_the_rfc() {
    let suites = suites();
    let suite = &suites["expand_message_xmd"];
    assert_eq!(suite.params["hash"], "SHA256");
    let dst = suite.params["dst"].as_bytes();
    assert_eq!(suite.vectors.len(), 10);
    for (msg, values) in &suite.vectors {
        let len =
            usize::from_str_radix(values["len_in_bytes"].trim_start_matches("0x"), 16).unwrap();
        let got = expand_message_xmd::<Sha256>(msg.as_bytes(), dst, len, 64);
        assert_eq!(
            got,
            unhex(&values["uniform_bytes"]),
            "msg {msg:?}, {len} bytes"
        );
    }
}

/// RFC 9380's `hash_to_field` with count 2 and m = 1 (section 5.2): L = 48 bytes for both
/// suites, each reduced big-endian into `F`; checked against the RFC's u0 and u1.
fn check_hash_to_field<F: Described, H: Digest + FixedOutputReset>(suite: &str, block: usize) {
    const L: usize = 48;
    let suites = suites();
    let suite_data = &suites[suite];
    let dst = suite_data.params["dst"].as_bytes();
    assert_eq!(suite_data.vectors.len(), 5, "{suite}: vectors");
    for (msg, values) in &suite_data.vectors {
        let uniform = expand_message_xmd::<H>(msg.as_bytes(), dst, 2 * L, block);
        for (i, key) in ["u0", "u1"].iter().enumerate() {
            let u: F = from_bytes_mod_order(&uniform[i * L..(i + 1) * L], Endianness::Big);
            let want = BigUint::from_bytes_be(&unhex(&values[*key]));
            assert_eq!(value(&u), want, "{suite} {}: msg {msg:?} {key}", F::NAME);
        }
    }
}

#[test]
fn hash_to_field_matches_the_rfc_for_p256() {
    check_hash_to_field::<p256::be::P256, Sha256>("P256_XMD:SHA-256_SSWU_RO_", 64);
    check_hash_to_field::<p256::le::P256Le, Sha256>("P256_XMD:SHA-256_SSWU_RO_", 64);
}

#[test]
fn hash_to_field_matches_the_rfc_for_curve25519() {
    check_hash_to_field::<zelvor_tests::curve25519::Fp25519, Sha512>(
        "curve25519_XMD:SHA-512_ELL2_RO_",
        128,
    );
}
