// Large-size tables: sizes, the area layout and every column twiddle of a level.
#include "transform/tables/large_tables.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "large_tables_check.h"

namespace qx {
namespace {

using test::Bits;
using test::BuiltArea;
using test::CheckLargeArea;
using test::kLargeVariants;
using test::LargeVariant;

class LargeTables : public ::testing::TestWithParam<LargeVariant> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP();
  }
};

TEST_P(LargeTables, AreaHoldsEveryLevelWithinTheSizedBytes) {
  for (int k = GetParam().firstK; k <= GetParam().lastFastK; ++k) CheckLargeArea(GetParam(), k);
}

INSTANTIATE_TEST_SUITE_P(Variants, LargeTables, ::testing::ValuesIn(kLargeVariants),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LargeSpecSizes, Sse2BytesAtTheFirstLargeOrders) {
  struct Case {
    int k;
    int spec;
    int work;
  };
  // k = 17: round64(8 * 2^13 + 8) + 4 * 2^17 + round64(2^17 + 4); k = 18 likewise with 2^14.
  // k = 20 is blocked: 4 * 2^8 + 4160 for the table, and the two 64 x 64 tiles of work.
  // k = 25 has a second level of order 17 (its stage twiddles and column table first).
  const Case cases[] = {
      {17, 65600 + 524288 + 131136, 65536},
      {18, 131136 + 1048576 + 262208, 131072},
      {20, 524352 + 4194304 + 1024 + 4160, 524288},
      {25, 65600 + 524288 + 134217728 + 32768 + 4160, 262144},
  };
  for (const Case& cs : cases) {
    int spec = 0;
    int init = -1;
    int work = 0;
    LargeSpecSizes(cs.k, &spec, &init, &work);
    EXPECT_EQ(spec, cs.spec) << cs.k;
    EXPECT_EQ(init, 0);
    EXPECT_EQ(work, cs.work) << cs.k;
  }
}

TEST(LargeTablesSse2, FirstOrderLevelStartsAndEndsAsLaidOut) {
  // k = 17: one level, n = 4, s = 13, C = 32; 256 blocks of 192 + 256 floats.
  const BuiltArea a(kLargeVariants[0], 17);
  const float* t = a.spec->columnTwiddles[0];
  EXPECT_EQ(a.Offset(a.spec->stageTwiddles), 131136 - 8);  // after the plain table
  EXPECT_EQ(a.spec->workBytes, 65536);
  // Block 0, first stage (span 2^15), positions m = 0 ... 3: cos then -sin, +0 first.
  for (int m = 0; m < 4; ++m) {
    const double angle = 2 * std::numbers::pi * m / 32768.0;
    EXPECT_NEAR(t[m], std::cos(angle), 6e-8) << m;
    EXPECT_NEAR(t[4 + m], -std::sin(angle), 6e-8) << m;
  }
  EXPECT_EQ(t[0], 1.0f);
  EXPECT_EQ(Bits(t[4]), 0u);
  // Last stage of block 0 (span 2^17) from float 192: its second half of stored positions
  // (x = 32 ... 63) stands for m = 8192 ... 8223.
  const float* lastStage = t + 192;
  const float* group8 = lastStage + 8 * 16;  // group of x = 32 ... 35, power 1
  for (int i = 0; i < 4; ++i) {
    const double angle = 2 * std::numbers::pi * (8192 + i) / 131072.0;
    EXPECT_NEAR(group8[i], std::cos(angle), 6e-8) << i;
    EXPECT_NEAR(group8[4 + i], -std::sin(angle), 6e-8) << i;
  }
}

}  // namespace
}  // namespace qx
