#[derive(zelvor::PrimeField)]
#[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
#[PrimeFieldGenerator = "7"]
#[PrimeFieldReprEndianness = "little"]
pub struct Fr([u64; 4]);

/// Every kind of operation once, so that the build compiles the field's code as a user's crate
/// that uses it does (../ark does the same with ark-ff's).
pub fn exercise(x: Fr, y: Fr, e: &[u64]) -> (Vec<u8>, bool) {
    use zelvor::{Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.invert().unwrap_or(Fr::ONE);
    let root = s.sqrt().unwrap_or(Fr::ZERO);
    let p = inv.pow(e) * root + Fr::from(7u64);
    let back = Fr::from_repr(p.to_repr()).unwrap();
    (back.to_repr().as_ref().to_vec(), back == x)
}
