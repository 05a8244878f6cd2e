#![deny(deprecated)]

// A strong pseudoprime to every base up to 37: the modulus warning alone, with no advice about
// the generator of a ring that is not a field.
mod every_base {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "318665857834031151167461"]
    #[PrimeFieldGenerator = "2"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct EveryBase([u64; 2]);
}

fn main() {}
