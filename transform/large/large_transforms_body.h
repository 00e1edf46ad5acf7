// Template body of the large-size complex transforms, over the variant tag, the direction and
// a binder C of the variant's callees (LargeCallees below builds it from a list of names):
//   BitReverseInPlace(float*, Index n, table), BitReverseCopy(const float*, float*, Index n,
//   table), PermuteBlock(float*, int count, list), CopyBytes(const void*, void*, int bytes),
//   ApplyScale(float, float*, int), Passes(float*, Index n, stage, work)  (mode 0),
//   Gather(src, dst, stride, rows, cols), Scatter(dst, src, stride, rows, cols, mode),
//   Radix4(work, span, groups, tw), Radix8(work, span, groups, tw)  (column passes),
//   Radix4First / Radix8First(src, stride, work, cols, groups, tw)  (first stage, gathering),
//   Radix4Last(work, dst, stride, rows, cols, mode, tw)  (last stage, scattering),
//   Level(spec, data, k, depth, work)  (the variant's named level routine of the direction)
//
// A transform of N = 2^k values:
//   1. bit reversal into dst (whole-array members below the blocked threshold, else T x T
//      tiles exchanged through the work buffer);
//   2. dst seen as M = 2^n rows of P = 2^s values (n = kSplitOrder[k]): each row transformed
//      by the passes (results in QuadSplitLayout, scaled here when the RealSpec says so), or, when
//      s is above the direct limit, by the variant's level routine one depth down (the top
//      level is depth 0, so its long rows enter that routine at depth 1);
//   3. columns in blocks of C = 2^(B - n): gathered, run through the column stages (radix 4
//      while 2, 4 or 6 column bits remain, else radix 8), scattered back (interleaved at depth
//      0, QuadSplitLayout below); the gather and the scatter are done by the first and the
//      last stage. The ColumnTwiddleTable of the level is walked once, forward.
// All offsets are 64-bit (a byte offset passes 2^31 from complex order 28 on).
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/front_end/real_spec.h"
#include "transform/large/large_traits.h"

namespace qx {
namespace {

template <typename V, bool kInverse, typename C>
struct LargeTransform {
  using L = LargeTraits<V>;
  using Index = std::ptrdiff_t;

  static float* Bytes(void* p, Index bytes) {
    return reinterpret_cast<float*>(static_cast<unsigned char*>(p) + bytes);
  }

  // dst[i] = src[rev_k(i)].
  static void BitReverse(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
    const Index n = Index{1} << k;
    const std::int32_t* table = spec->bitReverseTable;
    if (k < L::kBlockedFrom) {
      if (src == dst) {
        C::BitReverseInPlace(dst, n, table);
      } else if (k < L::kCopyThenPermuteFrom) {
        C::BitReverseCopy(src, dst, n, table);
      } else {
        C::CopyBytes(src, dst, static_cast<int>(8 * n));
        C::BitReverseInPlace(dst, n, table);
      }
      return;
    }
    const int tileBits = L::kTileBits;
    const int side = 1 << tileBits;         // T
    const int count = side * side;          // values in a tile
    const Index rowStride = n >> tileBits;  // dst as T rows of N/T values
    const Index slices = n >> (2 * tileBits);
    const std::int32_t* swapList = table + slices;
    auto* tile = static_cast<float*>(work);
    float* partner = Bytes(work, Index{8} * count);
    if (src != dst) {
      if (L::kPerSliceBelow != 0 && k < L::kPerSliceBelow) {
        for (Index j = 0; j < slices; ++j) {
          C::Gather(src + 2 * Index{table[j]}, tile, static_cast<int>(rowStride), side, side);
          C::PermuteBlock(tile, count, swapList);
          C::Scatter(dst + 2 * side * j, tile, static_cast<int>(rowStride), side, side, 0);
        }
        return;
      }
      const Index total = 8 * n;
      for (Index offset = 0; offset < total; offset += L::kCopyChunkBytes) {
        C::CopyBytes(reinterpret_cast<const unsigned char*>(src) + offset,
                     reinterpret_cast<unsigned char*>(dst) + offset,
                     static_cast<int>(L::kCopyChunkBytes));
      }
    }
    const int stride = static_cast<int>(rowStride);
    for (Index j = 0; j < slices; ++j) {
      const Index own = side * j;
      const Index other = table[j];
      if (other > own) {
        C::Gather(dst + 2 * own, tile, stride, side, side);
        C::PermuteBlock(tile, count, swapList);
        C::Gather(dst + 2 * other, partner, stride, side, side);
        C::PermuteBlock(partner, count, swapList);
        C::Scatter(dst + 2 * other, tile, stride, side, side, 0);
        C::Scatter(dst + 2 * own, partner, stride, side, side, 0);
      } else if (other == own) {
        C::Gather(dst + 2 * own, tile, stride, side, side);
        C::PermuteBlock(tile, count, swapList);
        C::Scatter(dst + 2 * own, tile, stride, side, side, 0);
      }
    }
  }

  // Steps 2 and 3 on data (2^k values in bit-reversed order) for the level at `depth`.
  // A spec holds tables for three levels; no valid order needs more than two.
  static constexpr int kLevels = 3;

  static void Level(const RealSpec* spec, float* data, int k, int depth, void* work) {
    if (depth < 0 || depth >= kLevels) return;
    const int n = L::kSplitOrder[k];
    const int s = k - n;
    const Index rows = Index{1} << n;
    const Index rowLength = Index{1} << s;
    const bool scale = (kInverse ? spec->scaleInverse : spec->scaleForward) != 0;
    for (Index r = 0; r < rows; ++r) {
      float* piece = data + 2 * rowLength * r;
      if (s <= L::kDirectLimit) {
        C::Passes(piece, rowLength, spec->stageTwiddles, work);
        if (scale) C::ApplyScale(spec->scale, piece, static_cast<int>(2 * rowLength));
      } else {
        C::Level(spec, piece, s, depth + 1, work);
      }
    }
    Columns(spec, data, k, depth, work);
  }

  // The column phase of a level; returns the end of its walk through the level's table.
  static const float* Columns(const RealSpec* spec, float* data, int k, int depth, void* work) {
    const int n = L::kSplitOrder[k];
    const int s = k - n;
    const Index rowLength = Index{1} << s;
    const int rows = 1 << n;
    const int cols = 1 << (L::kColumnBlockOrder[k] - n);
    const int stride = static_cast<int>(rowLength);
    const int mode = depth == 0 ? 1 : 0;
    auto* block = static_cast<float*>(work);
    const float* tw = spec->columnTwiddles[depth];
    // The gather is folded into the first stage (it reads the strided rows) and the scatter
    // into the last (it writes them), so the block is only walked by the stages between.
    for (Index col = 0; col < rowLength; col += cols) {
      float* at = data + 2 * col;
      int t = cols;
      int groups = rows;
      for (int done = 0; done < n;) {
        const int rem = n - done;
        const bool first = done == 0;
        if (rem == 2 || rem == 4 || rem == 6) {
          groups /= 4;
          if (groups == 1) {
            C::Radix4Last(block, at, stride, rows, cols, mode, tw);
          } else if (first) {
            C::Radix4First(at, stride, block, cols, groups, tw);
          } else {
            C::Radix4(block, t, groups, tw);
          }
          tw += groups == 1 ? 2 * Index{t} : 6 * Index{t};
          t *= 4;
          done += 2;
        } else {
          groups /= 8;
          if (first) {
            C::Radix8First(at, stride, block, cols, groups, tw);
          } else {
            C::Radix8(block, t, groups, tw);
          }
          tw += 14 * Index{t};
          t *= 8;
          done += 3;
        }
      }
    }
    return tw;
  }

  static void Top(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
    BitReverse(spec, src, dst, k, work);
    Level(spec, dst, k, 0, work);
  }
};

// The binder C of a variant, from the list N of its named routines (function pointers):
//   Count (the integer type of the bit-reversal counts), BitReverseInPlace, BitReverseCopy,
//   PermuteBlock, CopyBytes, ApplyScale, Gather, Scatter, and per direction (Forward...,
//   Inverse...) Passes, Radix4, Radix8, Radix4First, Radix8First, Radix4Last, Level.
template <typename N, bool kInverse>
struct LargeCallees {
  using Index = std::ptrdiff_t;
  using Count = typename N::Count;
  static void BitReverseInPlace(float* data, Index n, const std::int32_t* table) {
    N::BitReverseInPlace(data, static_cast<Count>(n), table);
  }
  static void BitReverseCopy(const float* src, float* dst, Index n, const std::int32_t* table) {
    N::BitReverseCopy(src, dst, static_cast<Count>(n), table);
  }
  static void PermuteBlock(float* block, int count, const std::int32_t* list) {
    N::PermuteBlock(block, static_cast<Count>(count), list);
  }
  // The statuses of the copy and the scale are not examined.
  static void CopyBytes(const void* src, void* dst, int bytes) { N::CopyBytes(src, dst, bytes); }
  static void ApplyScale(float s, float* p, int len) { N::ApplyScale(s, p, len); }
  static void Gather(const float* src, float* dst, int stride, int rows, int cols) {
    N::Gather(src, dst, stride, rows, cols);
  }
  static void Scatter(float* dst, const float* src, int stride, int rows, int cols, int mode) {
    N::Scatter(dst, src, stride, rows, cols, mode);
  }
  static void Passes(float* data, Index n, const float* stage, void* work) {
    (kInverse ? N::InversePasses : N::ForwardPasses)(data, static_cast<unsigned>(n), stage, work,
                                                     0);
  }
  static void Radix4(float* block, int span, int groups, const float* tw) {
    (kInverse ? N::InverseRadix4 : N::ForwardRadix4)(block, block, span, groups, tw);
  }
  static void Radix8(float* block, int span, int groups, const float* tw) {
    (kInverse ? N::InverseRadix8 : N::ForwardRadix8)(block, block, span, groups, tw);
  }
  static void Radix4First(const float* src, int stride, float* block, int cols, int groups,
                          const float* tw) {
    (kInverse ? N::InverseRadix4First : N::ForwardRadix4First)(src, stride, block, cols, groups,
                                                               tw);
  }
  static void Radix8First(const float* src, int stride, float* block, int cols, int groups,
                          const float* tw) {
    (kInverse ? N::InverseRadix8First : N::ForwardRadix8First)(src, stride, block, cols, groups,
                                                               tw);
  }
  static void Radix4Last(const float* block, float* dst, int stride, int rows, int cols, int mode,
                         const float* tw) {
    (kInverse ? N::InverseRadix4Last : N::ForwardRadix4Last)(block, dst, stride, rows, cols, mode,
                                                             tw);
  }
  static void Level(const RealSpec* spec, float* data, int k, int depth, void* work) {
    (kInverse ? N::InverseLevel : N::ForwardLevel)(spec, data, k, depth, work);
  }
};

}  // namespace
}  // namespace qx
