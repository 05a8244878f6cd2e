#[derive(zelvor::PrimeField)]
#[PrimeFieldModulus = "115792089237316195423570985008687907853269984665640564039457584007908834671663"]
#[PrimeFieldGenerator = "3"]
#[PrimeFieldReprEndianness = "big"]
pub struct Fp([u64; 5]);

/// Every kind of operation once, so that the build compiles the field's code as a user's crate
/// that uses it does (../ark does the same with ark-ff's).
pub fn exercise(x: Fp, y: Fp, e: &[u64]) -> (Vec<u8>, bool) {
    use zelvor::{Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.invert().unwrap_or(Fp::ONE);
    let root = s.sqrt().unwrap_or(Fp::ZERO);
    let p = inv.pow(e) * root + Fp::from(7u64);
    let back = Fp::from_repr(p.to_repr()).unwrap();
    (back.to_repr().as_ref().to_vec(), back == x)
}
