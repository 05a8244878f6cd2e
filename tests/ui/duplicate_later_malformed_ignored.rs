use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldModulus = 7]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
struct Fp([u64; 2]);

fn main() {}
