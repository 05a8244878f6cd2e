use zelvor::PrimeField;

macro_rules! field {
    ($v:vis) => {
        #[derive(PrimeField)]
        #[PrimeFieldModulus = "7"]
        #[PrimeFieldGenerator = "3"]
        #[PrimeFieldReprEndianness = "little"]
        struct Fp($v [u64; 1]);
    };
}

field!(pub);

fn main() {}
