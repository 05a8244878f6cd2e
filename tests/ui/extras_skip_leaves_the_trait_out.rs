// An item left out and not implemented by hand leaves the type without the bound of generic
// code; the error names the bound and what is missing.
use zelvor::{PrimeField, PrimeFieldExtras};

#[derive(PrimeField, PrimeFieldExtras)]
#[PrimeFieldModulus = "97"]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldExtrasSkip = "From<bool>"]
struct F97([u64; 1]);

fn halve<F: zelvor::PrimeFieldExtras>(x: F) -> F {
    x / F::from(2u8)
}

fn main() {
    let _ = halve(F97::from(4u8));
}
