use ark_ff::fields::{Fp256, MontBackend, MontConfig};

#[derive(MontConfig)]
#[modulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
#[generator = "7"]
pub struct FrConfig;
pub type Fr = Fp256<MontBackend<FrConfig, 4>>;

/// Every kind of operation once, so that the build instantiates ark-ff's generic code for the
/// field, as a user's crate that uses it does (../ours does the same with zelvor's).
pub fn exercise(x: Fr, y: Fr, e: &[u64]) -> (Vec<u8>, bool) {
    use ark_ff::{AdditiveGroup, BigInteger, Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.inverse().unwrap_or(Fr::ONE);
    let root = s.sqrt().unwrap_or(Fr::ZERO);
    let p = inv.pow(e) * root + Fr::from(7u64);
    let back = Fr::from_bigint(p.into_bigint()).unwrap();
    (back.into_bigint().to_bytes_be(), back == x)
}
