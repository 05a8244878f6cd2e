//! `zelvor::serde::canonical` on derived fields of both byte orders, with serde_json (text: hex
//! of the canonical bytes) and bincode (binary: the bytes themselves, no length prefix), and
//! every way a stored value can be wrong.

use num_bigint::BigUint;
use serde::{Deserialize, Serialize};
use zelvor::PrimeField;
use zelvor_tests::rng::SplitMix64;
use zelvor_tests::Described;

/// An element and a representation, stored through the module's two forms.
#[derive(Serialize, Deserialize, Debug)]
#[serde(bound = "F: PrimeField")]
struct Record<F: PrimeField> {
    #[serde(with = "zelvor::serde::canonical")]
    element: F,
    #[serde(with = "zelvor::serde::canonical::Repr::<F>")]
    repr: F::Repr,
}

/// An element alone, so that a test can write its JSON by hand.
#[derive(Serialize, Deserialize, Debug)]
#[serde(bound = "F: PrimeField")]
struct Element<F: PrimeField>(#[serde(with = "zelvor::serde::canonical")] F);

/// A representation alone.
#[derive(Serialize, Deserialize, Debug)]
#[serde(bound = "F: PrimeField")]
struct Repr<F: PrimeField>(#[serde(with = "zelvor::serde::canonical::Repr::<F>")] F::Repr);

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{b:02x}")).collect()
}

/// `v` as the field's canonical bytes, which may hold a value not below m.
fn bytes_of<F: Described>(v: &BigUint) -> Vec<u8> {
    let mut bytes = v.to_bytes_le();
    bytes.resize(8 * F::LIMBS, 0);
    if F::BIG_ENDIAN {
        bytes.reverse();
    }
    bytes
}

fn check<F: Described>() {
    let name = F::NAME;
    let m: BigUint = F::MODULUS_DEC.parse().unwrap();
    let len = 8 * F::LIMBS;
    let mut rng = SplitMix64::new(0x5e4d);
    let mut elements = vec![F::ZERO, F::ONE, -F::ONE, F::TWO_INV];
    elements.extend((0..8).map(|_| F::random(&mut rng)));

    for x in elements {
        let bytes = x.to_repr().as_ref().to_vec();
        let record = Record {
            element: x,
            repr: x.to_repr(),
        };

        let json = serde_json::to_string(&record).unwrap();
        let h = hex(&bytes);
        assert_eq!(
            json,
            format!(r#"{{"element":"{h}","repr":"{h}"}}"#),
            "{name}: JSON"
        );
        let back: Record<F> = serde_json::from_str(&json).unwrap();
        assert!(back.element == x, "{name}: JSON round trip");
        assert_eq!(
            back.repr.as_ref(),
            &bytes[..],
            "{name}: JSON round trip of the repr"
        );
        // Only the text written reads back: upper-case digits are a second encoding.
        if h.bytes().any(|c| c.is_ascii_alphabetic()) {
            let upper = serde_json::from_str::<Element<F>>(&format!("{:?}", h.to_uppercase()));
            assert!(upper.is_err(), "{name}: upper-case hex {h}");
        }

        let binary = bincode::serialize(&record).unwrap();
        assert_eq!(
            binary,
            [&bytes[..], &bytes[..]].concat(),
            "{name}: bincode bytes"
        );
        let back: Record<F> = bincode::deserialize(&binary).unwrap();
        assert!(back.element == x, "{name}: bincode round trip");
        assert_eq!(
            back.repr.as_ref(),
            &bytes[..],
            "{name}: bincode round trip of the repr"
        );
    }

    // Integers not below m, written in each format: rejected, never reduced.
    let all_ones = (BigUint::from(1u32) << (64 * F::LIMBS)) - 1u32;
    for v in [m.clone(), &m + 1u32, all_ones] {
        let bytes = bytes_of::<F>(&v);
        let text = format!("\"{}\"", hex(&bytes));
        let error = serde_json::from_str::<Element<F>>(&text)
            .unwrap_err()
            .to_string();
        assert!(
            error.contains("not below the modulus"),
            "{name}: JSON {v}: {error}"
        );
        let error = serde_json::from_str::<Repr<F>>(&text)
            .unwrap_err()
            .to_string();
        assert!(
            error.contains("not below the modulus"),
            "{name}: JSON repr {v}: {error}"
        );
        assert!(
            bincode::deserialize::<Element<F>>(&bytes).is_err(),
            "{name}: bincode {v}"
        );
        assert!(
            bincode::deserialize::<Repr<F>>(&bytes).is_err(),
            "{name}: bincode repr {v}"
        );
    }

    // Wrong lengths, bad digits and wrong types in JSON.
    let good = hex(F::ONE.to_repr().as_ref());
    let cases = [
        (good[2..].to_string(), "invalid length"),
        (format!("{good}00"), "invalid length"),
        (good[1..].to_string(), "invalid length"),
        (String::new(), "invalid length"),
        (format!("0x{}", &good[2..]), "invalid value"),
        (format!("{}zz", &good[2..]), "invalid value"),
        (format!("{}0A", &good[2..]), "invalid value"),
        (format!("{} ", &good[1..]), "invalid value"),
        (format!("{}é", &good[2..]), "invalid"),
    ];
    for (text, want) in cases {
        let error = serde_json::from_str::<Element<F>>(&format!("{text:?}"))
            .unwrap_err()
            .to_string();
        assert!(error.contains(want), "{name}: {text:?}: {error}");
    }
    for not_a_string in ["1", "null", "[1, 2]"] {
        assert!(
            serde_json::from_str::<Element<F>>(not_a_string).is_err(),
            "{name}: {not_a_string}"
        );
    }

    // bincode: an input one byte short is an error, whatever follows is left unread.
    let bytes = F::ONE.to_repr().as_ref().to_vec();
    assert!(bincode::deserialize::<Element<F>>(&bytes[..len - 1]).is_err());
    let longer = [&bytes[..], &[0xaa]].concat();
    let x: Element<F> = bincode::deserialize(&longer).unwrap();
    assert!(x.0 == F::ONE, "{name}: bincode reads its {len} bytes");
}

#[test]
fn one_limb() {
    check::<zelvor_tests::m3::F3>();
    check::<zelvor_tests::m13::F13>();
}

#[test]
fn goldilocks_in_both_byte_orders() {
    check::<zelvor_tests::goldilocks::Goldilocks>();
    check::<zelvor_tests::goldilocks_be::GoldilocksBe>();
}

#[test]
fn bls12_381_fields() {
    check::<zelvor_tests::bls12_381_fr::Fr>();
    check::<zelvor_tests::bls12_381_fr_be::FrBe>();
    check::<zelvor_tests::bls12_381_fq::Fq>();
}

#[test]
fn five_and_nine_limbs() {
    check::<zelvor_tests::secp256k1::Secp256k1Fp>();
    check::<zelvor_tests::mersenne521::Mersenne521>();
}

/// The same value in the two byte orders of one field: the hex is reversed byte for byte.
#[test]
fn the_field_byte_order_is_kept() {
    use zelvor_tests::bls12_381_fr::Fr;
    use zelvor_tests::bls12_381_fr_be::FrBe;
    let le = serde_json::to_string(&Element(Fr::from(0x0102))).unwrap();
    let be = serde_json::to_string(&Element(FrBe::from(0x0102))).unwrap();
    assert_eq!(le, format!("\"0201{}\"", "0".repeat(60)));
    assert_eq!(be, format!("\"{}0102\"", "0".repeat(60)));
}
