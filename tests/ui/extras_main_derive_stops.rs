// The main derive's stop is the only error: the companion adds nothing.
use zelvor::{PrimeField, PrimeFieldExtras};

#[derive(PrimeField, PrimeFieldExtras)]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldExtrasSkip = "Nothing of the kind"]
struct F97([u64; 1]);

fn main() {}
