// Both derives, the derive's warning items and the constant-time arithmetic, in modules whose
// own items shadow prelude names: the companion's items, the warning items and the items the
// constant-time arithmetic adds write every path in full, so they mean the same wherever the
// struct is.
//
// The limit: the main derive's own items write `Option`, `Some`, `None`, `Ok`, `From` and
// `AsRef` bare (as its fixed output always has, with `AsMut`, `Ord`, `PartialOrd`, `Iterator`,
// `Sized`, `derive(Copy, Clone)`, `write!` and `stringify!`), so a struct deriving it cannot
// sit where those six are shadowed; the fields below shadow the other four of the ten and
// `shadowed_prelude_main.rs` shows what a shadowed `Ok` does to the main derive. The
// companion's items write none of the ten bare, nor the constant-time arithmetic more than the
// default: `EmittedPaths` in the core's tests checks every prelude name in what they emit.
#![deny(deprecated)]

#[allow(dead_code)]
mod shadows {
    pub struct Option;
    pub struct Some;
    pub struct None;
    pub struct Ok;
    pub trait From {}
    pub trait Into {}
    pub trait Default {}
    pub trait Clone {}
    pub trait Copy {}
    pub trait AsRef {}
}

mod field {
    #[allow(unused_imports)]
    use super::shadows::{Clone, Copy, Default, Into};

    // The generator 4 is a square modulo 97: one warning item, allowed here.
    #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
    #[allow(deprecated)]
    #[PrimeFieldModulus = "97"]
    #[PrimeFieldGenerator = "4"]
    #[PrimeFieldReprEndianness = "little"]
    #[PrimeFieldExtrasWith = "serde, zeroize"]
    pub struct F97([u64; 1]);
}

// The constant-time arithmetic's items, beside the same shadows.
mod constant_time {
    #[allow(unused_imports)]
    use super::shadows::{Clone, Copy, Default, Into};

    #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
    #[PrimeFieldModulus = "97"]
    #[PrimeFieldGenerator = "5"]
    #[PrimeFieldReprEndianness = "big"]
    #[PrimeFieldArithmetic = "constant-time"]
    #[PrimeFieldExtrasWith = "serde, zeroize"]
    pub struct F97Ct([u64; 1]);
}

use constant_time::F97Ct;
use field::F97;
use zelvor::Field;

/// The companion's items are the standard library's traits, whatever the module calls its own.
fn standard<F>()
where
    F: ::core::convert::From<u8>
        + ::core::convert::From<i128>
        + ::core::default::Default
        + ::core::clone::Clone
        + ::core::marker::Copy
        + ::core::str::FromStr
        + ::core::hash::Hash
        + ::core::fmt::Display
        + ::core::ops::Div<Output = F>
        + serde::Serialize
        + for<'de> serde::Deserialize<'de>
        + zelvor::derive::zeroize::Zeroize,
{
}

fn check<F: zelvor::PrimeFieldExtras + zelvor::derive::zeroize::Zeroize>() {
    let x = F::from(3u8) / F::from(-1i8);
    assert_eq!(x, -F::from(3u64));
    assert_eq!("94".parse::<F>().unwrap(), x);
    assert_eq!(x.to_string(), "94");
    assert_eq!(F::ONE + x, F::from(-2i32));
    let mut y = x;
    y.zeroize();
    assert_eq!(y, F::ZERO);
}

fn main() {
    standard::<F97>();
    standard::<F97Ct>();
    check::<F97>();
    check::<F97Ct>();
    assert_eq!(F97::from_decimal("94"), -F97::from(3u64));
    assert_eq!(&F97Ct::ONE + &F97Ct::ONE, F97Ct::from(2u8));
}
