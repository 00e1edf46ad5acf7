// Stage plans and stage twiddle tables of every variant.
#include "transform/tables/stage_twiddles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "support/variant_cpu.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

std::vector<int> Radices(const StagePlan& p) {
  return std::vector<int>(p.radix.begin(), p.radix.begin() + p.stageCount);
}

TEST(StagePlan, MatchesThePlansOfEachRule) {
  struct Row {
    int c;
    std::vector<int> sse2, ssse3, avx;  // empty: the order does not occur in that family
  };
  const Row rows[] = {
      {4, {4, 4}, {4, 4}, {}},
      {5, {4, 8}, {4, 8}, {}},
      {6, {4, 4, 4}, {4, 4, 4}, {4, 4, 4}},
      {7, {4, 8, 4}, {4, 4, 8}, {4, 4, 8}},
      {8, {4, 4, 4, 4}, {4, 8, 8}, {4, 4, 4, 4}},
      {9, {4, 4, 8, 4}, {4, 4, 4, 8}, {4, 4, 8, 4}},
      {10, {4, 8, 8, 4}, {4, 4, 8, 8}, {4, 4, 8, 8}},
      {11, {4, 8, 8, 8}, {4, 8, 8, 8}, {4, 4, 8, 4, 4}},
      {12, {4, 4, 8, 8, 4}, {4, 4, 4, 8, 8}, {4, 4, 4, 4, 4, 4}},
      {13, {4, 8, 8, 8, 4}, {4, 4, 8, 8, 8}, {4, 4, 8, 4, 4, 4}},
      {14, {4, 8, 8, 8, 8}, {4, 8, 8, 8, 8}, {4, 4, 4, 4, 4, 4, 4}},
      {15, {4, 4, 8, 8, 8, 4}, {4, 4, 4, 8, 8, 8}, {4, 4, 8, 4, 4, 4, 4}},
      {16, {4, 4, 8, 8, 8, 8}, {4, 4, 8, 8, 8, 8}, {4, 4, 4, 4, 4, 4, 4, 4}},
      {17, {}, {4, 8, 8, 8, 8, 8}, {4, 4, 8, 4, 4, 4, 4, 4}},
      {18, {}, {}, {4, 4, 4, 4, 4, 4, 4, 4, 4}},
  };
  for (const Row& row : rows) {
    if (!row.sse2.empty()) {
      EXPECT_EQ(Radices(kStagePlansSse2[row.c]), row.sse2) << row.c;
    }
    if (!row.ssse3.empty()) {
      EXPECT_EQ(Radices(kStagePlansSsse3[row.c]), row.ssse3) << row.c;
    }
    if (!row.avx.empty()) {
      EXPECT_EQ(Radices(kStagePlansAvx[row.c]), row.avx) << row.c;
    }
  }
}

using StageBuilder = float* (*)(int, const float*, int, float*);

struct StageVariant {
  const char* name;
  StageBuilder build;
  int slot;
  const StagePlan* plans;
  int groupSpan16;
  int groupLater;
  int firstOrder;
  int lastOrder;
};

void PrintTo(const StageVariant& c, std::ostream* os) { *os << c.name; }

const StageVariant kStageVariants[] = {
    {"Sse2", BuildStageTwiddles, kSlotSse2, kStagePlansSse2.data(), 4, 4, 4, 16},
    {"Ssse3", BuildStageTwiddlesV2, kSlotSsse3, kStagePlansSsse3.data(), 4, 4, 4, 17},
    {"Sse2InOrder", BuildStageTwiddlesV3, kSlotSse2InOrder, kStagePlansSsse3.data(), 4, 4, 4, 15},
    {"Avx", BuildStageTwiddlesV5, kSlotAvx, kStagePlansAvx.data(), 4, 8, 6, 18},
    {"AvxFma", BuildStageTwiddlesV6, kSlotAvxFma, kStagePlansAvx.data(), 4, 8, 6, 18},
};

class StageTwiddles : public ::testing::TestWithParam<StageVariant> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP();
  }
};

constexpr std::uint32_t kUnwritten = 0x7fc0beefu;

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Builds the table of order c into a buffer of 2N + 64 floats marked as unwritten.
struct Built {
  std::vector<float> storage;
  float* out;
  float* end;
};

Built Build(const StageVariant& v, int c, const float* sine, int tableOrder) {
  Built b;
  const std::ptrdiff_t n = std::ptrdiff_t{1} << c;
  b.storage.assign(2 * n + 64, std::bit_cast<float>(kUnwritten));
  b.out = AlignUp64(b.storage.data());
  b.end = v.build(c, sine, tableOrder, b.out);
  return b;
}

std::vector<float> SineTableOfOrder(int order) {
  std::vector<float> t((std::size_t{1} << (order - 2)) + 32);
  BuildSineTable(order, AlignUp64(t.data()));
  return t;
}

TEST_P(StageTwiddles, EveryStageHoldsItsFactorsInGroupedOrder) {
  const StageVariant& v = GetParam();
  // Orders up to 10 read the built-in table (stride > 1); the larger ones a table of the
  // spec order c + 1, as a spec would hand them.
  for (int c = v.firstOrder; c <= v.lastOrder; ++c) {
    std::vector<float> own;
    const float* sine = kSineTable1024;
    int tableOrder = 10;
    if (c + 1 > 10) {
      own = SineTableOfOrder(c + 1);
      sine = AlignUp64(own.data());
      tableOrder = c + 1;
    }
    const Built b = Build(v, c, sine, tableOrder);
    const std::ptrdiff_t n = std::ptrdiff_t{1} << c;
    ASSERT_EQ(b.end, b.out + 2 * n) << "c " << c;  // 8N bytes, already a multiple of 64
    const StagePlan& plan = v.plans[c];
    const float* p = b.out;
    double worst = 0.0;
    int logSpan = 2;
    for (int s = 1; s < plan.stageCount; ++s) {
      const int r = plan.radix[s];
      logSpan += r == 8 ? 3 : 2;
      const std::ptrdiff_t span = std::ptrdiff_t{1} << logSpan;
      const int g = span == 16 ? v.groupSpan16 : v.groupLater;
      for (std::ptrdiff_t k0 = 0; k0 < span / r; k0 += g) {
        for (int j = 1; j < r; ++j) {
          for (int i = 0; i < g; ++i) {
            const double t = 2 * std::numbers::pi * static_cast<double>(j * (k0 + i)) /
                             static_cast<double>(span);
            worst = std::max(worst, std::abs(p[i] - std::cos(t)));
            worst = std::max(worst, std::abs(p[g + i] + std::sin(t)));
            ASSERT_NE(Bits(p[i]), 0x80000000u);  // zeros are +0
            ASSERT_NE(Bits(p[g + i]), 0x80000000u);
          }
          p += 2 * g;
        }
      }
    }
    EXPECT_EQ(p - b.out, 2 * n - 8) << "c " << c;  // 2N - 8 floats whatever the plan
    EXPECT_LT(worst, 1.2e-7) << "c " << c;
    // Nothing written past the table.
    for (const float* q = b.out + 2 * n - 8; q < b.out + 2 * n + 32; ++q) {
      ASSERT_EQ(Bits(*q), kUnwritten) << "c " << c;
    }
  }
}

TEST_P(StageTwiddles, SmallOrdersWriteNothing) {
  for (int c = 0; c <= 3; ++c) {
    const Built b = Build(GetParam(), c, kSineTable1024, 10);
    EXPECT_EQ(b.end, b.out);
    EXPECT_EQ(Bits(b.out[0]), kUnwritten);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, StageTwiddles, ::testing::ValuesIn(kStageVariants),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StageTwiddles16, FirstGroupIsExactTableValues) {
  // Span-16 stage of c = 4: k = 0 ... 3 of w^1, read from the order-10 table with stride 64.
  const Built b = Build(kStageVariants[0], 4, kSineTable1024, 10);
  const float* s = kSineTable1024;
  const float want[8] = {1.0f, s[192],       s[128],        s[64],
                         0.0f, 0.0f - s[64], 0.0f - s[128], 0.0f - s[192]};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Bits(b.out[i]), Bits(want[i])) << i;
  EXPECT_EQ(b.end, b.out + 32);
}

TEST(StageTwiddles16, RadixEightStageReachesTheFourthQuadrant) {
  // Sse2 plan of c = 10 is 4, 8, 8, 4. The span-256 radix-8 stage starts after the 56 floats of
  // the span-32 stage; its entry j = 7, k = 31 (m = 217 of 256, table position 868 at stride 4)
  // lies in the fourth quadrant: cos = S[p - 3Q], -sin = S[4Q - p].
  const Built b = Build(kStageVariants[0], 10, kSineTable1024, 10);
  const float* s = kSineTable1024;
  const float* entry = b.out + 56 + 7 * 56 + 6 * 8 + 3;  // group 7, power 7, lane 3
  EXPECT_EQ(Bits(entry[0]), Bits(s[868 - 768]));
  EXPECT_EQ(Bits(entry[4]), Bits(s[1024 - 868]));
  // In the span-32 stage, j = 4 and k = 2 is a quarter turn: cos = +0, -sin = -1.
  EXPECT_EQ(Bits(b.out[3 * 8 + 2]), 0u);
  EXPECT_EQ(b.out[3 * 8 + 4 + 2], -1.0f);
}

TEST(StageTwiddles16, EveryVariantOfAFamilyBuildsTheSameTable) {
  if (!test::VariantRunsHere(kSlotAvxFma)) GTEST_SKIP();
  for (int c = 6; c <= 9; ++c) {  // spec orders up to 10 read the built-in table
    const Built a = Build(kStageVariants[3], c, kSineTable1024, 10);
    const Built b = Build(kStageVariants[4], c, kSineTable1024, 10);
    const std::ptrdiff_t n = std::ptrdiff_t{1} << c;
    for (std::ptrdiff_t i = 0; i < 2 * n - 8; ++i) ASSERT_EQ(Bits(a.out[i]), Bits(b.out[i]));
  }
}

}  // namespace
}  // namespace qx
