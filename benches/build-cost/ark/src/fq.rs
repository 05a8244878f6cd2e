use ark_ff::fields::{Fp384, MontBackend, MontConfig};

#[derive(MontConfig)]
#[modulus = "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787"]
#[generator = "2"]
pub struct FqConfig;
pub type Fq = Fp384<MontBackend<FqConfig, 6>>;

/// Every kind of operation once, so that the build instantiates ark-ff's generic code for the
/// field, as a user's crate that uses it does (../ours does the same with zelvor's).
pub fn exercise(x: Fq, y: Fq, e: &[u64]) -> (Vec<u8>, bool) {
    use ark_ff::{AdditiveGroup, BigInteger, Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.inverse().unwrap_or(Fq::ONE);
    let root = s.sqrt().unwrap_or(Fq::ZERO);
    let p = inv.pow(e) * root + Fq::from(7u64);
    let back = Fq::from_bigint(p.into_bigint()).unwrap();
    (back.into_bigint().to_bytes_be(), back == x)
}
