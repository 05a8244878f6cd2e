use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldGenerator(3)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldReprEndianness = "little"]
struct Fp([u64; 1]);

fn main() {}
