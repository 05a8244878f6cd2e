use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = ""]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
struct Fp([u64; 1]);

fn main() {}
