use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
pub struct Fp(pub(crate) [u64; 1]);

fn main() {}
