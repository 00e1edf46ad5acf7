// Template body of the 256-bit split-array mid-size transforms and passes (VariantAvx,
// VariantAvxFma). The first stage reads the arrays into QuadSplitLayout, the span-16 stage
// turns the work area into OctSplitLayout, and the last stage writes the arrays:
//
//   work after the first stage:  | Re 4g .. 4g+3 | Im 4g .. 4g+3 |      per four values
//   from the span-16 stage on:   | Re 8g .. 8g+7 | Im 8g .. 8g+7 |      per eight values
//
// The stages between first and last, their chunking by 2048 values and their arithmetic are
// those of the interleaved 256-bit cores (ComplexPass256), so for the same data and tables the
// results are the interleaved ones bit for bit. Instantiated by split_array_avx.cpp and
// split_array_avxfma.cpp; everything here has internal linkage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "transform/passes/complex_passes_256_body.h"
#include "transform/simd/simd128.h"
#include "transform/simd/simd256.h"

#if defined(__AVX__)

namespace qx {
namespace {

template <typename Variant, bool kInverse>
struct SplitArray256 {
  using Core = ComplexPass256<Variant, kInverse>;
  using Base = typename Core::Base;
  using S = Simd256;
  using V = S::V;
  using C = typename Core::C;
  static constexpr std::size_t kChunk = Core::kChunk;

  // 4 x 4 transposes within each 16-byte half: lane i of a[r] becomes lane r of a[i], for
  // the low four lanes and the high four alike.
  [[gnu::always_inline]] static inline void TransposeHalves(V* a) {
    const V t0 = S::UnpackLo(a[0], a[1]);
    const V t1 = S::UnpackLo(a[2], a[3]);
    const V t2 = S::UnpackHi(a[0], a[1]);
    const V t3 = S::UnpackHi(a[2], a[3]);
    a[0] = S::template Shuffle<0x44>(t0, t1);
    a[1] = S::template Shuffle<0xEE>(t0, t1);
    a[2] = S::template Shuffle<0x44>(t2, t3);
    a[3] = S::template Shuffle<0xEE>(t2, t3);
  }
  [[gnu::always_inline]] static inline void TransposeHalves(C* a) {
    V re[4] = {a[0].re, a[1].re, a[2].re, a[3].re};
    V im[4] = {a[0].im, a[1].im, a[2].im, a[3].im};
    TransposeHalves(re);
    TransposeHalves(im);
    for (int i = 0; i < 4; ++i) a[i] = {re[i], im[i]};
  }

  static constexpr std::size_t kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  // Mid-size first stage: step j takes x(p + t + r n/4), t < 8, with p = 4 T(8j) (p = 0 for
  // j = 0), and writes the 4-point DFT of lane t as group j + rev3(t) n/32 of QuadSplitLayout.
  // Only T(8), T(16), ..., T(n/4) are read; the end mark at T(n/4) ends the loop.
  static void FirstStageReversed(const float* re, const float* im, float* w, std::size_t n,
                                 const std::int32_t* bitReverse) {
    const std::size_t quarter = n / 4;
    const std::size_t stride = n / 32;
    std::size_t p = 0;
    for (std::size_t j = 0;;) {
      C a[4];
      for (std::size_t r = 0; r < 4; ++r) {
        a[r] = {S::LoadByHalves(re + p + r * quarter), S::LoadByHalves(im + p + r * quarter)};
      }
      Base::Dft4(a[0], a[1], a[2], a[3]);
      TransposeHalves(a);  // a[u]: X0 .. X3 of lane u (low half) and of lane u + 4 (high half)
      for (std::size_t u = 0; u < 4; ++u) {
        float* lo = w + 8 * (j + kRev3[u] * stride);
        float* hi = w + 8 * (j + kRev3[u + 4] * stride);
        Simd128::Store(lo, S::Low(a[u].re));
        Simd128::Store(lo + 4, S::Low(a[u].im));
        Simd128::Store(hi, S::High(a[u].re));
        Simd128::Store(hi + 4, S::High(a[u].im));
      }
      ++j;
      const std::int32_t next = bitReverse[8 * j];
      if (next == 0) break;
      p = 4 * static_cast<std::size_t>(next);
    }
  }

  // First stage of the passes on `len` bit-reversed values: the values 4b .. 4b + 3 are legs 0,
  // 2, 1, 3 of butterfly b, whose outputs become group b of QuadSplitLayout. Eight butterflies
  // per step: b, b + 2, b + 4, b + 6 in the low lanes, b + 1, b + 3, ... in the high ones.
  static void FirstStageConsecutive(const float* re, const float* im, float* w, std::size_t len) {
    for (std::size_t b = 0; b < len / 4; b += 8) {
      __builtin_prefetch(re + 4 * b + 128);
      __builtin_prefetch(im + 4 * b + 128);
      C y[4];
      for (std::size_t u = 0; u < 4; ++u) {
        y[u] = {S::LoadByHalves(re + 4 * b + 8 * u), S::LoadByHalves(im + 4 * b + 8 * u)};
      }
      TransposeHalves(y);
      std::swap(y[1], y[2]);
      Base::Dft4(y[0], y[1], y[2], y[3]);
      TransposeHalves(y);  // y[u]: group b + 2u (low half), b + 2u + 1 (high half)
      for (std::size_t u = 0; u < 4; ++u) {
        float* p = w + 8 * (b + 2 * u);
        S::StoreByHalves(p, S::template PermuteHalves<0x20>(y[u].re, y[u].im));
        S::StoreByHalves(p + 8, S::template PermuteHalves<0x31>(y[u].re, y[u].im));
      }
    }
  }

  // The last stage (one transform of span n) from w into the arrays: whole aligned vectors when
  // both arrays are 32-byte aligned, else two unaligned halves per vector.
  template <int R, bool kAligned>
  static void LastStage(const float* w, float* re, float* im, std::size_t n, const float* tw) {
    const std::size_t s = n / R;
    const float* t = tw;
    for (std::size_t k = 0; k < s; k += 8, t += 16 * (R - 1)) {
      C l[R];
      for (int j = 0; j < R; ++j) l[j] = Core::LoadGroup(w + 2 * (k + s * j));
      Base::template RadixStep<R>(l, t);
      for (int j = 0; j < R; ++j) {
        if constexpr (kAligned) {
          S::Store(re + k + s * j, l[j].re);
          S::Store(im + k + s * j, l[j].im);
        } else {
          S::StoreByHalves(re + k + s * j, l[j].re);
          S::StoreByHalves(im + k + s * j, l[j].im);
        }
      }
    }
  }

  template <int R>
  static void LastStageTo(const float* w, float* re, float* im, std::size_t n, const float* tw) {
    if (Core::Aligned32(re) && Core::Aligned32(im)) {
      LastStage<R, true>(w, re, im, n, tw);
    } else {
      LastStage<R, false>(w, re, im, n, tw);
    }
  }

  // Every stage after the first on w, the last writing the arrays. The span-16 stage and the
  // middle stages whose spans fit a chunk run chunk by chunk (the twiddles from the table's
  // start for each chunk), the rest over the whole array. With `consecutive`, each chunk first
  // runs the passes' first stage from those arrays.
  static void LaterStages(float* w, float* re, float* im, std::size_t n, const float* tw,
                          bool consecutive) {
    const auto& plan = Core::Traits::kPlans[Base::Log2(n)];
    const int last = plan.stageCount - 1;
    const std::size_t len = n < kChunk ? n : kChunk;
    const float* t = tw;
    std::size_t s = 16;
    int stage = 2;
    for (std::size_t at = 0; at < n; at += len) {
      float* chunk = w + 2 * at;
      if (consecutive) FirstStageConsecutive(re + at, im + at, chunk, len);
      Core::Span16Stage(chunk, len, tw);
      t = tw + 24;
      s = 16;
      stage = 2;
      for (; stage < last && s * static_cast<std::size_t>(plan.radix[stage]) <= len; ++stage) {
        Core::Middle(plan.radix[stage], chunk, len, s, t);
        t += 2 * static_cast<std::size_t>(plan.radix[stage] - 1) * s;
        s *= static_cast<std::size_t>(plan.radix[stage]);
      }
    }
    for (; stage < last; ++stage) {
      Core::Middle(plan.radix[stage], w, n, s, t);
      t += 2 * static_cast<std::size_t>(plan.radix[stage] - 1) * s;
      s *= static_cast<std::size_t>(plan.radix[stage]);
    }
    if (plan.radix[last] == 8) {
      LastStageTo<8>(w, re, im, n, t);
    } else {
      LastStageTo<4>(w, re, im, n, t);
    }
  }

  // ---- entry points ------------------------------------------------------------------------

  // n a power of two from 64 on; w 8n bytes, 32-byte aligned.
  static void Mid(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, std::size_t n,
                  const float* tw, const std::int32_t* bitReverse, float* w) {
    FirstStageReversed(srcRe, srcIm, w, n, bitReverse);
    LaterStages(w, dstRe, dstIm, n, tw, false);
    S::ZeroUpper();
  }

  // n a power of two from 64 on, bit-reversed in re, im; the result in natural order there.
  static void Passes(float* re, float* im, std::size_t n, const float* tw, float* w) {
    LaterStages(w, re, im, n, tw, true);
    S::ZeroUpper();
  }
};

}  // namespace
}  // namespace qx

#endif  // __AVX__
