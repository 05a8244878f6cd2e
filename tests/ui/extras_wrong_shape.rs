// Both derives give the same compile error at the same place, which the compiler shows once.
use zelvor::{PrimeField, PrimeFieldExtras};

#[derive(PrimeFieldExtras, PrimeField)]
#[PrimeFieldModulus = "97"]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
struct F97([u64; 2]);

fn main() {}
