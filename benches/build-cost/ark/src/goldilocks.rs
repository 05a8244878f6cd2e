use ark_ff::fields::{Fp64, MontBackend, MontConfig};

#[derive(MontConfig)]
#[modulus = "18446744069414584321"]
#[generator = "7"]
pub struct GoldilocksConfig;
pub type Goldilocks = Fp64<MontBackend<GoldilocksConfig, 1>>;

/// Every kind of operation once, so that the build instantiates ark-ff's generic code for the
/// field, as a user's crate that uses it does (../ours does the same with zelvor's).
pub fn exercise(x: Goldilocks, y: Goldilocks, e: &[u64]) -> (Vec<u8>, bool) {
    use ark_ff::{AdditiveGroup, BigInteger, Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.inverse().unwrap_or(Goldilocks::ONE);
    let root = s.sqrt().unwrap_or(Goldilocks::ZERO);
    let p = inv.pow(e) * root + Goldilocks::from(7u64);
    let back = Goldilocks::from_bigint(p.into_bigint()).unwrap();
    (back.into_bigint().to_bytes_be(), back == x)
}
