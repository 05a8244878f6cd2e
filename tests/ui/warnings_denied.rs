#![deny(deprecated)]

mod composite {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "91"]
    #[PrimeFieldGenerator = "3"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Composite([u64; 1]);
}

mod no_small_factor {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "1022117"]
    #[PrimeFieldGenerator = "3"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct NoSmallFactor([u64; 1]);
}

mod zero {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "18446744069414584321"]
    #[PrimeFieldGenerator = "0"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Zero([u64; 2]);
}

mod above {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "18446744069414584321"]
    #[PrimeFieldGenerator = "18446744069414584328"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Above([u64; 2]);
}

mod residue {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "18446744069414584321"]
    #[PrimeFieldGenerator = "4"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Residue([u64; 2]);
}

mod subgroup {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "18446744069414584321"]
    #[PrimeFieldGenerator = "343"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Subgroup([u64; 2]);
}

mod repeated {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "7"]
    #[PrimeFieldGenerator = "3"]
    #[PrimeFieldGenerator = "5"]
    #[PrimeFieldReprEndianness = "little"]
    #[PrimeFieldReprEndianness = "big"]
    pub struct Repeated([u64; 1]);
}

fn main() {}
