// The real transforms of the 256-bit variants (VariantAvx, VariantAvxFma) through their named
// drivers, real orders 0 to 22 (23 to 29 in the slow test): every scaling, out of place with
// the source untouched, in place with the same bits, buffers off alignment, against the
// double-precision reference; the band edges where the method changes (kernels to mid-size at
// 8, mid-size to large at 20, one and eight row bits) are all in the range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "large_test_support.h"
#include "support/variant_cpu.h"
#include "transform/real_driver.h"
#include "transform/real_spec.h"

namespace qx {
namespace {

using test::HashedSample;
using test::SlotOps;

const SlotOps kSlots256[] = {
    {"Avx", kSlotAvx, CreateRealSpecImplV5, ReleaseRealSpecImplV5, RealForwardDriverV5,
     RealInverseDriverV5},
    {"AvxFma", kSlotAvxFma, CreateRealSpecImplV6, ReleaseRealSpecImplV5, RealForwardDriverV6,
     RealInverseDriverV6},
};

class RealTransform256 : public ::testing::TestWithParam<SlotOps> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the instructions";
  }
};

TEST_P(RealTransform256, MatchesTheReferenceAtEveryOrderAndScaling) {
  const int flags[] = {ScaleNone, ScaleInverseByN, ScaleForwardByN, ScaleBothBySqrtN};
  for (int order = 0; order <= 22; ++order) {
    const std::size_t n = std::size_t{1} << order;
    const std::uint64_t seed = 90 + static_cast<std::uint64_t>(order);
    std::vector<double> ref(n, HashedSample(seed, 0));  // one point: its own transform
    if (order > 0) {
      test::RealForwardPackedLarge([&](std::size_t i) { return HashedSample(seed, i); }, n,
                                   ref.data());
    }
    for (int i = 0; i < 4; ++i) {
      test::CheckOrder(order, flags[i], seed, ref.data(), static_cast<std::size_t>(i) * 3,
                       GetParam());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, RealTransform256, ::testing::ValuesIn(kSlots256),
                         [](const ::testing::TestParamInfo<SlotOps>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace qx
