use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldArithmetic = "fast"]
struct Fp([u64; 1]);

fn main() {}
