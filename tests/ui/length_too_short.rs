use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "115792089237316195423570985008687907853269984665640564039457584007908834671663"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
struct Fp([u64; 4]);

fn main() {}
