// Large-size complex transforms of VariantSse2.
#include "transform/large/large_transforms.h"

#include "transform/front_end/scaling.h"
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/column_passes.h"
#include "transform/large/large_transforms_body.h"
#include "transform/large/row_gather_scatter.h"
#include "transform/memory/memory_utils.h"
#include "transform/passes/passes.h"

namespace qx {
namespace {

// Table of the VariantSse2 routines, whose names carry no suffix. Count is int here, where the V2
// and V4 tables use std::ptrdiff_t.
struct LargeNamesSse2 {
  using Count = int;
  // The qx:: qualifier is needed wherever member and function share a name: inside its own
  // initializer the bare name would already mean the member being declared.
  static constexpr auto BitReverseInPlace = &qx::BitReverseInPlace;
  static constexpr auto BitReverseCopy = &qx::BitReverseCopy;
  static constexpr auto PermuteBlock = &PermuteBlockBySwapList;
  static constexpr auto CopyBytes = &qx::CopyBytes;
  static constexpr auto ApplyScale = &qx::ApplyScale;
  static constexpr auto Gather = &GatherRows;
  static constexpr auto Scatter = &ScatterRows;
  static constexpr auto ForwardPasses = &ComplexForwardPasses;
  static constexpr auto InversePasses = &ComplexInversePasses;
  static constexpr auto ForwardRadix4 = &ColumnPassRadix4Forward;
  static constexpr auto InverseRadix4 = &ColumnPassRadix4Inverse;
  static constexpr auto ForwardRadix8 = &ColumnPassRadix8Forward;
  static constexpr auto InverseRadix8 = &ColumnPassRadix8Inverse;
  static constexpr auto ForwardRadix4First = &ColumnPassFirstRadix4Forward;
  static constexpr auto InverseRadix4First = &ColumnPassFirstRadix4Inverse;
  static constexpr auto ForwardRadix8First = &ColumnPassFirstRadix8Forward;
  static constexpr auto InverseRadix8First = &ColumnPassFirstRadix8Inverse;
  // With the splits 4, 6 and 8 of this variant, a closing radix-4 pass leaves 2, 4 or 6 bits to
  // the earlier passes.
  static constexpr auto ForwardRadix4Last = &ColumnPassLastRadix4Forward;
  static constexpr auto InverseRadix4Last = &ColumnPassLastRadix4Inverse;
  static constexpr auto ForwardLevel = &ComplexForwardLargeLevel;
  static constexpr auto InverseLevel = &ComplexInverseLargeLevel;
};

using ForwardSse2 = LargeTransform<VariantSse2, false, LargeCallees<LargeNamesSse2, false>>;
using InverseSse2 = LargeTransform<VariantSse2, true, LargeCallees<LargeNamesSse2, true>>;

}  // namespace

// VariantSse2 sets kPerSliceBelow to 0, so it never gathers tiles straight from the source.
// Blocked orders copy in chunks of 0x800000 bytes first; order 20, 2^20 * 8 bytes, fills exactly
// one.
void ComplexForwardLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  ForwardSse2::Top(spec, src, dst, k, work);
}
void ComplexInverseLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  InverseSse2::Top(spec, src, dst, k, work);
}
// LargeTransform comes back here through ForwardLevel for rows beyond the direct limit, so this
// wrapper is part of the recursion and must pass depth on unchanged.
void ComplexForwardLargeLevel(const RealSpec* spec, float* data, int k, int depth, void* work) {
  ForwardSse2::Level(spec, data, k, depth, work);
}
void ComplexInverseLargeLevel(const RealSpec* spec, float* data, int k, int depth, void* work) {
  InverseSse2::Level(spec, data, k, depth, work);
}

}  // namespace qx
