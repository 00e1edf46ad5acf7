// Quarter-wave sine tables and the quadrant fold that every table builder reads them through.
#include "transform/tables/sine_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "support/variant_cpu.h"

namespace qx {
namespace {

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The float nearest to the long-double value, to check a table entry within rounding.
bool WithinOneUlp(float got, long double want) {
  const float near = static_cast<float>(want);
  return got == near || got == std::nextafter(near, 2.0f) || got == std::nextafter(near, -2.0f);
}

TEST(SineTable1024, HoldsTheQuarterWaveOfOrderTen) {
  const long double pi = std::numbers::pi_v<long double>;
  for (int j = 0; j <= 256; ++j) {
    EXPECT_TRUE(WithinOneUlp(kSineTable1024[j], std::sin(2 * pi * j / 1024))) << "entry " << j;
  }
  EXPECT_EQ(Bits(kSineTable1024[0]), 0u);  // +0, not -0
  EXPECT_EQ(Bits(kSineTable1024[128]), 0x3f3504f3u);
  EXPECT_EQ(kSineTable1024[256], 1.0f);
}

TEST(SineTable1024, EqualsTheBuildRuleAppliedToOrderTen) {
  // Sine of the angle up to 45 degrees, cosine of the complement above, in double.
  const double step = 6.283185307179586 / 1024;
  for (int j = 0; j <= 256; ++j) {
    const float want = j <= 128 ? static_cast<float>(std::sin(j * step))
                                : static_cast<float>(std::cos((256 - j) * step));
    EXPECT_EQ(Bits(kSineTable1024[j]), Bits(want)) << "entry " << j;
  }
}

using SineBuilder = float* (*)(int, float*);

struct SineVariant {
  const char* name;
  SineBuilder build;
  int slot;
};

void PrintTo(const SineVariant& c, std::ostream* os) { *os << c.name; }

const SineVariant kSineVariants[] = {
    {"Sse2", BuildSineTable, kSlotSse2},
    {"Ssse3", BuildSineTableV2, kSlotSsse3},
    {"Sse2InOrder", BuildSineTableV3, kSlotSse2InOrder},
    {"Sse41", BuildSineTableV4, kSlotSse41},
    {"Avx", BuildSineTableV5, kSlotAvx},
    {"AvxFma", BuildSineTableV6, kSlotAvxFma},
};

class SineTableBuild : public ::testing::TestWithParam<SineVariant> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP();
  }
};

TEST_P(SineTableBuild, WritesQuarterWaveAndReturnsNextAlignedAddress) {
  const long double pi = std::numbers::pi_v<long double>;
  struct Case {
    int order;
    std::ptrdiff_t endBytes;
  };
  for (const Case cs : {Case{11, 2112}, Case{12, 4160}, Case{16, 65600}}) {
    const std::ptrdiff_t q = std::ptrdiff_t{1} << (cs.order - 2);
    std::vector<float> storage(q + 64, -7.0f);
    float* out = AlignUp64(storage.data());
    float* end = GetParam().build(cs.order, out);
    EXPECT_EQ(reinterpret_cast<char*>(end) - reinterpret_cast<char*>(out), cs.endBytes);
    EXPECT_EQ(Bits(out[0]), 0u);
    EXPECT_EQ(out[q], 1.0f);
    EXPECT_EQ(out[q / 2], static_cast<float>(std::sin(std::numbers::pi / 4)));
    for (std::ptrdiff_t j = 0; j <= q; ++j) {
      ASSERT_TRUE(WithinOneUlp(out[j], std::sin(2 * pi * j / (4 * q))))
          << "order " << cs.order << " entry " << j;
    }
    EXPECT_EQ(out[q + 1], -7.0f);  // nothing past the table
    // Every variant builds the same table bit for bit.
    std::vector<float> ref(q + 64);
    float* r = AlignUp64(ref.data());
    BuildSineTable(cs.order, r);
    for (std::ptrdiff_t j = 0; j <= q; ++j) ASSERT_EQ(Bits(out[j]), Bits(r[j])) << j;
  }
}

TEST_P(SineTableBuild, SmallOrdersSubsampleTheBuiltInTable) {
  std::vector<float> storage(64 + 16);
  float* out = AlignUp64(storage.data());
  EXPECT_EQ(GetParam().build(5, out), out + 16);  // 9 floats, next 64-byte boundary
  for (int j = 0; j < 8; ++j) EXPECT_EQ(Bits(out[j]), Bits(kSineTable1024[32 * j])) << j;
  EXPECT_EQ(out[8], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Variants, SineTableBuild, ::testing::ValuesIn(kSineVariants),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(FoldTwiddle, ReadsEveryQuadrantWithPositiveZeros) {
  // Angle unit of order 5 read from the order-10 table (stride 32), all 32 angles.
  for (int m = 0; m < 32; ++m) {
    const TwiddlePair w = FoldTwiddle(kSineTable1024, 10, 5, m);
    const double t = 2 * std::numbers::pi * m / 32;
    EXPECT_NEAR(w.cos, std::cos(t), 1e-7) << m;
    EXPECT_NEAR(w.negSin, -std::sin(t), 1e-7) << m;
    if (w.cos == 0.0f) {
      EXPECT_EQ(Bits(w.cos), 0u) << m;
    }
    if (w.negSin == 0.0f) {
      EXPECT_EQ(Bits(w.negSin), 0u) << m;
    }
  }
  // On a quadrant boundary the lower quadrant's row is used: exact table entries.
  const TwiddlePair quarter = FoldTwiddle(kSineTable1024, 10, 5, 8);
  EXPECT_EQ(Bits(quarter.cos), 0u);
  EXPECT_EQ(quarter.negSin, -1.0f);
  const TwiddlePair past = FoldTwiddle(kSineTable1024, 10, 5, 9);
  EXPECT_EQ(past.cos, -kSineTable1024[32]);
  EXPECT_EQ(past.negSin, -kSineTable1024[224]);
  const TwiddlePair half = FoldTwiddle(kSineTable1024, 10, 5, 16);
  EXPECT_EQ(half.cos, -1.0f);
  EXPECT_EQ(Bits(half.negSin), 0u);  // -sin pi = 0 - S[0] = +0
}

}  // namespace
}  // namespace qx
