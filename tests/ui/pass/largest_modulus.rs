//! The largest modulus accepted: 2111 bits, 33 limbs, built in the dev profile with debug info
//! (one limb more overflows rustc's stack there). `main` reaches every operation, so each one
//! is compiled, and checks a few identities.
use zelvor::PrimeField;

#[derive(PrimeField)]
#[PrimeFieldModulus = "288341289009145440824959199369284643014611240159269902311804024238678085225501696640673491001084151376371785558404899151281869053793145834520783043327984597804992583650606649370124843192600457309914125784995164661539606209984732396408537686039916753018439955130622247381883654024128001983999597225811178442521407630426819347181527258608595066404437051886244132148537491331803908513089974529872620381653121584169565150264694190133626274772718270991296885163503322076914293832737615128894613172846836705099426619628264939155715961744613089711128138132957723231868566997243501078263051568982316759655348634702666210922070149666307229767301"]
#[PrimeFieldGenerator = "2"]
#[PrimeFieldReprEndianness = "little"]
pub struct Fp([u64; 33]);

fn exercise<F: PrimeField + From<u64>>() {
    let x = F::from(7u64);
    let y = F::from(11u64);
    assert_eq!(x * x.invert().unwrap(), F::ONE);
    assert_eq!((x * x).sqrt().unwrap().square(), x * x);
    assert_eq!(
        F::sqrt_ratio(&(x * x), &y).0.unwrap_u8(),
        F::sqrt(&(x * x * y.invert().unwrap()))
            .is_some()
            .unwrap_u8()
    );
    assert_eq!((x + y) - y, x);
    assert_eq!(-x + x.double(), x);
    assert_eq!(x.cube(), x.pow_vartime([3u64]));
    assert_eq!(x.pow([5u64]), x.square().square() * x);
    assert_eq!(F::from_repr(x.to_repr()).unwrap(), x);
    assert_eq!(F::from_str_vartime("7"), Some(x));
    assert_eq!(x.is_odd().unwrap_u8(), 1);
    assert_eq!(F::ROOT_OF_UNITY.pow_vartime([1u64 << F::S]), F::ONE);
    assert_eq!(
        F::MULTIPLICATIVE_GENERATOR.pow_vartime([1u64 << F::S]),
        F::DELTA
    );
    assert!(bool::from(F::ZERO.is_zero()));
}

fn main() {
    exercise::<Fp>();
}
