#include "attributes.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zelvor {
namespace {

// The shim declares the derive and its helper attributes to the compiler; the core reads them
// by the names of its table. A name that differs would leave an attribute the compiler accepts
// and the core never reads.
TEST(AttributesTest, TheShimDeclaresTheTable) {
  std::ifstream in(ZELVOR_SHIM_SOURCE);
  ASSERT_TRUE(in) << ZELVOR_SHIM_SOURCE;
  std::stringstream text;
  text << in.rdbuf();
  const std::string shim = text.str();

  const std::string head = "#[proc_macro_derive(";
  const std::size_t at = shim.find(head);
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = shim.find(")]", at);
  ASSERT_NE(end, std::string::npos);
  std::string declared = shim.substr(at + head.size(), end - at - head.size());
  // `PrimeField, attributes(A, B, C)` with any blanks, as one comma-separated list.
  std::string names;
  for (char c : declared) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    names += c;
  }
  std::string want = std::string(attributes::kDerive) + ",attributes(";
  for (std::size_t i = 0; i < attributes::kHelpers.size(); ++i) {
    if (i > 0) want += ',';
    want += attributes::kHelpers[i];
  }
  want += ')';
  EXPECT_EQ(names, want);
}

}  // namespace
}  // namespace zelvor
