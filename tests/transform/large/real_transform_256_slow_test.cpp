// The real transforms of the 256-bit variants at real orders 23 to 29 (complex orders 22 to
// 28: eight row bits from 24, out-of-place copies in 64 MiB chunks from 24, rows a level of
// their own from 28) against the double-precision reference. Needs about 8 GiB at order 29.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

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

class RealTransform256Slow : public ::testing::TestWithParam<int> {};

TEST_P(RealTransform256Slow, MatchesTheReferenceInBothDirections) {
  const int order = GetParam();
  const std::size_t n = std::size_t{1} << order;
  const std::uint64_t seed = 170 + static_cast<std::uint64_t>(order);
  std::unique_ptr<float[]> ref(new float[n]);
  test::RealForwardPackedLarge([&](std::size_t i) { return HashedSample(seed, i); }, n,
                               ref.get());
  for (const SlotOps& ops : kSlots256) {
    if (!test::VariantRunsHere(ops.slot)) continue;
    test::CheckOrder(order, ScaleNone, seed, ref.get(), 1, ops);
    test::CheckOrder(order, ScaleInverseByN, seed, ref.get(), 2, ops);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, RealTransform256Slow, ::testing::Range(23, 30),
                         [](const auto& param) { return "Order" + std::to_string(param.param); });

}  // namespace
}  // namespace qx
