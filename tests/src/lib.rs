//! Fields derived for the tests.
//!
//! Each field lives in a module of its own, because the derive emits its constants (`MODULUS`,
//! `R`, `R2`, `INV`, `S`, ...) at module level. Every field also implements [`Described`], which
//! hands the tests the inputs the derive was given, so that they can rebuild the field with an
//! independent big-integer implementation.
//!
//! The generators are multiplicative generators of their fields, each checked offline against
//! the factorisation of m − 1 (g^((m−1)/q) ≠ 1 for every prime q dividing m − 1); the primes
//! picked for three, seven and eight limbs are 2^s·q + 1 with q prime, so that their m − 1
//! factors plainly. The tests check again that each generator is a quadratic non-residue, with
//! Euler's criterion, which is what the square root relies on.

use core::fmt;

use zelvor::PrimeField;

pub mod rng;

/// What a derived field was made from. The bounds name the derived items that the traits
/// themselves do not promise: the order, the debug form of the representation and the
/// conversions into it.
pub trait Described:
    PrimeField<Repr: fmt::Debug + From<Self> + for<'a> From<&'a Self>> + Ord
{
    /// The struct's name, as the element's debug text starts with it.
    const NAME: &'static str;
    /// The `PrimeFieldModulus` text, in decimal.
    const MODULUS_DEC: &'static str;
    /// The `PrimeFieldGenerator` text, in decimal.
    const GENERATOR_DEC: &'static str;
    /// The number of 64-bit limbs of an element.
    const LIMBS: usize;
    /// Whether the byte representation is most significant byte first.
    const BIG_ENDIAN: bool;
}

/// Derives `$ty` over `[u64; $limbs]` in its own module `$module` and describes it.
macro_rules! field {
    ($module:ident :: $ty:ident, $limbs:tt, $modulus:tt, $generator:tt, $order:tt) => {
        pub mod $module {
            #[derive(::zelvor::PrimeField)]
            #[PrimeFieldModulus = $modulus]
            #[PrimeFieldGenerator = $generator]
            #[PrimeFieldReprEndianness = $order]
            pub struct $ty([u64; $limbs]);

            impl $crate::Described for $ty {
                const NAME: &'static str = stringify!($ty);
                const MODULUS_DEC: &'static str = $modulus;
                const GENERATOR_DEC: &'static str = $generator;
                const LIMBS: usize = $limbs;
                const BIG_ENDIAN: bool = field!(@big $order);
            }
        }
    };
    (@big "big") => {
        true
    };
    (@big "little") => {
        false
    };
}

// Tiny primes: every exponent chain is short, and 3, 13 and 97 make the square root's chain an
// exponent of 1 ((3 + 1) / 4 = 1; t = 3 for 13 and 97).
field!(m3::F3, 1, "3", "2", "little");
field!(m5::F5, 1, "5", "2", "big");
field!(m7::F7, 1, "7", "3", "little");
field!(m13::F13, 1, "13", "2", "big");
field!(m97::F97, 1, "97", "5", "little");

// m − 1 a power of two (t = 1): S = 4, 8, 16.
field!(fermat17::F17, 1, "17", "3", "big");
field!(fermat257::F257, 1, "257", "3", "little");
field!(fermat65537::F65537, 1, "65537", "3", "big");

// 2^61 − 1: one limb, m ≡ 3 (mod 4).
field!(
    mersenne61::Mersenne61,
    1,
    "2305843009213693951",
    "37",
    "little"
);

// The largest prime below 2^63: 2m is just below 2^64, so sums of the largest elements use the
// limb's top bit.
field!(below63::P63, 1, "9223372036854775783", "3", "big");

// 2^64 − 2^32 + 1: 64 bits need two limbs (2m > 2^64), S = 32; both byte orders.
field!(
    goldilocks::Goldilocks,
    2,
    "18446744069414584321",
    "7",
    "little"
);
field!(
    goldilocks_be::GoldilocksBe,
    2,
    "18446744069414584321",
    "7",
    "big"
);

// 2^127 − 1: two limbs, every bit of the lower 127 used.
field!(
    mersenne127::Mersenne127,
    2,
    "170141183460469231731687303715884105727",
    "43",
    "big"
);

// Three limbs: 2^20 · q + 1 with q prime, S = 20.
field!(
    limbs3::P190,
    3,
    "1569275433846670190958947355801916604025588861091821125633",
    "3",
    "little"
);

// 2^255 − 19: S = 2.
field!(
    curve25519::Fp25519,
    4,
    "57896044618658097711785492504343953926634992332820282019728792003956564819949",
    "2",
    "big"
);

// The BLS12-381 scalar field, S = 32; both byte orders.
field!(
    bls12_381_fr::Fr,
    4,
    "52435875175126190479447740508185965837690552500527637822603658699938581184513",
    "7",
    "little"
);
field!(
    bls12_381_fr_be::FrBe,
    4,
    "52435875175126190479447740508185965837690552500527637822603658699938581184513",
    "7",
    "big"
);

// The secp256k1 base field: 256 bits need five limbs.
field!(
    secp256k1::Secp256k1Fp,
    5,
    "115792089237316195423570985008687907853269984665640564039457584007908834671663",
    "3",
    "little"
);

// The BLS12-381 base field: six limbs, m ≡ 3 (mod 4).
field!(
    bls12_381_fq::Fq,
    6,
    "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787",
    "2",
    "big"
);

// Seven limbs: 4q + 1 with q prime, S = 2.
field!(
    limbs7::P446,
    7,
    "181709681073901722637330951972001133588410340171829515070372549795159822028349480831547762678440891390190630401566544483383650407056237",
    "2",
    "little"
);

// Eight limbs: a safe prime 2q + 1 of 510 bits.
field!(
    limbs8::P510,
    8,
    "3351951982485649274893506249551461531869841455148098344430890360930441007518386744200468574541725856922507964546621512713438470702986642486608412251494847",
    "5",
    "big"
);

// 2^521 − 1: nine limbs.
field!(
    mersenne521::Mersenne521,
    9,
    "6864797660130609714981900799081393217269435300143305409394463459185543183397656052122559640661454554977296311391480858037121987999716643812574028291115057151",
    "3",
    "little"
);

// The largest prime below 2^4096, the largest modulus accepted: 65 limbs. (Its code overflows
// rustc's stack when built with debug information, so the workspace builds this crate without.)
field!(
    largest::P4096,
    65,
    "1044388881413152506691752710716624382579964249047383780384233483283953907971557456848826811934997558340890106714439262837987573438185793607263236087851365277945956976543709998340361590134383718314428070011855946226376318839397712745672334684344586617496807908705803704071284048740118609114467977783598029006686938976881787785946905630190260940599579453432823469303026696443059025015972399867714215541693835559885291486318237914434496734087811872639496475100189041349008417061675093668333850551032972088269550769983616369411933015213796825837188091833656751221318492846368125550225998300412344784862595674492194617023806505913245610825731835380087608622102834270197698202313169017678006675195485079921636419370285375124784014907159135459982790513399611551794271106831134090584272884279791554849782954323534517065223269061394905987693002122963395687782878948440616007412945674919823050571642377154816321380631045902916136926708342856440730447899971901781465763473223850267253059899795996090799469201774624817718449867455659250178329070473119433165550807568221846571746373296884912819520317457002440926616910874148385078411929804522981857338977648103126085903001302413467189726673216491511131602920781738033436090243804708340403154187787",
    "2",
    "big"
);
