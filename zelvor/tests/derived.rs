//! The traits against fields the derive generates: the emitted items must
//! satisfy them exactly, and the provided members must work on top.

#![cfg(feature = "derive")]

use zelvor::helpers::{batch_invert_array, sqrt_ratio_generic};
use zelvor::{Field, PrimeField};

// The derive emits module-level constants, so each field gets a module.
mod fr {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
    #[PrimeFieldGenerator = "7"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Fr([u64; 4]);
}

mod mersenne {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "2305843009213693951"]
    #[PrimeFieldGenerator = "37"]
    #[PrimeFieldReprEndianness = "big"]
    pub struct Mersenne61([u64; 1]);
}

use fr::Fr;
use mersenne::Mersenne61;

#[test]
fn derived_fields_meet_the_traits() {
    fn check<F: PrimeField>() {
        let x = F::from(5);
        assert_eq!(x.cube(), F::from(125));
        assert_eq!(x.pow([3]), F::from(125));
        assert_eq!(x.pow_vartime([3]), F::from(125));
        assert_eq!(F::from_str_vartime("125"), Some(F::from(125)));
        assert_eq!(F::from_u128(1 << 64), F::from(u64::MAX) + F::ONE);
        assert!(bool::from(F::ZERO.is_zero()) && !bool::from(x.is_zero()));
        assert!(bool::from(F::from(4).is_even()));
        let (is_square, root) = x.square().sqrt_alt();
        assert!(bool::from(is_square));
        assert_eq!(root.square(), x.square());
        let (ok, root) = sqrt_ratio_generic(&F::from(9), &F::from(4));
        assert!(bool::from(ok));
        assert_eq!(root.square() * F::from(4), F::from(9));
        let mut xs = [F::from(2), F::ZERO, x];
        batch_invert_array(&mut xs);
        assert_eq!(xs[0] * F::from(2), F::ONE);
        assert_eq!(xs[1], F::ZERO);
        assert_eq!(xs[2] * x, F::ONE);
        assert_eq!(F::TWO_INV.double(), F::ONE);
        assert_eq!(F::CAPACITY, F::NUM_BITS - 1);
        let s: F = [F::ONE, F::ONE].iter().sum();
        assert_eq!(s, F::from(2));
    }
    check::<Fr>();
    check::<Mersenne61>();
    assert_eq!(Fr::NUM_BITS, 255);
    assert_eq!(Fr::S, 32);
    assert_eq!(Mersenne61::S, 1);
    assert_eq!(Mersenne61::ROOT_OF_UNITY, -Mersenne61::ONE);
    // 3 is not a square modulo 2^61 - 1: the root returned is that of -3.
    let three = Mersenne61::from(3);
    let (ok, root) = Mersenne61::sqrt_ratio(&three, &Mersenne61::ONE);
    assert!(!bool::from(ok));
    assert_eq!(root.square(), -three);
}
