use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "8"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
struct Fp([u64; 1]);

fn main() {}
