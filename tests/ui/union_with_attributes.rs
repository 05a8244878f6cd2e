use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "7"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "little"]
union Fp {
    a: u64,
}

fn main() {}
