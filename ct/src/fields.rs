//! The measured fields. Every frame valgrind attributes to this file is code the derive
//! emitted (its tokens carry the derive's call-site spans); frames in `main.rs` are the
//! harness. Each field has a module of its own, as the constants the derive emits are
//! module-level items.

pub use fq::Fq;
pub use fr::Fr;
pub use m61::M61;

mod m61 {
    /// 2^61 - 1: one limb, m ≡ 3 (mod 4), and a capacity under 64 bits, so that
    /// `from_bytes_mod_order` reads its chunks through `From<u64>`.
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "2305843009213693951"]
    #[PrimeFieldGenerator = "37"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct M61([u64; 1]);
}

mod fr {
    /// BLS12-381 scalar field: 4 limbs, m ≡ 1 (mod 4), so `sqrt` is Tonelli–Shanks.
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "52435875175126190479447740508185965837690552500527637822603658699938581184513"]
    #[PrimeFieldGenerator = "7"]
    #[PrimeFieldReprEndianness = "little"]
    pub struct Fr([u64; 4]);
}

mod fq {
    /// BLS12-381 base field: 6 limbs, m ≡ 3 (mod 4), so `sqrt` is one fixed power.
    #[derive(zelvor::PrimeField)]
    #[PrimeFieldModulus = "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787"]
    #[PrimeFieldGenerator = "2"]
    #[PrimeFieldReprEndianness = "big"]
    pub struct Fq([u64; 6]);
}
