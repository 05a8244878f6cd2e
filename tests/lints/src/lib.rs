//! Goldilocks with a generator that is a quadratic residue.

use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "18446744069414584321"]
#[PrimeFieldGenerator = "4"]
#[PrimeFieldReprEndianness = "little"]
pub struct Residue([u64; 2]);
