// Template bodies of the row gather and scatter, over the variant's LargeTraits. Each
// variant's translation unit instantiates them in an unnamed namespace.
//
// Strided side: rows of `cols` complex values, row r starting r*stride values after the first.
// Work side: the same values contiguous, row after row, 16-byte aligned. Both move chunks of
// 8 complex values (64 bytes). The converting scatter turns each QuadSplitLayout chunk
//
//   | re0 re1 re2 re3 | im0 im1 im2 im3 | re4 .. re7 | im4 .. im7 |   into   re0 im0 re1 im1 ..
//
// Offsets are 64-bit: at the largest orders a row offset passes 2^31 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/large/large_traits.h"
#include "transform/simd/simd256.h"

namespace qx {
namespace {

template <typename Traits>
struct RowMoves {
  using O = typename Traits::Ops;
  using V = typename O::V;
  using Index = std::ptrdiff_t;

  [[gnu::always_inline]] static inline bool Aligned16(const void* p) {
    return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0;
  }

  template <bool kAligned>
  static void GatherLoop(const float* src, float* dst, Index stride, Index rows, Index cols) {
    const Index rowFloats = 2 * cols;
    for (Index r = 0; r < rows; ++r) {
      const float* s = src + 2 * stride * r;
      for (Index f = 0; f < rowFloats; f += 16, dst += 16) {
        for (int v = 0; v < 4; ++v) {
          O::Store(dst + 4 * v, kAligned ? O::Load(s + f + 4 * v) : O::LoadU(s + f + 4 * v));
        }
      }
    }
  }

  static void Gather(const float* src, float* dst, int stride, int rows, int cols) {
    if (rows < 1 || cols < 1) return;
    if (Aligned16(src)) {
      GatherLoop<true>(src, dst, stride, rows, cols);
    } else {
      GatherLoop<false>(src, dst, stride, rows, cols);
    }
  }

  // 16 bytes to the strided side: one aligned store, or two 8-byte halves, low half first.
  template <bool kAligned>
  [[gnu::always_inline]] static inline void Put(float* p, V v) {
    if constexpr (kAligned) {
      O::Store(p, v);
    } else {
      O::StoreLow(p, v);
      O::StoreLow(p + 2, O::MoveHL(v, v));
    }
  }

  template <bool kAligned, bool kConvert>
  static void ScatterLoop(float* dst, const float* src, Index stride, Index rows, Index cols) {
    const Index rowFloats = 2 * cols;
    for (Index r = 0; r < rows; ++r) {
      float* d = dst + 2 * stride * r;
      for (Index f = 0; f < rowFloats; f += 16, src += 16) {
        const V a = O::Load(src);
        const V b = O::Load(src + 4);
        const V c = O::Load(src + 8);
        const V e = O::Load(src + 12);
        if constexpr (kConvert) {
          Put<kAligned>(d + f, O::UnpackLo(a, b));
          Put<kAligned>(d + f + 4, O::UnpackHi(a, b));
          Put<kAligned>(d + f + 8, O::UnpackLo(c, e));
          Put<kAligned>(d + f + 12, O::UnpackHi(c, e));
        } else {
          Put<kAligned>(d + f, a);
          Put<kAligned>(d + f + 4, b);
          Put<kAligned>(d + f + 8, c);
          Put<kAligned>(d + f + 12, e);
        }
      }
    }
  }

  static void Scatter(float* dst, const float* src, int stride, int rows, int cols, int mode) {
    if (rows < 1 || cols < 1) return;
    const bool aligned = Aligned16(dst);
    if (mode == 1) {
      aligned ? ScatterLoop<true, true>(dst, src, stride, rows, cols)
              : ScatterLoop<false, true>(dst, src, stride, rows, cols);
    } else {
      aligned ? ScatterLoop<true, false>(dst, src, stride, rows, cols)
              : ScatterLoop<false, false>(dst, src, stride, rows, cols);
    }
  }

  // Split pair: separate arrays of real and imaginary parts (stride in elements) to and from
  // QuadSplitLayout chunks | re 0..3 | im 0..3 | re 4..7 | im 4..7 |.
  template <bool kAligned>
  static void GatherSplitLoop(const float* re, const float* im, float* dst, Index stride,
                              Index rows, Index cols) {
    for (Index r = 0; r < rows; ++r) {
      const float* a = re + stride * r;
      const float* b = im + stride * r;
      for (Index f = 0; f < cols; f += 8, dst += 16) {
        for (int h = 0; h < 2; ++h) {
          O::Store(dst + 8 * h, kAligned ? O::Load(a + f + 4 * h) : O::LoadU(a + f + 4 * h));
          O::Store(dst + 8 * h + 4, kAligned ? O::Load(b + f + 4 * h) : O::LoadU(b + f + 4 * h));
        }
      }
    }
  }

  static void GatherSplit(const float* re, const float* im, float* dst, int stride, int rows,
                          int cols) {
    if (rows < 1 || cols < 1) return;
    if (Aligned16(re) && Aligned16(im)) {
      GatherSplitLoop<true>(re, im, dst, stride, rows, cols);
    } else {
      GatherSplitLoop<false>(re, im, dst, stride, rows, cols);
    }
  }

  template <bool kAligned>
  static void ScatterSplitLoop(float* re, float* im, const float* src, Index stride, Index rows,
                               Index cols) {
    for (Index r = 0; r < rows; ++r) {
      float* a = re + stride * r;
      float* b = im + stride * r;
      for (Index f = 0; f < cols; f += 8, src += 16) {
        for (int h = 0; h < 2; ++h) {
          Put<kAligned>(a + f + 4 * h, O::Load(src + 8 * h));
          Put<kAligned>(b + f + 4 * h, O::Load(src + 8 * h + 4));
        }
      }
    }
  }

  static void ScatterSplit(float* re, float* im, const float* src, int stride, int rows,
                           int cols) {
    if (rows < 1 || cols < 1) return;
    if (Aligned16(re) && Aligned16(im)) {
      ScatterSplitLoop<true>(re, im, src, stride, rows, cols);
    } else {
      ScatterSplitLoop<false>(re, im, src, stride, rows, cols);
    }
  }
};

#if defined(__AVX__)
// The 256-bit pair (GatherRowsV5, ScatterRowsV5, serving both 256-bit variants): no alignment
// tested or needed on either side. The gather moves 16 values (128 bytes) per step, 16-byte
// loads into unaligned 32-byte stores; the scatter moves groups of 8 values, and unless mode is
// 0 turns each OctSplitLayout group | re0 .. re7 | im0 .. im7 | into re0 im0 re1 im1 ..
struct RowMoves256 {
  using S = Simd256;
  using V = S::V;
  using Index = std::ptrdiff_t;

  static void Gather(const float* src, float* dst, int stride, int rows, int cols) {
    if (rows < 1 || cols < 1) return;
    const Index rowFloats = 2 * Index{cols};
    for (Index r = 0; r < rows; ++r) {
      const float* s = src + 2 * Index{stride} * r;
      for (Index f = 0; f < rowFloats; f += 32, dst += 32) {
        for (int v = 0; v < 4; ++v) S::StoreU(dst + 8 * v, S::LoadByHalves(s + f + 8 * v));
      }
    }
    S::ZeroUpper();
  }

  static void Scatter(float* dst, const float* src, int stride, int rows, int cols, int mode) {
    if (rows < 1 || cols < 1) return;
    const Index rowFloats = 2 * Index{cols};
    for (Index r = 0; r < rows; ++r) {
      float* d = dst + 2 * Index{stride} * r;
      for (Index f = 0; f < rowFloats; f += 16, src += 16) {
        const V re = S::LoadU(src);
        const V im = S::LoadU(src + 8);
        if (mode != 0) {
          // Pairs 0-1 and 4-5, then 2-3 and 6-7 (each 128-bit half interleaved on its own).
          const V lo = S::UnpackLo(re, im);
          const V hi = S::UnpackHi(re, im);
          S::StoreHalves(d + f, d + f + 8, lo);
          S::StoreHalves(d + f + 4, d + f + 12, hi);
        } else {
          S::StoreByHalves(d + f, re);
          S::StoreByHalves(d + f + 8, im);
        }
      }
    }
    S::ZeroUpper();
  }
};
#endif

}  // namespace
}  // namespace qx
