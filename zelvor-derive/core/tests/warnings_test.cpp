// The derive's warnings about a field's parameters, from the parameter record: a composite
// modulus alone, the standard fields quiet, and a helper attribute given twice.
#include "front/warnings.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/explain.hpp"
#include "emit/repr.hpp"
#include "front/item.hpp"
#include "front/lexer.hpp"
#include "front/params.hpp"
#include "gmp_numbers.hpp"
#include "num/numtheory.hpp"
#include "text/messages.hpp"

namespace {

using zelvor::BigUint;
using zelvor::testing::dec;
using zelvor::testing::from_mpz;
using zelvor::testing::gmp_prime;
using zelvor::testing::pow2;
using zelvor::testing::to_mpz;
namespace ex = zelvor::explain;
namespace nt = zelvor::numtheory;

// The derive's warnings for a field of `m` and `g`, as the derive gives them.
std::vector<zelvor::ParamWarning> warnings_of(const BigUint& m, const BigUint& g) {
  const zelvor::Params params = zelvor::params_of(m, g, zelvor::ReprEndianness::Big);
  return zelvor::parameter_warnings("F", params, zelvor::check_params(params));
}

// A composite modulus draws one warning, the modulus's, with the verdict of the primality
// test --explain makes too; no claim about the generator, which needs a prime. The moduli pass
// the test's first steps: strong pseudoprimes to base 2 (to the generator's base too, 2 a
// non-residue for them), and to every base up to 37.
TEST(WarningsParams, CompositeModulusAlone) {
  const std::string square(zelvor::messages::kPerfectSquare);
  const std::string lucas(zelvor::messages::kNotStrongLucasProbablePrime);
  const std::string base_two(zelvor::messages::kNotStrongProbablePrime);
  const std::vector<std::tuple<BigUint, BigUint, std::string>> cases = {
      {91, 3, zelvor::messages::divisible_by(7)},
      {1022117, 3, base_two},  // 1009 * 1013
      {1194649, 2, square},    // 1093^2
      {1194649, 0, square},
      {25326001, 2, lucas},  // 2251 * 11251
      {25326001, 0, lucas},
      {4360621, 2, lucas},  // 1321 * 3301
      {4360621, 4360623, lucas},
      {dec("56056818626589882307"), 2, lucas},  // 3743555083 * 14974220329
      {dec("318665857834031151167461"), 2, lucas},
      {dec("318665857834031151167461"), 37, lucas},
      {dec("3317044064679887385961981"), 2, lucas},
  };
  for (const auto& [m, g, why] : cases) {
    const std::vector<zelvor::ParamWarning> w = warnings_of(m, g);
    ASSERT_EQ(w.size(), 1u) << m.to_decimal() << " " << g.to_decimal();
    EXPECT_EQ(w[0].kind, zelvor::ParamWarning::Kind::CompositeModulus) << m.to_decimal();
    EXPECT_EQ(w[0].note, zelvor::messages::composite_modulus("F", why));
    EXPECT_FALSE(nt::primality(m).prime()) << m.to_decimal();
    EXPECT_FALSE(gmp_prime(to_mpz(m))) << m.to_decimal();
  }
}

// The standard fields with their usual generators draw no warning from the derive nor from the
// full checks; `full` marks those whose m - 1 --explain factors completely within its bounds,
// which it then proves the generator generates (the others keep a composite part of 145 to
// 342 bits, whose smallest factor has 51 bits or more, and p - 1 a large prime factor).
TEST(WarningsParams, StandardFieldsDrawNone) {
  struct Field {
    const char* name;
    BigUint m;
    std::uint32_t g;
    bool full;
  };
  const BigUint p256 = pow2(256) - pow2(224) + pow2(192) + pow2(96) - 1;
  const std::vector<Field> fields = {
      {"BLS12-381 Fr",
       dec("52435875175126190479447740508185965837690552500527637822603658699938581184513"), 7,
       true},
      {"BLS12-381 Fq",
       dec("40024095552216673934177898257359041565568828199390078853320581361240316504908378644426"
           "87629129015664037894272559787"),
       2, false},
      {"BN254 Fr",
       dec("21888242871839275222246405745257275088548364400416034343698204186575808495617"), 7,
       false},
      {"BN254 Fq",
       dec("21888242871839275222246405745257275088696311157297823662689037894645226208583"), 3,
       true},
      {"secp256k1 p", pow2(256) - pow2(32) - 977, 3, true},
      {"secp256k1 n",
       dec("115792089237316195423570985008687907852837564279074904382605163141518161494337"), 7,
       false},
      {"P-256 p", p256, 6, true},
      {"P-256 n",
       dec("115792089210356248762697446949407573529996955224135760342422259061068512044369"), 7,
       true},
      {"P-384 p", pow2(384) - pow2(128) - pow2(96) + pow2(32) - 1, 19, true},
      {"2^521 - 1", pow2(521) - 1, 3, false},
      {"2^255 - 19", pow2(255) - 19, 2, true},
      {"Ed25519 l", pow2(252) + dec("27742317777372353535851937790883648493"), 2, false},
      {"Goldilocks", pow2(64) - pow2(32) + 1, 7, true},
      {"BabyBear", 15 * pow2(27) + 1, 31, true},
      {"2^31 - 1", pow2(31) - 1, 7, true},
      {"Pallas",
       dec("28948022309329048855892746252171976963363056481941560715954676764349967630337"), 5,
       false},
      {"Vesta",
       dec("28948022309329048855892746252171976963363056481941647379679742748393362948097"), 5,
       false},
      {"Ed448 p", pow2(448) - pow2(224) - 1, 7, false},
      {"BLS12-377 Fr",
       dec("8444461749428370424248824938781546531375899335154063827935233455917409239041"), 22,
       true},
  };
  for (const Field& f : fields) {
    EXPECT_TRUE(gmp_prime(to_mpz(f.m))) << f.name;
    const std::vector<zelvor::ParamWarning> derive = warnings_of(f.m, f.g);
    EXPECT_TRUE(derive.empty()) << f.name << ": " << (derive.empty() ? "" : derive[0].note);
    // The full checks of the fields they settle; the others spend their whole bound.
    if (!f.full) continue;
    const zelvor::Params params = zelvor::params_of(f.m, f.g, zelvor::ReprEndianness::Big);
    const ex::Report r = ex::analyse("F", params, zelvor::check_params(params));
    ASSERT_TRUE(r.group_order) << f.name;
    EXPECT_TRUE(r.group_order->complete()) << f.name;
    EXPECT_EQ(r.full_generator, std::optional<bool>(true)) << f.name;
    EXPECT_TRUE(ex::beyond_derive(r, derive).empty()) << f.name;
  }
}

// The suggestion always names a value or the command that finds one: for 2^127 - 1 the derive
// checks 3, 7, 19, 43, 73, 127 and 337 and suggests 43 (the smallest generator, though the
// derive cannot prove it); for a 2111-bit m whose m - 1 holds every prime below 1000, the
// non-residues its bounded search can afford all lie in a subgroup.
TEST(WarningsParams, SuggestionNamesAValueOrTheCommand) {
  const std::string unproven = zelvor::messages::write_generator(43, false);
  for (const BigUint g : {2, 3, 5}) {
    const std::vector<zelvor::ParamWarning> w = warnings_of(pow2(127) - 1, g);
    ASSERT_EQ(w.size(), 1u) << g.to_decimal();
    EXPECT_EQ(w[0].note.substr(w[0].note.size() - unproven.size()), unproven) << w[0].note;
  }
  const BigUint smooth =
      dec("1959901211871986430142199862502145254101857387492536592082833641388903091542755998283896"
          "7306275705314261405225420293506930727531548469461766546743830743977732088397478752265625"
          "3808542169322800396421505898964695301579699911504911155579332716844018730395261339575303"
          "6443545857165280404172610235618786461154926365825857260064058623946858953076089048493953"
          "6494134785574505473260215342088065457001930490977537276003248914446623592008642192468814"
          "6369195471033453274773476816944204854601836830495213753631500913481145220847742556064125"
          "2981236441339876320783362010618943673206003051365154650978017919489311570239376721106325"
          "65311921172240648511");
  ASSERT_EQ(smooth.bits(), 2111u);
  const std::vector<zelvor::ParamWarning> w = warnings_of(smooth, 4);
  ASSERT_EQ(w.size(), 1u);
  const std::string run(zelvor::messages::kRunExplain);
  EXPECT_EQ(w[0].note.substr(w[0].note.size() - run.size()), run) << w[0].note;
}

// Each later attribute of a helper's name is warned about at its own value, naming the first
// one's literal, in the order of the helpers; the attributes the warnings are about are the
// record's.
TEST(WarningsParams, RepeatedAttributesAtTheirValues) {
  zelvor::SpanTable spans;
  const std::string source =
      "#[PrimeFieldReprEndianness = \"big\"] #[PrimeFieldModulus = r\"13\"] "
      "#[PrimeFieldGenerator = \"2\"] #[PrimeFieldModulus = 13] #[PrimeFieldReprEndianness] "
      "#[PrimeFieldModulus(\"7\")] struct Fp([u64; 1]);";
  const zelvor::Params params =
      zelvor::read_params(zelvor::parse_item(zelvor::lex(source, &spans)));
  const std::vector<zelvor::ParamWarning> w =
      zelvor::parameter_warnings("Fp", params, zelvor::check_params(params));
  auto column = [&](zelvor::SpanId span) { return spans.at(span - 1).column; };
  const std::vector<std::tuple<std::string, std::size_t, std::string>> want = {
      {"PrimeFieldModulus", source.find("13]") + 1,
       "PrimeFieldModulus is given more than once: the derive uses the first one, \"13\", and "
       "ignores this one; remove it"},
      {"PrimeFieldModulus", source.find("(\"7\")") + 1,
       "PrimeFieldModulus is given more than once: the derive uses the first one, \"13\", and "
       "ignores this one; remove it"},
      {"PrimeFieldReprEndianness", source.find("PrimeFieldReprEndianness]") + 1,
       "PrimeFieldReprEndianness is given more than once: the derive uses the first one, "
       "\"big\", and ignores this one; remove it"},
  };
  ASSERT_EQ(w.size(), want.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    EXPECT_EQ(w[i].kind, zelvor::ParamWarning::Kind::RepeatedAttribute);
    EXPECT_EQ(w[i].attr, std::get<0>(want[i]));
    EXPECT_EQ(column(w[i].span), std::get<1>(want[i])) << i;
    EXPECT_EQ(w[i].note, std::get<2>(want[i]));
  }
}

}  // namespace
