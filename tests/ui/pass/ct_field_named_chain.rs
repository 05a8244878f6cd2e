// A constant-time field whose name is that of a helper type its outlined power chains use
// internally: the helper's name is derived from the struct's, so the two never meet.
use zelvor::{Field, PrimeField};

#[derive(zelvor::PrimeField)]
#[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
#[PrimeFieldGenerator = "7"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldArithmetic = "constant-time"]
struct Chain([u64; 4]);

fn main() {
    let x = Chain::from(5u64);
    assert_eq!(x * x.invert().unwrap(), Chain::ONE);
    assert_eq!(x.square().sqrt().unwrap().square(), x.square());
    assert_eq!(Chain::from_repr(x.to_repr()).unwrap(), x);
}
