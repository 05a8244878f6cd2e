use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "seven"]
#[PrimeFieldModulus = "7"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
struct Fp([u64; 1]);

fn main() {}
