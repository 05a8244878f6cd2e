#[derive(zelvor::PrimeField)]
#[PrimeFieldModulus = "57896044618658097711785492504343953926634992332820282019728792003956564819949"]
#[PrimeFieldGenerator = "2"]
#[PrimeFieldReprEndianness = "little"]
pub struct Fe([u64; 4]);

/// Every kind of operation once, so that the build compiles the field's code as a user's crate
/// that uses it does (../ark does the same with ark-ff's).
pub fn exercise(x: Fe, y: Fe, e: &[u64]) -> (Vec<u8>, bool) {
    use zelvor::{Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.invert().unwrap_or(Fe::ONE);
    let root = s.sqrt().unwrap_or(Fe::ZERO);
    let p = inv.pow(e) * root + Fe::from(7u64);
    let back = Fe::from_repr(p.to_repr()).unwrap();
    (back.to_repr().as_ref().to_vec(), back == x)
}
