//! The items of `#[derive(PrimeFieldExtras)]` on the derived fields of `zelvor_tests`, checked
//! against `num_bigint`: the constant constructors (in `const` items and at run time), the
//! integer conversions, formatting, hashing, the operators on references, division, the
//! Legendre symbol, serde on the type itself and zeroize. The fields of 1, 4, 5, 6 and 33 limbs
//! are checked throughout, with both byte orders among them.

// The borrowed forms of the operators are what is under test.
#![allow(clippy::op_ref)]

use std::collections::HashSet;
use std::fmt::Debug;
use std::hash::{BuildHasher, RandomState};
use std::panic::{catch_unwind, AssertUnwindSafe};

use num_bigint::{BigInt, BigUint, Sign};
use num_traits::{One, Zero};
use zelvor::derive::extras::DIVISION_BY_ZERO;
use zelvor::derive::zeroize::Zeroize;
use zelvor::helpers::{is_square, legendre};
use zelvor::{ParseFieldError, PrimeField};
use zelvor_tests::rng::SplitMix64;
use zelvor_tests::Companion;

/// `const` items of each field built from decimal texts (with `+` and `_` among them) and from
/// limbs, each with the plain decimal text that `from_str_vartime` reads.
macro_rules! const_cases {
    ($module:ident, $ty:ty, [$(($text:expr, $plain:expr)),* $(,)?], [$(($limbs:expr, $value:expr)),* $(,)?]) => {
        mod $module {
            pub const FROM_TEXT: &[($ty, &str)] = &[$((<$ty>::from_decimal($text), $plain)),*];
            pub static FROM_LIMBS: &[($ty, &str)] =
                &[$((<$ty>::from_canonical_limbs($limbs), $value)),*];
        }
    };
}

const_cases!(
    mersenne61,
    zelvor_tests::mersenne61::Mersenne61,
    [
        ("0", "0"),
        ("+1", "1"),
        ("2", "2"),
        ("2305843009213693950", "2305843009213693950"),
        ("+1152921504606846975", "1152921504606846975"),
        ("1_152_921_504_606_846_976", "1152921504606846976"),
    ],
    [
        ([0x0], "0"),
        ([0x1], "1"),
        ([0x2], "2"),
        ([0x1ffffffffffffffe], "2305843009213693950"),
    ]
);
const_cases!(
    bls12_381_fr,
    zelvor_tests::bls12_381_fr::Fr,
    [
        ("0", "0"),
        (
            "+1",
            "1"
        ),
        ("2", "2"),
        (
            "52435875175126190479447740508185965837690552500527637822603658699938581184512",
            "52435875175126190479447740508185965837690552500527637822603658699938581184512"
        ),
        (
            "+26217937587563095239723870254092982918845276250263818911301829349969290592256",
            "26217937587563095239723870254092982918845276250263818911301829349969290592256"
        ),
        (
            "26_217_937_587_563_095_239_723_870_254_092_982_918_845_276_250_263_818_911_301_829_349_969_290_592_257",
            "26217937587563095239723870254092982918845276250263818911301829349969290592257"
        ),
        ("18446744073709551615", "18446744073709551615"),
        (
            "+18446744073709551616",
            "18446744073709551616"
        ),
        (
            "6_277_101_735_386_680_763_835_789_423_207_666_416_102_355_444_464_034_512_895",
            "6277101735386680763835789423207666416102355444464034512895"
        ),
        ("6277101735386680763835789423207666416102355444464034512896", "6277101735386680763835789423207666416102355444464034512896"),
    ],
    [
        ([0x0, 0x0, 0x0, 0x0], "0"),
        ([0x1, 0x0, 0x0, 0x0], "1"),
        ([0x2, 0x0, 0x0, 0x0], "2"),
        ([0xffffffff00000000, 0x53bda402fffe5bfe, 0x3339d80809a1d805, 0x73eda753299d7d48], "52435875175126190479447740508185965837690552500527637822603658699938581184512"),
    ]
);
const_cases!(
    secp256k1,
    zelvor_tests::secp256k1::Secp256k1Fp,
    [
        ("0", "0"),
        (
            "+1",
            "1"
        ),
        ("2", "2"),
        (
            "115792089237316195423570985008687907853269984665640564039457584007908834671662",
            "115792089237316195423570985008687907853269984665640564039457584007908834671662"
        ),
        (
            "+57896044618658097711785492504343953926634992332820282019728792003954417335831",
            "57896044618658097711785492504343953926634992332820282019728792003954417335831"
        ),
        (
            "57_896_044_618_658_097_711_785_492_504_343_953_926_634_992_332_820_282_019_728_792_003_954_417_335_832",
            "57896044618658097711785492504343953926634992332820282019728792003954417335832"
        ),
        ("18446744073709551615", "18446744073709551615"),
        (
            "+18446744073709551616",
            "18446744073709551616"
        ),
    ],
    [
        ([0x0, 0x0, 0x0, 0x0, 0x0], "0"),
        ([0x1, 0x0, 0x0, 0x0, 0x0], "1"),
        ([0x2, 0x0, 0x0, 0x0, 0x0], "2"),
        ([0xfffffffefffffc2e, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0x0], "115792089237316195423570985008687907853269984665640564039457584007908834671662"),
    ]
);
const_cases!(
    bls12_381_fq,
    zelvor_tests::bls12_381_fq::Fq,
    [
        ("0", "0"),
        (
            "+1",
            "1"
        ),
        ("2", "2"),
        (
            "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559786",
            "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559786"
        ),
        (
            "+2001204777610833696708894912867952078278441409969503942666029068062015825245418932221343814564507832018947136279893",
            "2001204777610833696708894912867952078278441409969503942666029068062015825245418932221343814564507832018947136279893"
        ),
        (
            "2_001_204_777_610_833_696_708_894_912_867_952_078_278_441_409_969_503_942_666_029_068_062_015_825_245_418_932_221_343_814_564_507_832_018_947_136_279_894",
            "2001204777610833696708894912867952078278441409969503942666029068062015825245418932221343814564507832018947136279894"
        ),
        ("18446744073709551615", "18446744073709551615"),
        (
            "+18446744073709551616",
            "18446744073709551616"
        ),
        (
            "2_135_987_035_920_910_082_395_021_706_169_552_114_602_704_522_356_652_769_947_041_607_822_219_725_780_640_550_022_962_086_936_575",
            "2135987035920910082395021706169552114602704522356652769947041607822219725780640550022962086936575"
        ),
        (
            "2135987035920910082395021706169552114602704522356652769947041607822219725780640550022962086936576",
            "2135987035920910082395021706169552114602704522356652769947041607822219725780640550022962086936576"
        ),
    ],
    [
        ([0x0, 0x0, 0x0, 0x0, 0x0, 0x0], "0"),
        ([0x1, 0x0, 0x0, 0x0, 0x0, 0x0], "1"),
        ([0x2, 0x0, 0x0, 0x0, 0x0, 0x0], "2"),
        ([0xb9feffffffffaaaa, 0x1eabfffeb153ffff, 0x6730d2a0f6b0f624, 0x64774b84f38512bf, 0x4b1ba7b6434bacd7, 0x1a0111ea397fe69a], "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687629129015664037894272559786"),
    ]
);
const_cases!(
    largest,
    zelvor_tests::largest::P2111,
    [
        ("0", "0"),
        (
            "+1",
            "1"
        ),
        ("2", "2"),
        (
            "298071770112995961573151208344229170644601737337276531396496563516926682882509294098861283775988647754107661515896577528576973012815971674721783232351791980182391108442359327818977685941944642761840340771341311496242999227211127173102594134991029165424082907109264216152479229258236337660599961788218064373097020015194093906827353480656426394023880457320259986719591094111378008712332410615490808081055881486685596139454455470515573522777869253417127364258562406378395291590587381057668913848885536296538279480926968101984845429726700309248685383000934158608672074535819384315198430419239202590733449660873839145366806740439828736769860",
            "298071770112995961573151208344229170644601737337276531396496563516926682882509294098861283775988647754107661515896577528576973012815971674721783232351791980182391108442359327818977685941944642761840340771341311496242999227211127173102594134991029165424082907109264216152479229258236337660599961788218064373097020015194093906827353480656426394023880457320259986719591094111378008712332410615490808081055881486685596139454455470515573522777869253417127364258562406378395291590587381057668913848885536296538279480926968101984845429726700309248685383000934158608672074535819384315198430419239202590733449660873839145366806740439828736769860"
        ),
        (
            "+149035885056497980786575604172114585322300868668638265698248281758463341441254647049430641887994323877053830757948288764288486506407985837360891616175895990091195554221179663909488842970972321380920170385670655748121499613605563586551297067495514582712041453554632108076239614629118168830299980894109032186548510007597046953413676740328213197011940228660129993359795547055689004356166205307745404040527940743342798069727227735257786761388934626708563682129281203189197645795293690528834456924442768148269139740463484050992422714863350154624342691500467079304336037267909692157599215209619601295366724830436919572683403370219914368384930",
            "149035885056497980786575604172114585322300868668638265698248281758463341441254647049430641887994323877053830757948288764288486506407985837360891616175895990091195554221179663909488842970972321380920170385670655748121499613605563586551297067495514582712041453554632108076239614629118168830299980894109032186548510007597046953413676740328213197011940228660129993359795547055689004356166205307745404040527940743342798069727227735257786761388934626708563682129281203189197645795293690528834456924442768148269139740463484050992422714863350154624342691500467079304336037267909692157599215209619601295366724830436919572683403370219914368384930"
        ),
        (
            "149_035_885_056_497_980_786_575_604_172_114_585_322_300_868_668_638_265_698_248_281_758_463_341_441_254_647_049_430_641_887_994_323_877_053_830_757_948_288_764_288_486_506_407_985_837_360_891_616_175_895_990_091_195_554_221_179_663_909_488_842_970_972_321_380_920_170_385_670_655_748_121_499_613_605_563_586_551_297_067_495_514_582_712_041_453_554_632_108_076_239_614_629_118_168_830_299_980_894_109_032_186_548_510_007_597_046_953_413_676_740_328_213_197_011_940_228_660_129_993_359_795_547_055_689_004_356_166_205_307_745_404_040_527_940_743_342_798_069_727_227_735_257_786_761_388_934_626_708_563_682_129_281_203_189_197_645_795_293_690_528_834_456_924_442_768_148_269_139_740_463_484_050_992_422_714_863_350_154_624_342_691_500_467_079_304_336_037_267_909_692_157_599_215_209_619_601_295_366_724_830_436_919_572_683_403_370_219_914_368_384_931",
            "149035885056497980786575604172114585322300868668638265698248281758463341441254647049430641887994323877053830757948288764288486506407985837360891616175895990091195554221179663909488842970972321380920170385670655748121499613605563586551297067495514582712041453554632108076239614629118168830299980894109032186548510007597046953413676740328213197011940228660129993359795547055689004356166205307745404040527940743342798069727227735257786761388934626708563682129281203189197645795293690528834456924442768148269139740463484050992422714863350154624342691500467079304336037267909692157599215209619601295366724830436919572683403370219914368384931"
        ),
        ("18446744073709551615", "18446744073709551615"),
        (
            "+18446744073709551616",
            "18446744073709551616"
        ),
        (
            "32_317_006_071_311_007_300_714_876_688_669_951_960_444_102_669_715_484_032_130_345_427_524_655_138_867_890_893_197_201_411_522_913_463_688_717_960_921_898_019_494_119_559_150_490_921_095_088_152_386_448_283_120_630_877_367_300_996_091_750_197_750_389_652_106_796_057_638_384_067_568_276_792_218_642_619_756_161_838_094_338_476_170_470_581_645_852_036_305_042_887_575_891_541_065_808_607_552_399_123_930_385_521_914_333_389_668_342_420_684_974_786_564_569_494_856_176_035_326_322_058_077_805_659_331_026_192_708_460_314_150_258_592_864_177_116_725_943_603_718_461_857_357_598_351_152_301_645_904_403_697_613_233_287_231_227_125_684_710_820_209_725_157_101_726_931_323_469_678_542_580_656_697_935_045_997_268_352_998_638_215_525_166_389_437_335_543_602_135_433_229_604_645_318_478_604_952_148_193_555_853_611_059_596_230_655",
            "32317006071311007300714876688669951960444102669715484032130345427524655138867890893197201411522913463688717960921898019494119559150490921095088152386448283120630877367300996091750197750389652106796057638384067568276792218642619756161838094338476170470581645852036305042887575891541065808607552399123930385521914333389668342420684974786564569494856176035326322058077805659331026192708460314150258592864177116725943603718461857357598351152301645904403697613233287231227125684710820209725157101726931323469678542580656697935045997268352998638215525166389437335543602135433229604645318478604952148193555853611059596230655"
        ),
        (
            "32317006071311007300714876688669951960444102669715484032130345427524655138867890893197201411522913463688717960921898019494119559150490921095088152386448283120630877367300996091750197750389652106796057638384067568276792218642619756161838094338476170470581645852036305042887575891541065808607552399123930385521914333389668342420684974786564569494856176035326322058077805659331026192708460314150258592864177116725943603718461857357598351152301645904403697613233287231227125684710820209725157101726931323469678542580656697935045997268352998638215525166389437335543602135433229604645318478604952148193555853611059596230656",
            "32317006071311007300714876688669951960444102669715484032130345427524655138867890893197201411522913463688717960921898019494119559150490921095088152386448283120630877367300996091750197750389652106796057638384067568276792218642619756161838094338476170470581645852036305042887575891541065808607552399123930385521914333389668342420684974786564569494856176035326322058077805659331026192708460314150258592864177116725943603718461857357598351152301645904403697613233287231227125684710820209725157101726931323469678542580656697935045997268352998638215525166389437335543602135433229604645318478604952148193555853611059596230656"
        ),
    ],
    [
        ([0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0], "0"),
        ([0x1, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0], "1"),
        ([0x2, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0], "2"),
        ([0xffffffffffffff44, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0x7fffffffffffffff], "298071770112995961573151208344229170644601737337276531396496563516926682882509294098861283775988647754107661515896577528576973012815971674721783232351791980182391108442359327818977685941944642761840340771341311496242999227211127173102594134991029165424082907109264216152479229258236337660599961788218064373097020015194093906827353480656426394023880457320259986719591094111378008712332410615490808081055881486685596139454455470515573522777869253417127364258562406378395291590587381057668913848885536296538279480926968101984845429726700309248685383000934158608672074535819384315198430419239202590733449660873839145366806740439828736769860"),
    ]
);

fn check_consts<F: PrimeField + Debug>(cases: &[(F, &str)]) {
    for (constant, text) in cases {
        assert_eq!(Some(*constant), F::from_str_vartime(text), "{text}");
    }
}

#[test]
fn const_items_match_from_str_vartime() {
    check_consts(mersenne61::FROM_TEXT);
    check_consts(mersenne61::FROM_LIMBS);
    check_consts(bls12_381_fr::FROM_TEXT);
    check_consts(bls12_381_fr::FROM_LIMBS);
    check_consts(secp256k1::FROM_TEXT);
    check_consts(secp256k1::FROM_LIMBS);
    check_consts(bls12_381_fq::FROM_TEXT);
    check_consts(bls12_381_fq::FROM_LIMBS);
    check_consts(largest::FROM_TEXT);
    check_consts(largest::FROM_LIMBS);
}

fn modulus<F: Companion>() -> BigUint {
    F::MODULUS_DEC.parse().unwrap()
}

/// The canonical value of `x`, read from its representation.
fn value<F: Companion>(x: &F) -> BigUint {
    let repr = x.to_repr();
    if F::BIG_ENDIAN {
        BigUint::from_bytes_be(repr.as_ref())
    } else {
        BigUint::from_bytes_le(repr.as_ref())
    }
}

/// The element of canonical value `v` < m, through `from_repr`.
fn element<F: Companion>(v: &BigUint) -> F {
    let mut repr = F::Repr::default();
    let bytes = repr.as_mut();
    let len = bytes.len();
    let le = v.to_bytes_le();
    for (i, b) in le.iter().enumerate() {
        let at = if F::BIG_ENDIAN { len - 1 - i } else { i };
        bytes[at] = *b;
    }
    F::from_repr(repr).unwrap()
}

fn random_value<F: Companion>(rng: &mut SplitMix64) -> BigUint {
    let m = modulus::<F>();
    let words: Vec<u32> = (0..2 * F::LIMBS + 2)
        .flat_map(|_| {
            let w = rng.next_word();
            [w as u32, (w >> 32) as u32]
        })
        .collect();
    BigUint::from_slice(&words) % m
}

/// Edge values and random ones, all below m.
fn values<F: Companion>(rng: &mut SplitMix64, random: usize) -> Vec<BigUint> {
    let m = modulus::<F>();
    let mut out = vec![
        BigUint::zero(),
        BigUint::one(),
        &m - 1u32,
        &m >> 1,
        (&m >> 1) + 1u32,
    ];
    for k in 1..F::LIMBS {
        out.push((BigUint::one() << (64 * k)) - 1u32);
        out.push(BigUint::one() << (64 * k));
    }
    out.retain(|v| *v < m);
    out.extend((0..random).map(|_| random_value::<F>(rng)));
    out
}

/// The limbs of `v`, least significant first, exactly as many as the field has.
fn limbs<F: Companion>(v: &BigUint) -> Vec<u64> {
    let mut out = v.to_u64_digits();
    out.resize(F::LIMBS, 0);
    out
}

/// The panic message of `f`, which must panic.
fn panic_message(f: impl FnOnce()) -> String {
    let payload = catch_unwind(AssertUnwindSafe(f)).expect_err("panics");
    match payload.downcast::<String>() {
        Ok(s) => *s,
        Err(payload) => (*payload.downcast::<&str>().expect("a text")).to_owned(),
    }
}

fn ignore<T>(_: T) {}

/// `s` with `_` after every digit but the last, and a leading `+`.
fn decorated(s: &str) -> String {
    let mut out = String::from("+");
    for (i, c) in s.chars().enumerate() {
        if i > 0 {
            out.push('_');
        }
        out.push(c);
    }
    out
}

fn constructors<F: Companion>() {
    let mut rng = SplitMix64::new(F::LIMBS as u64);
    let m = modulus::<F>();
    for v in values::<F>(&mut rng, 20) {
        let want = element::<F>(&v);
        let text = v.to_string();
        assert_eq!(F::from_decimal(&text), want, "{text}");
        assert_eq!(F::from_decimal(&decorated(&text)), want, "{text}");
        assert_eq!(decorated(&text).parse::<F>(), Ok(want), "{text}");
        assert_eq!(F::from_canonical_limbs(&limbs::<F>(&v)), want, "{text}");
    }
    // Never a reduced value.
    let not_below = [
        m.clone(),
        &m + 1u32,
        (BigUint::one() << (64 * F::LIMBS)) - 1u32,
    ];
    for v in &not_below {
        let text = v.to_string();
        let message = panic_message(|| ignore(F::from_decimal(&text)));
        assert_eq!(
            message, "the number is not below the field's modulus",
            "{text}"
        );
        assert_eq!(text.parse::<F>(), Err(ParseFieldError::NotBelowModulus));
        let message = panic_message(|| ignore(F::from_canonical_limbs(&limbs::<F>(v))));
        assert_eq!(
            message, "the number is not below the field's modulus",
            "{text}"
        );
    }
    // More limbs than the field has overflows while the digits are read.
    let wide = (BigUint::one() << (64 * F::LIMBS)).to_string();
    assert_eq!(
        panic_message(|| ignore(F::from_decimal(&wide))),
        "the number is not below the field's modulus"
    );
    assert_eq!(wide.parse::<F>(), Err(ParseFieldError::NotBelowModulus));
    // A fault of grammar is reported before the value, wherever it is.
    let wide_then_bad = wide.clone() + "0_0x";
    let bad_at = wide_then_bad.len() - 1;
    let invalid = |position| Err(ParseFieldError::InvalidDigit { position });
    assert_eq!(wide_then_bad.parse::<F>(), invalid(bad_at));
    for (text, error) in [
        ("", Err(ParseFieldError::Empty)),
        ("+", Err(ParseFieldError::Empty)),
        ("_1", invalid(0)),
        ("+_1", invalid(1)),
        ("-1", invalid(0)),
        ("++1", invalid(1)),
        ("1 ", invalid(1)),
        ("0x1", invalid(1)),
        ("00_0-", invalid(4)),
        ("１", invalid(0)),
    ] {
        let want: Result<F, _> = error;
        assert_eq!(text.parse::<F>(), want, "{text:?}");
        assert_eq!(
            panic_message(|| ignore(F::from_decimal(text))),
            want.unwrap_err().message(),
            "{text:?}"
        );
    }
    // Leading zeros and a trailing separator are digits like any.
    assert_eq!(F::from_decimal("007_"), F::from(7u64));
    assert_eq!("+0_0_7_".parse::<F>(), Ok(F::from(7u64)));
    assert_eq!("0".parse::<F>(), Ok(F::ZERO));
}

/// Ten copies of a text, at compile time.
macro_rules! ten {
    ($s:expr) => {
        concat!($s, $s, $s, $s, $s, $s, $s, $s, $s, $s)
    };
}

/// A million bytes of leading zeros and separators, then 7.
const MILLION: &str = concat!(ten!(ten!(ten!(ten!(ten!("0_0_0_0_0_"))))), "7");

#[test]
fn a_million_bytes_of_zeros_and_separators_evaluate_in_a_const_item() {
    // Within the compiler's limit on const evaluation: neither costs limb arithmetic.
    const SEVEN: zelvor_tests::largest::P2111 = zelvor_tests::largest::P2111::from_decimal(MILLION);
    assert_eq!(MILLION.len(), 1_000_001);
    assert_eq!(SEVEN, zelvor_tests::largest::P2111::from(7u8));
    assert_eq!(MILLION.parse(), Ok(SEVEN));
}

#[test]
fn constructors_agree_with_big_integers() {
    constructors::<zelvor_tests::mersenne61::Mersenne61>();
    constructors::<zelvor_tests::goldilocks_be::GoldilocksBe>();
    constructors::<zelvor_tests::bls12_381_fr::Fr>();
    constructors::<zelvor_tests::bls12_381_fr_be::FrBe>();
    constructors::<zelvor_tests::secp256k1::Secp256k1Fp>();
    constructors::<zelvor_tests::bls12_381_fq::Fq>();
    constructors::<zelvor_tests::largest::P2111>();
}

/// v mod m for any integer v.
fn reduced<F: Companion>(v: impl Into<BigInt>) -> BigUint {
    let m = BigInt::from_biguint(Sign::Plus, modulus::<F>());
    let r = ((v.into() % &m) + &m) % &m;
    r.to_biguint().unwrap()
}

fn conversions<F: Companion>() {
    macro_rules! check {
        ($($t:ty),*) => {$(
            for v in [<$t>::MIN, <$t>::MIN + 1, 0, 1, 2, <$t>::MAX - 1, <$t>::MAX] {
                let got = value(&F::from(v));
                assert_eq!(got, reduced::<F>(v), "{} {v}", stringify!($t));
            }
        )*};
    }
    check!(u8, u16, u32, u128, usize, i8, i16, i32, i64, i128, isize);
    assert_eq!(F::from(false), F::ZERO);
    assert_eq!(F::from(true), F::ONE);
    let mut rng = SplitMix64::new(7);
    for _ in 0..50 {
        let w = rng.next_word();
        let wide = (u128::from(rng.next_word()) << 64) | u128::from(w);
        assert_eq!(value(&F::from(w as i64)), reduced::<F>(w as i64));
        assert_eq!(value(&F::from(wide as i128)), reduced::<F>(wide as i128));
        assert_eq!(value(&F::from(wide)), reduced::<F>(wide));
        // A negative value and its magnitude cancel.
        assert_eq!(F::from(w as i64) + F::from(-(w as i64 as i128)), F::ZERO);
    }
}

#[test]
fn conversions_map_negative_values_to_m_minus_their_magnitude() {
    // Moduli below 2^64 reduce the magnitude first; 3 and 13 are below even an i8's.
    conversions::<zelvor_tests::m3::F3>();
    conversions::<zelvor_tests::m13::F13>();
    conversions::<zelvor_tests::below63::P63>();
    conversions::<zelvor_tests::mersenne61::Mersenne61>();
    conversions::<zelvor_tests::goldilocks::Goldilocks>();
    conversions::<zelvor_tests::mersenne127::Mersenne127>();
    conversions::<zelvor_tests::bls12_381_fr_be::FrBe>();
    conversions::<zelvor_tests::secp256k1::Secp256k1Fp>();
    conversions::<zelvor_tests::bls12_381_fq::Fq>();
    conversions::<zelvor_tests::largest::P2111>();
}

fn formatting_hashing_and_operators<F: Companion>() {
    let mut rng = SplitMix64::new(11 + F::LIMBS as u64);
    let hasher = RandomState::new();
    let xs: Vec<F> = values::<F>(&mut rng, 10).iter().map(element::<F>).collect();
    for (i, a) in xs.iter().enumerate() {
        let v = value(a);
        assert_eq!(a.to_string(), v.to_string());
        assert_eq!(format!("{a:x}"), v.to_str_radix(16));
        assert_eq!(
            format!("{a:#X}"),
            format!("0x{}", v.to_str_radix(16).to_uppercase())
        );
        assert_eq!(format!("{a:>5}"), format!("{:>5}", v.to_string()));

        // Equal elements reached another way hash alike.
        let same = (*a + F::ONE) - F::ONE;
        assert_eq!(hasher.hash_one(a), hasher.hash_one(same));

        let b = xs[(i + 1) % xs.len()];
        let b = if b.is_zero_vartime() { F::ONE } else { b };
        let [sum, difference, product, quotient] = F::by_reference(a, &b);
        assert_eq!(sum, *a + b);
        assert_eq!(difference, *a - b);
        assert_eq!(product, *a * b);
        assert_eq!(F::neg_by_reference(a), -*a);
        assert_eq!(quotient * b, *a);
        assert_eq!(*a / b, quotient);
        assert_eq!(*a / &b, quotient);
        let mut c = *a;
        c /= b;
        assert_eq!(c, quotient);
        let mut c = *a;
        c /= &b;
        assert_eq!(c, quotient);
    }
    // Every form of division by zero panics with the same message.
    let a = xs[1];
    for divide in [
        &(|| ignore(a / F::ZERO)) as &dyn Fn(),
        &|| ignore(a / &F::ZERO),
        &|| ignore(F::by_reference(&a, &F::ZERO)),
        &|| {
            let mut c = a;
            c /= F::ZERO;
        },
        &|| {
            let mut c = a;
            c /= &F::ZERO;
        },
    ] {
        assert_eq!(panic_message(divide), DIVISION_BY_ZERO);
    }
    let set: HashSet<F> = xs
        .iter()
        .copied()
        .chain(xs.iter().map(|x| -(-*x)))
        .collect();
    let distinct: HashSet<BigUint> = xs.iter().map(value).collect();
    assert_eq!(set.len(), distinct.len());
}

#[test]
fn formatting_hashing_and_operators_agree_with_the_field() {
    formatting_hashing_and_operators::<zelvor_tests::m3::F3>();
    formatting_hashing_and_operators::<zelvor_tests::mersenne61::Mersenne61>();
    formatting_hashing_and_operators::<zelvor_tests::bls12_381_fr::Fr>();
    formatting_hashing_and_operators::<zelvor_tests::secp256k1::Secp256k1Fp>();
    formatting_hashing_and_operators::<zelvor_tests::bls12_381_fq::Fq>();
    formatting_hashing_and_operators::<zelvor_tests::largest::P2111>();
}

fn legendre_symbol<F: Companion>() {
    let m = modulus::<F>();
    let half = (&m - 1u32) >> 1;
    let mut rng = SplitMix64::new(3);
    // Each symbol is a power with an exponent of m's size: fewer of them for the widest field.
    let (random, step) = if F::LIMBS > 8 { (2, 8) } else { (20, 1) };
    for v in values::<F>(&mut rng, random).into_iter().step_by(step) {
        let x = element::<F>(&v);
        let euler = v.modpow(&half, &m);
        let want = if v.is_zero() {
            0
        } else if euler.is_one() {
            1
        } else {
            assert_eq!(euler, &m - 1u32);
            -1
        };
        assert_eq!(legendre(&x), want, "{v}");
        assert_eq!(bool::from(is_square(&x)), want >= 0, "{v}");
        // A square is a square.
        assert_eq!(legendre(&x.square()), i8::from(!v.is_zero()));
    }
    assert_eq!(legendre(&F::MULTIPLICATIVE_GENERATOR), -1);
}

#[test]
fn legendre_is_eulers_criterion() {
    legendre_symbol::<zelvor_tests::m3::F3>();
    legendre_symbol::<zelvor_tests::fermat17::F17>();
    legendre_symbol::<zelvor_tests::mersenne61::Mersenne61>();
    legendre_symbol::<zelvor_tests::goldilocks_be::GoldilocksBe>();
    legendre_symbol::<zelvor_tests::bls12_381_fr::Fr>();
    legendre_symbol::<zelvor_tests::secp256k1::Secp256k1Fp>();
    legendre_symbol::<zelvor_tests::bls12_381_fq::Fq>();
    legendre_symbol::<zelvor_tests::largest::P2111>();
}

fn serde_and_zeroize<F>()
where
    F: Companion + serde::Serialize + serde::de::DeserializeOwned,
{
    #[derive(serde::Serialize)]
    struct Canonical<F: PrimeField>(#[serde(with = "zelvor::serde::canonical")] F);

    let mut rng = SplitMix64::new(5);
    let xs: Vec<F> = values::<F>(&mut rng, 4).iter().map(element::<F>).collect();
    // The type's own format is the canonical module's.
    for x in &xs {
        assert_eq!(
            serde_json::to_string(x).unwrap(),
            serde_json::to_string(&Canonical(*x)).unwrap()
        );
        assert_eq!(
            bincode::serialize(x).unwrap(),
            bincode::serialize(&Canonical(*x)).unwrap()
        );
    }
    let json = serde_json::to_string(&xs).unwrap();
    assert_eq!(serde_json::from_str::<Vec<F>>(&json).unwrap(), xs);
    let options = vec![Some(xs[2]), None];
    let bytes = bincode::serialize(&options).unwrap();
    assert_eq!(
        bincode::deserialize::<Vec<Option<F>>>(&bytes).unwrap(),
        options
    );
    // m itself is refused: m - 1 with its lowest byte (even, as m is odd) raised by one.
    let m_minus_one = serde_json::to_string(&(-F::ONE)).unwrap();
    let m_text = {
        let digits = m_minus_one.trim_matches('"');
        let mut bytes = hex_bytes(digits);
        let low = if F::BIG_ENDIAN { bytes.len() - 1 } else { 0 };
        bytes[low] += 1;
        format!(
            "\"{}\"",
            bytes.iter().map(|b| format!("{b:02x}")).collect::<String>()
        )
    };
    assert!(serde_json::from_str::<F>(&m_text).is_err());

    let mut x = xs[2];
    x.zeroize();
    assert_eq!(x, F::ZERO);
    let mut pair = [xs[2], xs[3]];
    pair.zeroize();
    assert_eq!(pair, [F::ZERO; 2]);
}

fn hex_bytes(text: &str) -> Vec<u8> {
    (0..text.len() / 2)
        .map(|i| u8::from_str_radix(&text[2 * i..2 * i + 2], 16).unwrap())
        .collect()
}

#[test]
fn serde_and_zeroize_on_the_type_itself() {
    serde_and_zeroize::<zelvor_tests::mersenne61::Mersenne61>();
    serde_and_zeroize::<zelvor_tests::goldilocks_be::GoldilocksBe>();
    serde_and_zeroize::<zelvor_tests::bls12_381_fr::Fr>();
    serde_and_zeroize::<zelvor_tests::secp256k1::Secp256k1Fp>();
    serde_and_zeroize::<zelvor_tests::bls12_381_fq::Fq>();
    serde_and_zeroize::<zelvor_tests::largest::P2111>();
}
