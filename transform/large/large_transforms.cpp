// Large-size complex transforms of VariantSse2.
#include "transform/large/large_transforms.h"

#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/column_passes.h"
#include "transform/large/large_transforms_body.h"
#include "transform/large/row_gather_scatter.h"
#include "transform/memory_utils.h"
#include "transform/passes/passes.h"
#include "transform/scaling.h"

namespace qx {
namespace {

template <bool kInverse>
struct LargeCalleesSse2 {
  using Index = std::ptrdiff_t;
  static void BitReverseInPlace(float* data, Index n, const std::int32_t* table) {
    qx::BitReverseInPlace(data, static_cast<int>(n), table);
  }
  static void BitReverseCopy(const float* src, float* dst, Index n, const std::int32_t* table) {
    qx::BitReverseCopy(src, dst, static_cast<int>(n), table);
  }
  static void PermuteBlock(float* block, int count, const std::int32_t* list) {
    PermuteBlockBySwapList(block, count, list);
  }
  static void CopyBytes(const void* src, void* dst, int bytes) { qx::CopyBytes(src, dst, bytes); }
  static void ApplyScale(float s, float* p, int len) { qx::ApplyScale(s, p, len); }
  static void Passes(float* data, Index n, const float* stage, void* work) {
    if constexpr (kInverse) {
      ComplexInversePasses(data, static_cast<unsigned>(n), stage, work, 0);
    } else {
      ComplexForwardPasses(data, static_cast<unsigned>(n), stage, work, 0);
    }
  }
  static void Gather(const float* src, float* dst, int stride, int rows, int cols) {
    GatherRows(src, dst, stride, rows, cols);
  }
  static void Scatter(float* dst, const float* src, int stride, int rows, int cols, int mode) {
    ScatterRows(dst, src, stride, rows, cols, mode);
  }
  static void Radix4(float* block, int span, int groups, const float* tw) {
    if constexpr (kInverse) {
      ColumnPassRadix4Inverse(block, block, span, groups, tw);
    } else {
      ColumnPassRadix4Forward(block, block, span, groups, tw);
    }
  }
  static void Radix4First(const float* src, int stride, float* block, int cols, int groups,
                          const float* tw) {
    if constexpr (kInverse) {
      ColumnPassFirstRadix4Inverse(src, stride, block, cols, groups, tw);
    } else {
      ColumnPassFirstRadix4Forward(src, stride, block, cols, groups, tw);
    }
  }
  static void Radix8First(const float* src, int stride, float* block, int cols, int groups,
                          const float* tw) {
    if constexpr (kInverse) {
      ColumnPassFirstRadix8Inverse(src, stride, block, cols, groups, tw);
    } else {
      ColumnPassFirstRadix8Forward(src, stride, block, cols, groups, tw);
    }
  }
  static void Radix4Last(const float* block, float* dst, int stride, int rows, int cols, int mode,
                         const float* tw) {
    if constexpr (kInverse) {
      ColumnPassLastRadix4Inverse(block, dst, stride, rows, cols, mode, tw);
    } else {
      ColumnPassLastRadix4Forward(block, dst, stride, rows, cols, mode, tw);
    }
  }
  static void Radix8(float* block, int span, int groups, const float* tw) {
    if constexpr (kInverse) {
      ColumnPassRadix8Inverse(block, block, span, groups, tw);
    } else {
      ColumnPassRadix8Forward(block, block, span, groups, tw);
    }
  }
};

using ForwardSse2 = LargeTransform<VariantSse2, false, LargeCalleesSse2<false>>;
using InverseSse2 = LargeTransform<VariantSse2, true, LargeCalleesSse2<true>>;

}  // namespace

void ComplexForwardLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  ForwardSse2::Top(spec, src, dst, k, work);
}
void ComplexInverseLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  InverseSse2::Top(spec, src, dst, k, work);
}
void ComplexForwardLargeLevel(const RealSpec* spec, float* data, int k, int depth, void* work) {
  ForwardSse2::Level(spec, data, k, depth, work);
}
void ComplexInverseLargeLevel(const RealSpec* spec, float* data, int k, int depth, void* work) {
  InverseSse2::Level(spec, data, k, depth, work);
}

}  // namespace qx
