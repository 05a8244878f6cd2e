use zelvor::PrimeField;

/// An enum.
#[derive(PrimeField)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
#[allow(dead_code)]
enum Fp {
    A,
    B,
}

fn main() {}
