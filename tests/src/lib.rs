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

/// The items of `#[derive(PrimeFieldExtras)]`, for tests generic over the fields: its traits as
/// bounds, and its inherent constructors and operators on references as methods.
pub trait Companion:
    Described
    // Every derived field has the bound generic code writes.
    + zelvor::PrimeFieldExtras
    + zelvor::derive::zeroize::Zeroize
{
    /// `from_decimal`, at run time.
    fn from_decimal(s: &str) -> Self;
    /// `from_canonical_limbs`; `limbs` has exactly the field's limb count.
    fn from_canonical_limbs(limbs: &[u64]) -> Self;
    /// `&a + &b`, `&a - &b`, `&a * &b` and `&a / &b`.
    fn by_reference(a: &Self, b: &Self) -> [Self; 4];
    /// `-&a`.
    fn neg_by_reference(a: &Self) -> Self;
}

/// Derives `$ty` over `[u64; $limbs]` with both derives in its own module `$module` and
/// describes it.
/// With `ct` first, the field takes `#[PrimeFieldArithmetic = "constant-time"]`.
macro_rules! field {
    (ct $module:ident :: $ty:ident, $limbs:tt, $modulus:tt, $generator:tt, $order:tt) => {
        field!(@derive [#[PrimeFieldArithmetic = "constant-time"]] $module::$ty, $limbs, $modulus, $generator, $order);
    };
    ($module:ident :: $ty:ident, $limbs:tt, $modulus:tt, $generator:tt, $order:tt) => {
        field!(@derive [] $module::$ty, $limbs, $modulus, $generator, $order);
    };
    (@derive [$($arithmetic:tt)*] $module:ident :: $ty:ident, $limbs:tt, $modulus:tt, $generator:tt, $order:tt) => {
        pub mod $module {
            #[derive(::zelvor::PrimeField, ::zelvor::PrimeFieldExtras)]
            #[PrimeFieldModulus = $modulus]
            #[PrimeFieldGenerator = $generator]
            #[PrimeFieldReprEndianness = $order]
            #[PrimeFieldExtrasWith = "serde, zeroize"]
            $($arithmetic)*
            pub struct $ty([u64; $limbs]);

            impl $crate::Described for $ty {
                const NAME: &'static str = stringify!($ty);
                const MODULUS_DEC: &'static str = $modulus;
                const GENERATOR_DEC: &'static str = $generator;
                const LIMBS: usize = $limbs;
                const BIG_ENDIAN: bool = field!(@big $order);
            }

            impl $crate::Companion for $ty {
                fn from_decimal(s: &str) -> Self {
                    $ty::from_decimal(s)
                }
                fn from_canonical_limbs(limbs: &[u64]) -> Self {
                    $ty::from_canonical_limbs(limbs.try_into().expect("one word a limb"))
                }
                fn by_reference(a: &Self, b: &Self) -> [Self; 4] {
                    [a + b, a - b, a * b, a / b]
                }
                fn neg_by_reference(a: &Self) -> Self {
                    -a
                }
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

// The largest prime below 2^2111, the largest modulus accepted: 33 limbs. m − 1 is
// 2 · 3 · 5 · 31 times a composite of 2101 bits not factored; 2 is a quadratic non-residue
// outside the subgroups of order 3, 5 and 31, not checked to generate the whole group.
field!(
    largest::P2111,
    33,
    "298071770112995961573151208344229170644601737337276531396496563516926682882509294098861283775988647754107661515896577528576973012815971674721783232351791980182391108442359327818977685941944642761840340771341311496242999227211127173102594134991029165424082907109264216152479229258236337660599961788218064373097020015194093906827353480656426394023880457320259986719591094111378008712332410615490808081055881486685596139454455470515573522777869253417127364258562406378395291590587381057668913848885536296538279480926968101984845429726700309248685383000934158608672074535819384315198430419239202590733449660873839145366806740439828736769861",
    "2",
    "big"
);

// The constant-time arithmetic (2^(64N) > m): at each limb count the prime just above
// 2^(64(N-1)) and the one just below 2^(64N) (top bit set, so sums and products carry out of
// the top limb; for 33 limbs, below the largest accepted modulus), in alternating byte orders;
// and named fields, secp256k1 and P-256 in four limbs.
field!(
    ct ct_lo1::CtLo1,
    1,
    "9223372036854775837",
    "5",
    "little"
);
field!(
    ct ct_hi1::CtHi1,
    1,
    "18446744073709551557",
    "2",
    "big"
);
field!(
    ct ct_lo2::CtLo2,
    2,
    "18446744073709551629",
    "2",
    "little"
);
field!(
    ct ct_hi2::CtHi2,
    2,
    "340282366920938463463374607431768211297",
    "5",
    "big"
);
field!(
    ct ct_lo3::CtLo3,
    3,
    "340282366920938463463374607431768211507",
    "2",
    "little"
);
field!(
    ct ct_hi3::CtHi3,
    3,
    "6277101735386680763835789423207666416102355444464034512659",
    "7",
    "big"
);
field!(
    ct ct_lo4::CtLo4,
    4,
    "6277101735386680763835789423207666416102355444464034513029",
    "2",
    "little"
);
field!(
    ct ct_hi4::CtHi4,
    4,
    "115792089237316195423570985008687907853269984665640564039457584007913129639747",
    "2",
    "big"
);
field!(
    ct ct_lo5::CtLo5,
    5,
    "115792089237316195423570985008687907853269984665640564039457584007913129640233",
    "5",
    "little"
);
field!(
    ct ct_hi5::CtHi5,
    5,
    "2135987035920910082395021706169552114602704522356652769947041607822219725780640550022962086936379",
    "2",
    "big"
);
field!(
    ct ct_lo6::CtLo6,
    6,
    "2135987035920910082395021706169552114602704522356652769947041607822219725780640550022962086936603",
    "3",
    "little"
);
field!(
    ct ct_hi6::CtHi6,
    6,
    "39402006196394479212279040100143613805079739270465446667948293404245721771497210611414266254884915640806627990306499",
    "2",
    "big"
);
field!(
    ct ct_lo9::CtLo9,
    9,
    "13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874298166903427690031858186486050853753882811946569946433649006084171",
    "2",
    "little"
);
field!(
    ct ct_hi9::CtHi9,
    9,
    "247330401473104534060502521019647190035131349101211839914063056092897225106531867170316401061243044989597671426016139339351365034306751209967546155101893167916606772148698347",
    "3",
    "big"
);
field!(
    ct ct_lo17::CtLo17,
    17,
    "179769313486231590772930519078902473361797697894230657273430081157732675805500963132708477322407536021120113879871393357658789768814416622492847430639474124377767893424865485276302219601246094119453082952085005768838150682342462881473913110540827237163350510684586298239947245938479716304835356329624224137859",
    "2",
    "little"
);
field!(
    ct ct_hi17::CtHi17,
    17,
    "3316158518186977171087283760642741158699936149735704467159471849921418683482035763477878926564345847729145083728966646356210626353328840324989147544629059746554141479347263264595425816446455256534872353644097455203319930608430165174159005378955830171087831965898486080345430665055936553487340789901656166618033483630075818540967",
    "5",
    "big"
);
field!(
    ct ct_lo33::CtLo33,
    33,
    "32317006071311007300714876688669951960444102669715484032130345427524655138867890893197201411522913463688717960921898019494119559150490921095088152386448283120630877367300996091750197750389652106796057638384067568276792218642619756161838094338476170470581645852036305042887575891541065808607552399123930385521914333389668342420684974786564569494856176035326322058077805659331026192708460314150258592864177116725943603718461857357598351152301645904403697613233287231227125684710820209725157101726931323469678542580656697935045997268352998638215525166389437335543602135433229604645318478604952148193555853611059596231637",
    "2",
    "little"
);
field!(
    ct ct_hi33::CtHi33,
    33,
    "298071770112995961573151208344229170644601737337276531396496563516926682882509294098861283775988647754107661515896577528576973012815971674721783232351791980182391108442359327818977685941944642761840340771341311496242999227211127173102594134991029165424082907109264216152479229258236337660599961788218064373097020015194093906827353480656426394023880457320259986719591094111378008712332410615490808081055881486685596139454455470515573522777869253417127364258562406378395291590587381057668913848885536296538279480926968101984845429726700309248685383000934158608672074535819384315198430419239202590733449660873839145366806740439828736769861",
    "2",
    "big"
);
field!(
    ct ct_secp256k1::CtSecp256k1Fp,
    4,
    "115792089237316195423570985008687907853269984665640564039457584007908834671663",
    "3",
    "little"
);
field!(
    ct ct_p256::CtP256,
    4,
    "115792089210356248762697446949407573530086143415290314195533631308867097853951",
    "6",
    "big"
);
field!(
    ct ct_goldilocks::CtGoldilocks,
    1,
    "18446744069414584321",
    "7",
    "little"
);
field!(
    ct ct_bls12_381_fr::CtFr,
    4,
    "52435875175126190479447740508185965837690552500527637822603658699938581184513",
    "7",
    "little"
);
field!(
    ct ct_bls12_381_fq::CtFq,
    6,
    "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787",
    "2",
    "big"
);
