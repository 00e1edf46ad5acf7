// Per-variant numbers of the large-size transforms. The numbers the table builders share (row
// bits and column block per order, direct limit, blocked bit-reversal threshold and tile size)
// are read from TableTraits, so the transforms walk exactly the tables that were built; only
// the numbers no table depends on are added here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/simd/simd128.h"
#include "transform/simd/simd256.h"
#include "transform/tables/table_traits.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <typename V>
struct LargeTraits;

// The numbers a variant's large-size transforms share with its table builders.
template <typename V>
struct LargeTableNumbers {
  using Tables = TableTraits<V>;
  static constexpr const LargeOrderTable& kSplitOrder = Tables::kSplitOrder;
  static constexpr const LargeOrderTable& kColumnBlockOrder = Tables::kColumnBlockOrder;
  static constexpr int kDirectLimit = Tables::kDirectLimit;
  static constexpr int kBlockedFrom = Tables::kBlockedFrom;
  static constexpr int kTileBits = Tables::kTileBits;
};

// Fields of every specialisation:
//   Variant              the variant tag (its MulAddOps decide which products are fused)
//   Ops                  vector operations of the column passes, gather and scatter
//   kHalfSqrt2Bits       sqrt(1/2) of the column butterflies (the nearest float)
//   kSplitOrder, kColumnBlockOrder, kDirectLimit, kBlockedFrom, kTileBits   from TableTraits
//   kCopyThenPermuteFrom out of place below kBlockedFrom: from this order on, the source is
//                        copied whole and permuted in place (below it, a permuting copy)
//   kPerSliceBelow       out of place from kBlockedFrom: below this order each tile is
//                        gathered from the source (no copy first); 0: never
//   kCopyChunkBytes      out of place from kPerSliceBelow on: the source is copied to the
//                        destination in chunks of this many bytes, then permuted in place

// The numbers every 128-bit variant shares.
template <typename V>
struct LargeTraits128 : LargeTableNumbers<V> {
  using Variant = V;
  using Ops = Simd128;
  static constexpr std::uint32_t kHalfSqrt2Bits = 0x3f3504f3u;
};

template <>
struct LargeTraits<VariantSse2> : LargeTraits128<VariantSse2> {
  static constexpr int kCopyThenPermuteFrom = 18;
  static constexpr int kPerSliceBelow = 0;
  static constexpr std::ptrdiff_t kCopyChunkBytes = 0x800000;
};

// Below kBlockedFrom (19) out of place always takes the permuting copy.
template <>
struct LargeTraits<VariantSsse3> : LargeTraits128<VariantSsse3> {
  static constexpr int kCopyThenPermuteFrom = kBlockedFrom;
  static constexpr int kPerSliceBelow = 22;
  static constexpr std::ptrdiff_t kCopyChunkBytes = 0x2000000;
};

// 32 x 32 tiles from kBlockedFrom (17) on; at 16, out of place, a copy then the in-place walk.
template <>
struct LargeTraits<VariantSse2InOrder> : LargeTraits128<VariantSse2InOrder> {
  static constexpr int kCopyThenPermuteFrom = 16;
  static constexpr int kPerSliceBelow = 19;
  static constexpr std::ptrdiff_t kCopyChunkBytes = 0x400000;
};

template <>
struct LargeTraits<VariantSse41> : LargeTraits128<VariantSse41> {
  static constexpr int kCopyThenPermuteFrom = kBlockedFrom;
  static constexpr int kPerSliceBelow = 23;
  static constexpr std::ptrdiff_t kCopyChunkBytes = 0x4000000;
};

#if defined(__AVX__)
// The 256-bit variants: OctSplitLayout between the row and the column phase, eight positions
// per column step. Every order of their large band (k >= 19) is blocked, so the whole-array
// members never run there.
template <>
struct LargeTraits<VariantAvx> : LargeTableNumbers<VariantAvx> {
  using Variant = VariantAvx;
  using Ops = Simd256;
  static constexpr std::uint32_t kHalfSqrt2Bits = 0x3f3504f3u;
  static constexpr int kCopyThenPermuteFrom = Tables::kBlockedFrom;
  static constexpr int kPerSliceBelow = 23;
  static constexpr std::ptrdiff_t kCopyChunkBytes = 0x4000000;
};

// VariantAvxFma: the column passes fuse as MulAddOps<VariantAvxFma> does (see
// column_passes_body.h): in a twiddle product the product with cos is rounded and the one
// with -sin fused into the sum; the +-h products of U and V are fused into P +- U and Q +- V.
template <>
struct LargeTraits<VariantAvxFma> : LargeTraits<VariantAvx> {
  using Variant = VariantAvxFma;
};
#endif

}  // namespace
}  // namespace qx
