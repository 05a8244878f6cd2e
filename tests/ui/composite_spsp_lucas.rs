#![deny(deprecated)]

// Strong pseudoprimes to base 2, for which the generator 2 is a non-residue: the strong Lucas
// test finds them composite.
mod small {
    use zelvor::PrimeField;

    // 1321 * 3301
    #[derive(PrimeField)]
    #[PrimeFieldModulus = "4360621"]
    #[PrimeFieldGenerator = "2"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Small([u64; 1]);
}

mod wide {
    use zelvor::PrimeField;

    // 3743555083 * 14974220329: with it as a modulus, 3743555083 would have an "inverse"
    #[derive(PrimeField)]
    #[PrimeFieldModulus = "56056818626589882307"]
    #[PrimeFieldGenerator = "2"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Wide([u64; 2]);
}

fn main() {}
