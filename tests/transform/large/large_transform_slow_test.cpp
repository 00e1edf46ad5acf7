// The large-size real transforms of slots 0, 2, 3 and 4 at real orders 23 to 29 (complex orders 22
// to 28, where byte offsets and the chunked copy pass 2^31 bytes and, from real order 25 to 27 by
// slot, rows are a level of their own) against the double-precision reference; exact scaling
// through that level. Buffers come from aligned_alloc: AllocFloats cannot deliver 2^29 floats.
// Needs about 8 GiB at order 29.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "large_test_support.h"
#include "support/variant_cpu.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

using test::HashedSample;

class LargeRealTransformSlow : public ::testing::TestWithParam<test::SlotOrder> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

TEST_P(LargeRealTransformSlow, MatchesTheReferenceInBothDirections) {
  const auto [slot, order] = GetParam();
  const std::size_t n = std::size_t{1} << order;
  const std::uint64_t seed = 70 + static_cast<std::uint64_t>(order);
  // Computed in double, kept as float (rounding adds about 3e-8 to the measured error).
  std::unique_ptr<float[]> ref(new float[n]);
  test::RealForwardPackedLarge([&](std::size_t i) { return HashedSample(seed, i); }, n, ref.get());
  test::CheckOrder(order, ScaleNone, seed, ref.get(), 1, slot);
  test::CheckOrder(order, ScaleInverseByN, seed, ref.get(), 2, slot);
}

INSTANTIATE_TEST_SUITE_P(Slots, LargeRealTransformSlow,
                         ::testing::ValuesIn(test::SlotOrders({0, 2, 3, 4, 5, 6}, 23, 29)),
                         test::SlotOrderName);

// Rows of real order 26 go through the deeper level, which scales them; the result is still
// the unscaled one times 2^-26 bit for bit.
TEST(LargeRealTransformSlowScaling, ScalingThroughTheDeeperLevelIsExact) {
  constexpr int kOrder = 26;
  const std::size_t n = std::size_t{1} << kOrder;
  test::Spec none(kOrder, ScaleNone);
  test::Spec fwd(kOrder, ScaleForwardByN);
  test::Spec inv(kOrder, ScaleInverseByN);
  ASSERT_NE(none.get()->columnTwiddles[1], nullptr);
  std::vector<float> plain(n), scaled(n);
  for (bool forward : {true, false}) {
    for (std::size_t i = 0; i < n; ++i) plain[i] = scaled[i] = HashedSample(4, i);
    if (forward) {
      ASSERT_EQ(test::Forward(plain.data(), plain.data(), none.get()), StatusOk);
      ASSERT_EQ(test::Forward(scaled.data(), scaled.data(), fwd.get()), StatusOk);
    } else {
      ASSERT_EQ(test::InverseInPlace(plain.data(), none.get()), StatusOk);
      ASSERT_EQ(test::InverseInPlace(scaled.data(), inv.get()), StatusOk);
    }
    std::size_t differ = 0;
    for (std::size_t i = 0; i < n; ++i) differ += std::ldexp(plain[i], -kOrder) != scaled[i];
    EXPECT_EQ(differ, 0u) << (forward ? "forward" : "inverse");
  }
}

// The deeper level walks its own column table to the last float and not beyond, once per row
// of the level above.
TEST(LargeRealTransformSlowTables, DeeperLevelColumnWalkEndsWhereItsTableEnds) {
  constexpr int kOrder = 26;
  const std::size_t n = std::size_t{1} << kOrder;
  const int k = kOrder - 1;
  const int k1 = k - TableTraits<VariantSse2>::kSplitOrder[k];  // the deeper level's order
  const int rowBits = k1 - TableTraits<VariantSse2>::kSplitOrder[k1];
  test::Spec spec(kOrder, ScaleNone);
  ASSERT_NE(spec.get()->columnTwiddles[1], nullptr);
  auto* table = const_cast<float*>(spec.get()->columnTwiddles[1]);
  const std::size_t used = (std::size_t{1} << k1) - (std::size_t{2} << rowBits);
  const std::size_t reserved = std::size_t{1} << k1;
  auto run = [&](bool forward) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = HashedSample(6, i);
    if (forward) {
      EXPECT_EQ(test::Forward(v.data(), v.data(), spec.get()), StatusOk);
    } else {
      EXPECT_EQ(test::InverseInPlace(v.data(), spec.get()), StatusOk);
    }
    return v;
  };
  const auto forward = run(true);
  const auto inverse = run(false);
  for (std::size_t i = used; i < reserved; ++i) table[i] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(run(true), forward);
  EXPECT_EQ(run(false), inverse);
  table[used - 1] = std::numeric_limits<float>::quiet_NaN();
  std::size_t nans = 0;
  for (float v : run(true)) nans += std::isnan(v);
  EXPECT_GT(nans, 0u) << "the last float of the deeper table is not read";
}

}  // namespace
}  // namespace qx
