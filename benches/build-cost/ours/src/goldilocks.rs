#[derive(zelvor::PrimeField)]
#[PrimeFieldModulus = "18446744069414584321"]
#[PrimeFieldGenerator = "7"]
#[PrimeFieldReprEndianness = "little"]
pub struct Goldilocks([u64; 2]);

/// Every kind of operation once, so that the build compiles the field's code as a user's crate
/// that uses it does (../ark does the same with ark-ff's).
pub fn exercise(x: Goldilocks, y: Goldilocks, e: &[u64]) -> (Vec<u8>, bool) {
    use zelvor::{Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.invert().unwrap_or(Goldilocks::ONE);
    let root = s.sqrt().unwrap_or(Goldilocks::ZERO);
    let p = inv.pow(e) * root + Goldilocks::from(7u64);
    let back = Goldilocks::from_repr(p.to_repr()).unwrap();
    (back.to_repr().as_ref().to_vec(), back == x)
}
