use zelvor::PrimeField;

macro_rules! field {
    ($n:expr) => {
        #[derive(PrimeField)]
        #[PrimeFieldModulus = "7"]
        #[PrimeFieldGenerator = "3"]
        #[PrimeFieldReprEndianness = "little"]
        struct Fp([u64; $n]);
    };
}

field!(2);

fn main() {}
