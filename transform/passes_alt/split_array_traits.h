// Per-variant numbers of the split-array transforms and passes: vector operations, the radix-8
// constant and the stage plan (the table builder's, so the two cannot disagree).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "transform/simd128.h"
#include "transform/table_traits.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <typename V>
struct SplitArrayTraits {
  using Ops = Simd128;
  using Variant = V;  // its MulAddOps: two rounded steps in every 128-bit variant

  // sqrt(1/2) of the radix-8 butterflies, rounded up, as in the interleaved passes.
  static constexpr std::uint32_t kHalfSqrt2Bits = 0x3f3504f4u;

  static constexpr const auto& kPlans = TableTraits<V>::kPlans;

  // The VariantSse2 forward passes finish in the work area and copy the result out; every
  // other member's last stage writes the arrays directly.
  static constexpr bool kForwardPassesCopyOut = std::is_same_v<Variant, VariantSse2>;

  // Whether the radix-4 stages after the span-16 one, and the radix-4 last stage into aligned
  // arrays, take two twiddle records (eight values of k) per step instead of one.
  static constexpr bool kTwoRecordSteps = !std::is_same_v<Variant, VariantSse2>;

  // Bytes ahead of each step at which the passes' first stage prefetches both arrays (0: none;
  // the VariantSse2 members do not prefetch).
  static constexpr std::size_t kFirstStagePrefetchBytes =
      std::is_same_v<Variant, VariantSse2> ? 0 : 256;
};

}  // namespace
}  // namespace qx
