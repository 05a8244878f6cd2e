//! The measured fields, one entry each. Every frame valgrind attributes to this file is code the
//! derives emitted (their tokens carry the call-site spans of the derives, which are here);
//! frames in `main.rs` are the harness. Each field has a module of its own, as the constants
//! the derive emits are module-level items, and derives the companion too, so that its items
//! are measured on every arithmetic.

/// A measured field, as `zelvor-ct fields` lists it for `scripts/ct-check`.
pub struct Field {
    /// Its name on the command line.
    pub name: &'static str,
    pub limbs: usize,
    /// `default` or `constant_time` (`#[PrimeFieldArithmetic = "constant-time"]`).
    pub arithmetic: &'static str,
    /// What it is and which of the emitted code's forms it selects.
    pub about: &'static str,
}

/// `name: Type(limbs) arithmetic, modulus, generator, byte order of the representation,
/// "what it shows";` for each field: declares the field and lists it in [`FIELDS`] and
/// [`run_on`].
macro_rules! fields {
    ($($field:ident: $name:ident($limbs:tt) $arithmetic:ident, $modulus:tt, $generator:tt,
       $endianness:tt, $about:tt;)*) => {
        $(
            mod $field {
                fields!(@derive $arithmetic $name $limbs $modulus $generator $endianness);
            }
            pub use $field::$name;

            impl crate::Constructors for $name {
                fn from_decimal(s: &str) -> Self {
                    $name::from_decimal(s)
                }

                fn from_canonical_limbs(limbs: &[u64]) -> Self {
                    $name::from_canonical_limbs(limbs.try_into().expect("the field's limbs"))
                }
            }
        )*

        /// Every measured field.
        pub const FIELDS: &[Field] = &[$(Field {
            name: stringify!($field),
            limbs: $limbs,
            arithmetic: stringify!($arithmetic),
            about: $about,
        }),*];

        /// Runs `op` on the field named `field`: `None` for an unknown field.
        pub fn run_on(field: &str, op: &str) -> Option<Option<String>> {
            match field {
                $(stringify!($field) => Some(crate::run::<$name>(op)),)*
                _ => None,
            }
        }
    };
    (@derive default $name:ident $limbs:tt $modulus:tt $generator:tt $endianness:tt) => {
        #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
        #[PrimeFieldModulus = $modulus]
        #[PrimeFieldGenerator = $generator]
        #[PrimeFieldReprEndianness = $endianness]
        pub struct $name([u64; $limbs]);
    };
    (@derive constant_time $name:ident $limbs:tt $modulus:tt $generator:tt $endianness:tt) => {
        #[derive(zelvor::PrimeField, zelvor::PrimeFieldExtras)]
        #[PrimeFieldArithmetic = "constant-time"]
        #[PrimeFieldModulus = $modulus]
        #[PrimeFieldGenerator = $generator]
        #[PrimeFieldReprEndianness = $endianness]
        pub struct $name([u64; $limbs]);
    };
}

fields! {
    m61: M61(1) default, "2305843009213693951", "37", "little",
        "2^61 - 1, sqrt by one fixed power; from_bytes_mod_order through From<u64>";
    f65537: F65537(1) default, "65537", "3", "big",
        "2^16 + 1, m - 1 = 2^16 (t = 1), sqrt by Tonelli-Shanks from ONE";
    fr: Fr(4) default,
        "52435875175126190479447740508185965837690552500527637822603658699938581184513", "7",
        "little", "BLS12-381 scalar field, sqrt by Tonelli-Shanks";
    fq: Fq(6) default,
        "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787",
        "2", "big", "BLS12-381 base field, sqrt by one fixed power";
    f9: F9(9) default,
        "61832600374204890111579359998968343660974617541239075309025268940680182377063790266331521865025225087112371875976283612724830038623810953484774759679687015827205438231016879",
        "13", "little", "a 575-bit prime, m - 1 = 2 times 24-bit primes, sqrt by one fixed power";
    ct_gold: CtGold(1) constant_time, "18446744069414584321", "7", "little",
        "2^64 - 2^32 + 1 (full width), m - 1 = 2^32 t";
    ct_65537: Ct65537(1) constant_time, "65537", "3", "big", "2^16 + 1, m - 1 = 2^16 (t = 1)";
    ct_secp: CtSecp(4) constant_time,
        "115792089237316195423570985008687907853269984665640564039457584007908834671663", "3",
        "big", "secp256k1 p (full width), m = 3 (mod 4)";
    ct_25519: Ct25519(4) constant_time,
        "57896044618658097711785492504343953926634992332820282019728792003956564819949", "2",
        "little", "2^255 - 19, m = 5 (mod 8)";
    ct_fr: CtFr(4) constant_time,
        "52435875175126190479447740508185965837690552500527637822603658699938581184513", "7",
        "little", "BLS12-381 scalar field, m - 1 = 2^32 t";
    ct_fq: CtFq(6) constant_time,
        "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559787",
        "2", "big", "BLS12-381 base field, m = 3 (mod 4)";
    ct_f9: CtF9(9) constant_time,
        "247330401473104534060502521019647190035131349101211839914063056092897225106531867170316401061243044989597671426016139339351365034306751209967546155101893167916606772148698347",
        "3", "little", "2^576 - 789 (full width), m = 3 (mod 4)";
}
