use zelvor::PrimeField;

macro_rules! field {
    ($t:ty) => {
        #[derive(PrimeField)]
        #[PrimeFieldModulus = "7"]
        #[PrimeFieldGenerator = "3"]
        #[PrimeFieldReprEndianness = "little"]
        struct Fp([$t; 1]);
    };
}

field!(u64);

fn main() {}
