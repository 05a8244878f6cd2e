// A type that implements some of the companion's traits itself leaves them out by name, and its
// own implementations keep the bound of generic code.
use core::fmt;
use core::hash::{Hash, Hasher};
use zelvor::{PrimeField, PrimeFieldExtras};

#[derive(PrimeField, PrimeFieldExtras)]
#[PrimeFieldModulus = "97"]
#[PrimeFieldGenerator = "5"]
#[PrimeFieldReprEndianness = "little"]
#[PrimeFieldExtrasSkip = "Display, Hash, From<u8>, from_decimal"]
struct F97([u64; 1]);

impl fmt::Display for F97 {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} mod 97", self.display())
    }
}

impl Hash for F97 {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.to_repr().0.hash(state);
    }
}

impl From<u8> for F97 {
    fn from(v: u8) -> F97 {
        F97::from(u64::from(v) * 2)
    }
}

impl F97 {
    const fn from_decimal(_: &str) -> u8 {
        0
    }
}

fn shown<F: zelvor::PrimeFieldExtras>(x: F) -> String {
    format!("{x} = {:#x}", x)
}

fn main() {
    assert_eq!(shown(F97::from(3u8)), "6 mod 97 = 0x6");
    assert_eq!(F97::from(3u8).to_string(), "6 mod 97");
    assert_eq!(format!("{:x}", F97::from(-1i8)), "60");
    assert_eq!(F97::from_decimal("5"), 0);
    const TEN: F97 = F97::from_canonical_limbs([10]);
    assert_eq!(TEN, F97::from(10u16));
}
