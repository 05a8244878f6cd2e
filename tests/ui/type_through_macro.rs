use zelvor::PrimeField;

macro_rules! field {
    ($t:ty) => {
        #[derive(PrimeField)]
        #[PrimeFieldModulus = "7"]
        #[PrimeFieldGenerator = "3"]
        #[PrimeFieldReprEndianness = "little"]
        struct Fp($t);
    };
}

field!([u64; 1]);

fn main() {}
