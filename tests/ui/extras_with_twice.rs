use zelvor::{PrimeField, PrimeFieldExtras};

#[derive(PrimeField, PrimeFieldExtras)]
#[PrimeFieldModulus = "97"]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldExtrasWith = "serde"]
#[PrimeFieldExtrasWith = "zeroize"]
struct F97([u64; 1]);

fn main() {}
