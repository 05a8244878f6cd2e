#![deny(deprecated)]

use zelvor::PrimeField;

// The first one counts: the field is constant time, and the second draws the warning.
#[derive(PrimeField)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldArithmetic = "constant-time"]
#[PrimeFieldArithmetic = "fast"]
pub struct Fp([u64; 1]);

fn main() {}
