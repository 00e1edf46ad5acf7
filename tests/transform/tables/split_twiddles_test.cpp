// Split coefficient tables: values, lane order, both layouts, both levels, sizes.
#include "transform/tables/split_twiddles.h"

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

namespace qx {
namespace {

using SplitBuilder = float* (*)(int, const float*, int, float*);

// One row per variant: its two builders, the layout they write and the order at which they change
// from one table level to two. The tests take their order ranges and index formulas from these
// fields, so a wrong field makes correct tables fail.
struct SplitVariant {
  const char* name;
  SplitBuilder forward;
  SplitBuilder inverse;
  int slot;
  // True when a group of eight floats is four c then four s; false when it is four adjacent (c, s)
  // pairs.
  bool blocked;
  // First order with the two-level table; the one-level test stops just below it.
  int twoLevelOrder;
};

void PrintTo(const SplitVariant& c, std::ostream* os) { *os << c.name; }

const SplitVariant kVariants[] = {
    {"Sse2", BuildForwardSplitTwiddles, BuildInverseSplitTwiddles, kSlotSse2, true, 19},
    {"Ssse3", BuildForwardSplitTwiddlesV2, BuildInverseSplitTwiddlesV2, kSlotSsse3, false, 19},
    {"Sse2InOrder", BuildForwardSplitTwiddlesV3, BuildInverseSplitTwiddlesV3, kSlotSse2InOrder,
     true, 18},
    {"Sse41", BuildForwardSplitTwiddlesV4, BuildInverseSplitTwiddlesV4, kSlotSse41, false, 21},
    {"Avx", BuildForwardSplitTwiddlesV5, BuildInverseSplitTwiddlesV5, kSlotAvx, false, 19},
    {"AvxFma", BuildForwardSplitTwiddlesV6, BuildInverseSplitTwiddlesV6, kSlotAvxFma, false, 19},
};

// Comparing bits tells +0 from -0, which a float comparison treats as equal.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
// Stored coefficients have magnitude at most 1, so this fill stands out from them.
constexpr float kUnwritten = -99.0f;

// The RealSpec's sine source for an order: the built-in table up to order 10, else its own.
struct SineSource {
  explicit SineSource(int order) {
    // Leaves the member defaults in place, which already select the built-in table.
    if (order <= 10) return;
    // The quarter wave has 2^(order-2) + 1 entries, both ends included. The 32 extra floats cover
    // that last entry and the up to 15 floats lost to alignment.
    own.resize((std::size_t{1} << (order - 2)) + 32);
    float* t = AlignUp64(own.data());
    BuildSineTable(order, t);
    table = t;
    tableOrder = order;
  }
  std::vector<float> own;
  const float* table = kSineTable1024;
  int tableOrder = 10;
};

struct Table {
  Table(SplitBuilder build, int order, const SineSource& sine, std::size_t floats)
      : storage(floats + 64, kUnwritten) {
    // At least 49 of the 64 spare floats stay behind the requested ones, so the tests can read the
    // float just past the table.
    out = AlignUp64(storage.data());
    end = build(order, sine.table, sine.tableOrder, out);
  }
  std::vector<float> storage;
  float* out;
  float* end;
  // Coefficient (c, s) of lane `lane` of group g in the given layout.
  float C(bool blocked, std::ptrdiff_t g, int lane) const {
    // For group 1, lane 2, the blocked layout has c at out[10] and s at out[14]; the interleaved
    // one has them at out[12] and out[13].
    return blocked ? out[8 * g + lane] : out[8 * g + 2 * lane];
  }
  float S(bool blocked, std::ptrdiff_t g, int lane) const {
    return blocked ? out[8 * g + 4 + lane] : out[8 * g + 2 * lane + 1];
  }
};

constexpr int kLaneOffset[4] = {2, 1, 4, 3};  // lanes k0+1, k0, k0+3, k0+2 of k0 = 4g + 1

class SplitTwiddles : public ::testing::TestWithParam<SplitVariant> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP();
  }
};

TEST_P(SplitTwiddles, OneLevelTablesHoldHalvedForwardAndPlainInverseCoefficients) {
  const SplitVariant& v = GetParam();
  for (int order = 5; order < v.twoLevelOrder; ++order) {
    const std::ptrdiff_t n = std::ptrdiff_t{1} << order;
    const SineSource sine(order);
    // Each of the n/16 groups takes 8 floats, n/2 in total. Order 5 gives two groups for k = 1 ...
    // 8, which is 1 ... n/4; bin 0 has no entry.
    const Table fwd(v.forward, order, sine, n / 2);
    const Table inv(v.inverse, order, sine, n / 2);
    // From order 5 up, 2n bytes is a multiple of 64, so the end needs no padding and must match
    // exactly.
    ASSERT_EQ(fwd.end, fwd.out + n / 2) << order;  // 2n bytes
    ASSERT_EQ(inv.end, inv.out + n / 2) << order;
    EXPECT_EQ(fwd.out[n / 2], kUnwritten);
    EXPECT_EQ(inv.out[n / 2], kUnwritten);
    double worst = 0.0;
    for (std::ptrdiff_t g = 0; g < n / 16; ++g) {
      for (int lane = 0; lane < 4; ++lane) {
        const double t = 2 * std::numbers::pi * static_cast<double>(4 * g + kLaneOffset[lane]) /
                         static_cast<double>(n);
        // Forward lanes hold cos/2 and (1 - sin)/2, inverse lanes cos and -sin. At t = pi/4 that
        // is about 0.3536 and 0.1464 against 0.7071 and -0.7071.
        worst = std::max(worst, std::abs(fwd.C(v.blocked, g, lane) - 0.5 * std::cos(t)));
        worst = std::max(worst, std::abs(fwd.S(v.blocked, g, lane) - (0.5 - 0.5 * std::sin(t))));
        worst = std::max(worst, std::abs(inv.C(v.blocked, g, lane) - std::cos(t)));
        worst = std::max(worst, std::abs(inv.S(v.blocked, g, lane) + std::sin(t)));
      }
    }
    EXPECT_LT(worst, 1.2e-7) << order;
    // The lane of k = n/4 (t = pi/2): last group, lane 2. Exactly +0 and 0 forward, +0 and -1
    // inverse, so the passes turn the middle bin into its conjugate exactly.
    const std::ptrdiff_t last = n / 16 - 1;
    // Lane 2 has offset 4, so the last group gives k = 4 * (n/16 - 1) + 4 = n/4.
    EXPECT_EQ(Bits(fwd.C(v.blocked, last, 2)), 0u);
    EXPECT_EQ(Bits(fwd.S(v.blocked, last, 2)), 0u);
    EXPECT_EQ(Bits(inv.C(v.blocked, last, 2)), 0u);
    EXPECT_EQ(inv.S(v.blocked, last, 2), -1.0f);
  }
}

TEST_P(SplitTwiddles, TwoLevelTableIsFineGroupsThenCoarsePairsInBothDirections) {
  const SplitVariant& v = GetParam();
  for (int order = v.twoLevelOrder; order <= v.twoLevelOrder + 1; ++order) {
    const std::ptrdiff_t n = std::ptrdiff_t{1} << order;
    // 256 fine groups of 8 floats, then n/4096 coarse pairs. Order 19 has 128 pairs, 2304 floats
    // in all.
    const std::ptrdiff_t floats = 2048 + 2 * n / 4096;  // 8192 + 8n/4096 bytes
    const SineSource sine(order);
    const Table fwd(v.forward, order, sine, floats);
    const Table inv(v.inverse, order, sine, floats);
    ASSERT_EQ(fwd.end, fwd.out + floats) << order;
    ASSERT_EQ(inv.end, inv.out + floats) << order;
    EXPECT_EQ(fwd.out[floats], kUnwritten);
    // Since both directions match bit for bit, the value checks below need to read only the
    // forward table.
    for (std::ptrdiff_t i = 0; i < floats; ++i) ASSERT_EQ(Bits(fwd.out[i]), Bits(inv.out[i])) << i;
    double worst = 0.0;
    // The fine part covers k = 1 ... 1024 and, unlike the one-level forward table, is not halved.
    for (std::ptrdiff_t g = 0; g < 256; ++g) {
      for (int lane = 0; lane < 4; ++lane) {
        const double t = 2 * std::numbers::pi * static_cast<double>(4 * g + kLaneOffset[lane]) /
                         static_cast<double>(n);
        worst = std::max(worst, std::abs(fwd.C(v.blocked, g, lane) - std::cos(t)));
        worst = std::max(worst, std::abs(fwd.S(v.blocked, g, lane) + std::sin(t)));
      }
    }
    const float* coarse = fwd.out + 2048;
    EXPECT_EQ(coarse[0], 1.0f);
    EXPECT_EQ(Bits(coarse[1]), 0u);
    // Coarse steps are 1024 bins apart, so a fine k plus 1024m reaches each bin from 1 to n/4. At
    // order 19 the last is 1024 + 1024 * 127 = 131072 = n/4.
    for (std::ptrdiff_t m = 0; m < n / 4096; ++m) {
      const double t =
          2 * std::numbers::pi * static_cast<double>(1024 * m) / static_cast<double>(n);
      // Coarse entries are adjacent (cos, -sin) pairs for every variant, so v.blocked plays no
      // part here.
      worst = std::max(worst, std::abs(coarse[2 * m] - std::cos(t)));
      worst = std::max(worst, std::abs(coarse[2 * m + 1] + std::sin(t)));
    }
    EXPECT_LT(worst, 1.2e-7) << order;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, SplitTwiddles, ::testing::ValuesIn(kVariants),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SplitTwiddlesOrder5, FirstForwardGroupIsExactInTheBlockedLayout) {
  const SineSource sine(5);
  const Table fwd(BuildForwardSplitTwiddles, 5, sine, 16);
  EXPECT_EQ(fwd.end, fwd.out + 16);  // two groups, 64 bytes
  // Stride 32 into the order-10 table: cos t_k = S[256 - 32k], sin t_k = S[32k].
  const float* s = kSineTable1024;
  // The same lane order as kLaneOffset for g = 0, written out so that this check stands apart from
  // the helpers.
  const int ks[4] = {2, 1, 4, 3};
  for (int lane = 0; lane < 4; ++lane) {
    const int k = ks[lane];
    // Lane 0 has k = 2 and expects half of S[192]; halving adds no rounding, so the bits must
    // agree.
    EXPECT_EQ(Bits(fwd.out[lane]), Bits(0.5f * s[256 - 32 * k])) << lane;
    // The expected value is formed in double and rounded to float once; for k = 2 it is 0.5 - 0.5
    // * S[64].
    EXPECT_EQ(Bits(fwd.out[4 + lane]),
              Bits(static_cast<float>(0.5 - 0.5 * static_cast<double>(s[32 * k]))))
        << lane;
  }
}

}  // namespace
}  // namespace qx
