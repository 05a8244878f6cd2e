// Each bad constant is a compile error whose message says what is wrong, never a reduced value.
// The constants are evaluated unused, so no use site adds notes of its own.
#![allow(dead_code)]

use zelvor::{PrimeField, PrimeFieldExtras};

#[derive(PrimeField, PrimeFieldExtras)]
#[PrimeFieldModulus = "97"]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
struct F97([u64; 1]);

const BAD_DIGIT: F97 = F97::from_decimal("9x");
const EMPTY: F97 = F97::from_decimal("+");
const NOT_BELOW: F97 = F97::from_decimal("97");
const TOO_LONG: F97 = F97::from_decimal("18446744073709551616");
static LIMBS_NOT_BELOW: F97 = F97::from_canonical_limbs([97]);

fn main() {}
