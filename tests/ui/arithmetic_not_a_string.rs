mod list {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "7"]
    #[PrimeFieldGenerator = "3"]
    #[PrimeFieldReprEndianness = "little"]
    #[PrimeFieldArithmetic("constant-time")]
    struct Fp([u64; 1]);
}

mod integer {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "7"]
    #[PrimeFieldGenerator = "3"]
    #[PrimeFieldReprEndianness = "little"]
    #[PrimeFieldArithmetic = 1]
    struct Fp([u64; 1]);
}

mod bare {
    use zelvor::PrimeField;

    #[derive(PrimeField)]
    #[PrimeFieldModulus = "7"]
    #[PrimeFieldGenerator = "3"]
    #[PrimeFieldReprEndianness = "little"]
    #[PrimeFieldArithmetic]
    struct Fp([u64; 1]);
}

fn main() {}
