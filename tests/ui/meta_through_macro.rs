use zelvor::PrimeField;

macro_rules! field {
    ($($m:meta),*) => {
        #[derive(PrimeField)]
        $(#[$m])*
        struct Fp([u64; 1]);
    };
}

field!(PrimeFieldModulus = "0x7", PrimeFieldGenerator = "3", PrimeFieldReprEndianness = "little");

fn main() {}
