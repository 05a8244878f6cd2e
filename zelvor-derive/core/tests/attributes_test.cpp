#include "text/attributes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvor {
namespace {

// The names of `#[proc_macro_derive(NAME, attributes(...))]` in the shim, blanks removed, as
// `NAME,attributes(A,B,C)`; "" when there is no such declaration.
std::string declared(const std::string& shim, std::string_view derive) {
  const std::string head = "#[proc_macro_derive(";
  for (std::size_t at = shim.find(head); at != std::string::npos; at = shim.find(head, at + 1)) {
    const std::size_t end = shim.find(")]", at);
    if (end == std::string::npos) return "";
    std::string names;
    for (char c : shim.substr(at + head.size(), end - at - head.size())) {
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') names += c;
    }
    if (names.compare(0, derive.size() + 1, std::string(derive) + ",") == 0) return names;
  }
  return "";
}

template <std::size_t N>
std::string wanted(std::string_view derive, const std::array<std::string_view, N>& helpers) {
  std::string want = std::string(derive) + ",attributes(";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) want += ',';
    want += helpers[i];
  }
  return want;
}

// The shim declares the derives and their helper attributes to the compiler; the core reads
// them by the names of its table. A name that differs would leave an attribute the compiler
// accepts and the core never reads.
TEST(AttributesTest, TheShimDeclaresTheTable) {
  std::ifstream in(ZELVOR_SHIM_SOURCE);
  ASSERT_TRUE(in) << ZELVOR_SHIM_SOURCE;
  std::stringstream text;
  text << in.rdbuf();
  const std::string shim = text.str();

  for (auto [derive, want] :
       {std::pair{attributes::kDerive, wanted(attributes::kDerive, attributes::kHelpers)},
        std::pair{attributes::kExtrasDerive,
                  wanted(attributes::kExtrasDerive, attributes::kExtrasHelpers)}}) {
    std::string names = declared(shim, derive);
    // A list rustfmt breaks over lines ends with a comma.
    if (names.size() > 2 && names.compare(names.size() - 2, 2, ",)") == 0) {
      names.erase(names.size() - 2, 1);
    }
    EXPECT_EQ(names, want + ")") << derive;
  }
}

}  // namespace
}  // namespace zelvor
