#[derive(zelvor::PrimeField)]
#[PrimeFieldModulus = "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787"]
#[PrimeFieldGenerator = "2"]
#[PrimeFieldReprEndianness = "big"]
pub struct Fq([u64; 6]);

/// Every kind of operation once, so that the build compiles the field's code as a user's crate
/// that uses it does (../ark does the same with ark-ff's).
pub fn exercise(x: Fq, y: Fq, e: &[u64]) -> (Vec<u8>, bool) {
    use zelvor::{Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.invert().unwrap_or(Fq::ONE);
    let root = s.sqrt().unwrap_or(Fq::ZERO);
    let p = inv.pow(e) * root + Fq::from(7u64);
    let back = Fq::from_repr(p.to_repr()).unwrap();
    (back.to_repr().as_ref().to_vec(), back == x)
}
