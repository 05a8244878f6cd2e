use ark_ff::fields::{Fp256, MontBackend, MontConfig};

#[derive(MontConfig)]
#[modulus = "115792089237316195423570985008687907853269984665640564039457584007908834671663"]
#[generator = "3"]
pub struct Secp256k1Config;
pub type Fp = Fp256<MontBackend<Secp256k1Config, 4>>;

/// Every kind of operation once, so that the build instantiates ark-ff's generic code for the
/// field, as a user's crate that uses it does (../ours does the same with zelvor's).
pub fn exercise(x: Fp, y: Fp, e: &[u64]) -> (Vec<u8>, bool) {
    use ark_ff::{AdditiveGroup, BigInteger, Field, PrimeField};
    let s = (x + y) * (x - y) + x.square() + y.double() - x;
    let inv = s.inverse().unwrap_or(Fp::ONE);
    let root = s.sqrt().unwrap_or(Fp::ZERO);
    let p = inv.pow(e) * root + Fp::from(7u64);
    let back = Fp::from_bigint(p.into_bigint()).unwrap();
    (back.into_bigint().to_bytes_be(), back == x)
}
