// The secp256k1 modulus takes five limbs by default and four under the constant-time arithmetic.
use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "115792089237316195423570985008687907853269984665640564039457584007908834671663"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldArithmetic = "constant-time"]
struct Fp([u64; 5]);

fn main() {}
