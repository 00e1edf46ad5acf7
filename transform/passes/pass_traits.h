// Per-variant numbers of the complex passes: vector operations, the radix-8 constant and the
// stage plan (taken from the table traits, so builder and passes cannot disagree).
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/simd/simd128.h"
#include "transform/simd/simd256.h"
#include "transform/tables/table_traits.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <typename Variant>
struct PassTraits;

template <>
struct PassTraits<VariantSse2> {
  using Ops = Simd128;
  using Variant = VariantSse2;

  // sqrt(1/2) of the radix-8 butterflies, rounded up (the kernels use 0x3f3504f3).
  static constexpr std::uint32_t kHalfSqrt2Bits = 0x3f3504f4u;

  // From this many complex points on, the mid-size first stage reads src by whole cache lines
  // and runs alone; below it, the second stage runs right behind it (measured on Zen 5).
  static constexpr std::size_t kWholeLineFirstStageFrom = 8192;

  // From this many points on, that stage prefetches the source lines of the iteration
  // kFirstStagePrefetch iterations ahead (measured on Zen 5: 5-6% off the forward transforms of
  // 16384 and 32768 points, up to 3% off the inverse ones; at 8192 points the in-place inverse,
  // whose source is still in cache, lost 1.5%; 4 to 16 iterations ahead gained less).
  static constexpr std::size_t kFirstStagePrefetchFrom = 16384;
  static constexpr std::size_t kFirstStagePrefetch = 32;

  // Leading middle stages whose spans fit this many points run block by block (a block and
  // its twiddles stay in L1 through them).
  static constexpr std::size_t kBlockSpan = 2048;

  // Bytes ahead of its read position that the passes' first stage prefetches each iteration
  // (0: none).
  static constexpr std::size_t kPassesPrefetchBytes = 0;

  // Stage plans by complex order, shared with the variant's stage-twiddle builder.
  static constexpr const auto& kPlans = TableTraits<VariantSse2>::kPlans;
};

// VariantSsse3, VariantSse2InOrder and VariantSse41 share one family: the same SSE2 operations
// and constants, radix-4 stages before radix-8 ones, and a prefetch in the passes' first stage.
template <typename V>
struct PassTraits128Family : PassTraits<VariantSse2> {
  using Variant = V;
  static constexpr std::size_t kPassesPrefetchBytes = 256;
  static constexpr const auto& kPlans = TableTraits<V>::kPlans;
};
template <>
struct PassTraits<VariantSsse3> : PassTraits128Family<VariantSsse3> {};
template <>
struct PassTraits<VariantSse2InOrder> : PassTraits128Family<VariantSse2InOrder> {};
template <>
struct PassTraits<VariantSse41> : PassTraits128Family<VariantSse41> {};

#if defined(__AVX__)
// The 256-bit variants: eight lanes per vector, OctSplitLayout from the span-16 stage on.
template <>
struct PassTraits<VariantAvx> {
  using Ops = Simd256;
  using Variant = VariantAvx;  // its MulAddOps fuse the twiddle products (VariantAvxFma only)

  static constexpr std::uint32_t kHalfSqrt2Bits = 0x3f3504f4u;

  // The span-16 stage and the middle stages of spans up to this many points run chunk by
  // chunk (16 KiB each) before the whole-array stages.
  static constexpr std::size_t kChunk = 2048;

  static constexpr const auto& kPlans = TableTraits<VariantAvx>::kPlans;
};

// VariantAvxFma: the twiddle products are fused, the first product rounded and the second
// fused into the subtraction or addition, Re = fl(fl(Re L cw) -+ Im L sw) and
// Im = fl(fl(Im L cw) +- Re L sw); the +-h products of the radix-8 butterfly stay rounded.
template <>
struct PassTraits<VariantAvxFma> : PassTraits<VariantAvx> {
  using Variant = VariantAvxFma;
};
#endif

}  // namespace
}  // namespace qx
