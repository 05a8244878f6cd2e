//! Goldilocks with a generator that is a quadratic residue (and, at the end, asks for features).

use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "18446744069414584321"]
#[PrimeFieldGenerator = "4"]
#[PrimeFieldReprEndianness = "little"]
pub struct Residue([u64; 2]);

/// Asks for serde and zeroize without zelvor's features of those names.
#[cfg(feature = "asks-for-features")]
pub mod asks {
    #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
    #[PrimeFieldModulus = "97"]
    #[PrimeFieldGenerator = "5"]
    #[PrimeFieldReprEndianness = "little"]
    #[PrimeFieldExtrasWith = "serde, zeroize"]
    pub struct F97([u64; 1]);
}
