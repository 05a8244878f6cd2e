use zelvor::PrimeField;

const SOME_CONSTANT: &str = "7";

#[derive(PrimeField)]
#[PrimeFieldModulus = SOME_CONSTANT]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
struct Fp([u64; 1]);

fn main() {}
