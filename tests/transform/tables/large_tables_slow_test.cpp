// Large-size tables of the orders left out of the default run (complex orders up to 28, the
// largest a spec reaches), for every variant.
#include <gtest/gtest.h>

#include <string>

#include "large_tables_check.h"

namespace qx {
namespace {

using test::LargeVariant;

class LargeTablesSlow : public ::testing::TestWithParam<LargeVariant> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP();
  }
};

TEST_P(LargeTablesSlow, AreaHoldsEveryLevelWithinTheSizedBytes) {
  for (int k = GetParam().lastFastK + 1; k <= 28; ++k) CheckLargeArea(GetParam(), k);
}

INSTANTIATE_TEST_SUITE_P(Variants, LargeTablesSlow, ::testing::ValuesIn(test::kLargeVariants),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qx
