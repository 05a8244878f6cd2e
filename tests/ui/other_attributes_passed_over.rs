use zelvor::PrimeField;

/// Documented.
#[derive(PrimeField)]
#[repr(C)]
#[allow(dead_code)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
#[must_use]
struct Fp([u64; 3]);

fn main() {}
