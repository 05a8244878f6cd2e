use ark_ff::fields::{Fp256, MontBackend, MontConfig};

#[derive(MontConfig)]
#[modulus = "57896044618658097711785492504343953926634992332820282019728792003956564819949"]
#[generator = "2"]
pub struct FeConfig;
pub type Fe = Fp256<MontBackend<FeConfig, 4>>;

/// Every kind of operation once, so that the build instantiates ark-ff's generic code for the
/// field, as a user's crate that uses it does (../ours does the same with zelvor's).
pub fn exercise(x: Fe, y: Fe, e: &[u64]) -> (Vec<u8>, bool) {
    use ark_ff::{AdditiveGroup, BigInteger, Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.inverse().unwrap_or(Fe::ONE);
    let root = s.sqrt().unwrap_or(Fe::ZERO);
    let p = inv.pow(e) * root + Fe::from(7u64);
    let back = Fe::from_bigint(p.into_bigint()).unwrap();
    (back.into_bigint().to_bytes_be(), back == x)
}
