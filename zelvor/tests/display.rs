//! The text of the canonical value, for representations in either byte order and in a layout
//! that is neither, checked against the formatting of the same value as a `u64`.

#[macro_use]
mod toy_field;

use zelvor::{Field, PrimeField};

// One modulus below 2^64 in three layouts: little-endian bytes, big-endian bytes, and
// little-endian bytes of the value xor a mask, where ONE is not a lone 1 at either end.
const P: u64 = u64::MAX - 58;
const MASK: u64 = 0x5a5a_5a5a_5a5a_5a5a;
toy_field!(Little, P, 2, "0xffffffffffffffc5");
toy_field!(
    Big,
    P,
    2,
    "0xffffffffffffffc5",
    u64::to_be_bytes,
    u64::from_be_bytes
);
toy_field!(
    Masked,
    P,
    2,
    "0xffffffffffffffc5",
    |v: u64| (v ^ MASK).to_le_bytes(),
    |b: [u8; 8]| u64::from_le_bytes(b) ^ MASK
);

/// Every format of `x.display()` against the same format of `v`.
macro_rules! same_as_u64 {
    ($x:expr, $v:expr, $($fmt:literal),*) => {{
        let (x, v) = ($x, $v);
        $(assert_eq!(format!($fmt, x.display()), format!($fmt, v), "{} {v}", $fmt);)*
    }};
}

fn check<F: PrimeField>() {
    let values = [
        0,
        1,
        9,
        10,
        15,
        16,
        255,
        256,
        1 << 32,
        10u64.pow(16) - 1,
        10u64.pow(16),
        P - 1,
    ];
    for v in values {
        let x = F::from(v);
        same_as_u64!(
            x, v, "{}", "{:x}", "{:X}", "{:#x}", "{:#X}", "{:5}", "{:<25}", "{:^25}", "{:>25}",
            "{:*^26}", "{:+}", "{:+025}", "{:025x}", "{:#025x}", "{:+#x}", "{:-<3x}"
        );
    }
    // -1 is m - 1, whichever way the operations reach it.
    assert_eq!((-F::ONE).display().to_string(), (P - 1).to_string());
}

#[test]
fn little_endian_representation() {
    check::<Little>();
}

#[test]
fn big_endian_representation() {
    check::<Big>();
}

#[test]
fn other_layout_recovered_bit_by_bit() {
    assert_ne!(Masked::ONE.to_repr(), [1, 0, 0, 0, 0, 0, 0, 0]);
    check::<Masked>();
}
