#![deny(deprecated)]

mod composite {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[allow(deprecated)]
    #[PrimeFieldModulus = "91"]
    #[PrimeFieldGenerator = "0"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Composite([u64; 1]);
}

mod sound {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "18446744069414584321"]
    #[PrimeFieldGenerator = "7"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Goldilocks([u64; 2]);
}

fn main() {}
