// Template body of the 256-bit complex cores (VariantAvx, VariantAvxFma): the mid-size
// transforms (bit reversal folded into the first stage) and the passes on bit-reversed data.
// Instantiated once per variant by passes_avx.cpp and passes_avxfma.cpp; everything here has
// internal linkage.
//
// Layouts of the work area: QuadSplitLayout after the first stage, OctSplitLayout from the
// span-16 stage on (eight real parts, then the eight imaginary parts of eight consecutive
// values, one 32-byte vector each):
//
//   group g:  | Re 8g | Re 8g+1 | ... | Re 8g+7 | Im 8g | Im 8g+1 | ... | Im 8g+7 |
//
// The span-16 stage reads its single 24-float group (four k) into both halves of its vectors
// and runs two 16-value blocks at once; every later stage reads (cos, -sin) blocks of eight k:
//
//   segment group q:  | cos w1 (8) | -sin w1 (8) | cos w2 (8) | ... | -sin w(R-1) (8) |
//
// Stage plan (TableTraits<V>::kPlans): first stage radix 4, then the span-16 stage, then the
// middle stages, the last writing the output. The span-16 stage and the middle stages whose
// spans fit a chunk of 2048 values run chunk by chunk, the rest over the whole array; the
// chunking reorders the butterflies, not their operands. The butterflies, their groupings and
// the twiddle product are those of the 128-bit passes (ComplexPass over Simd256), whose twiddle
// product goes through the variant's MulAddOps (see PassTraits<VariantAvxFma>).
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/passes/complex_passes_impl.h"
#include "transform/passes/pass_traits.h"
#include "transform/simd/mul_add.h"
#include "transform/simd/simd256.h"

#if defined(__AVX__)

namespace qx {
namespace {

template <typename Variant, bool kInverse>
struct ComplexPass256 {
  using Traits = PassTraits<Variant>;
  using Base = ComplexPass<Traits, kInverse>;
  using S = Simd256;
  using V = S::V;
  using C = typename Base::C;
  static constexpr std::size_t kChunk = Traits::kChunk;

  [[gnu::always_inline]] static inline C LoadGroup(const float* p) {
    return {S::LoadU(p), S::LoadU(p + 8)};
  }
  [[gnu::always_inline]] static inline void StoreGroup(float* p, C v) {
    S::StoreU(p, v.re);
    S::StoreU(p + 8, v.im);
  }

  // ---- first stages ------------------------------------------------------------------------

  // X0 .. X3 of four transforms t = 0 .. 3 (interleaved, transform t in complex lane t) to
  // their four QuadSplitLayout groups g[t] = | X0..X3 re | X0..X3 im |.
  [[gnu::always_inline]] static inline void PairsToGroups(V x0, V x1, V x2, V x3, V* g) {
    const V a = S::UnpackLo(x0, x1);  // | X0r X1r X0i X1i of t0 | ... of t2 |
    const V b = S::UnpackLo(x2, x3);
    const V c = S::UnpackHi(x0, x1);  // t1 | t3
    const V d = S::UnpackHi(x2, x3);
    const V re02 = S::Shuffle<0x44>(a, b);
    const V im02 = S::Shuffle<0xEE>(a, b);
    const V re13 = S::Shuffle<0x44>(c, d);
    const V im13 = S::Shuffle<0xEE>(c, d);
    g[0] = S::PermuteHalves<0x20>(re02, im02);
    g[1] = S::PermuteHalves<0x20>(re13, im13);
    g[2] = S::PermuteHalves<0x31>(re02, im02);
    g[3] = S::PermuteHalves<0x31>(re13, im13);
  }

  static constexpr std::size_t kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  // The mid-size first stage: group rev_(c-2)(p) of w gets DFT4(x(p + r n/4)). Iteration m
  // takes p = b + t and b + n/8 + t (t < 8) with b = rev_(c-2)(2m) = 4 T(16m), and fills
  // groups 2m + rev3(t) n/32 and 2m + 1 + rev3(t) n/32. Only T(16), T(32), ..., T(n/4) are
  // read; the zero at T(n/4) ends the loop.
  static void FirstStageReversed(const float* src, float* w, std::size_t n,
                                 const std::int32_t* bitReverse) {
    const std::size_t quarter = n / 2;  // n/4 values, in floats
    const std::size_t stride = n / 32;  // groups between rev3(t) steps
    std::size_t b = 0;
    for (std::size_t m = 0;;) {
      for (std::size_t half = 0; half < 2; ++half) {
        const float* p = src + 2 * (b + half * (n / 8));
        for (std::size_t t0 = 0; t0 < 8; t0 += 4) {
          V x0 = S::LoadU(p + 2 * t0);
          V x1 = S::LoadU(p + 2 * t0 + quarter);
          V x2 = S::LoadU(p + 2 * t0 + 2 * quarter);
          V x3 = S::LoadU(p + 2 * t0 + 3 * quarter);
          Base::Dft4Pairs(x0, x1, x2, x3);
          V g[4];
          PairsToGroups(x0, x1, x2, x3, g);
          for (std::size_t u = 0; u < 4; ++u) {
            const std::size_t group = 2 * m + half + kRev3[t0 + u] * stride;
            S::StoreU(w + 8 * group, g[u]);
          }
        }
      }
      ++m;
      const std::int32_t next = bitReverse[16 * m];
      if (next == 0) break;
      b = 4 * static_cast<std::size_t>(next);
    }
  }

  // The first stage of the passes on `len` bit-reversed values at data (consecutive y0 .. y3
  // of group g are legs 0, 2, 1, 3), into QuadSplitLayout at w; w may be data. Each step of 16
  // values prefetches the lines 512 and 576 bytes ahead of its reads.
  static void FirstStageConsecutive(const float* data, float* w, std::size_t len) {
    for (std::size_t g = 0; g < len / 4; g += 4) {
      const float* p = data + 8 * g;
      _mm_prefetch(reinterpret_cast<const char*>(p + 128), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(p + 144), _MM_HINT_T0);
      const V v0 = S::LoadU(p);
      const V v1 = S::LoadU(p + 8);
      const V v2 = S::LoadU(p + 16);
      const V v3 = S::LoadU(p + 24);
      const V lo01 = S::PairsLo(v0, v1);  // | y0 of g, g+1 | y2 of g, g+1 |
      const V lo23 = S::PairsLo(v2, v3);
      const V hi01 = S::PairsHi(v0, v1);  // | y1 of g, g+1 | y3 of g, g+1 |
      const V hi23 = S::PairsHi(v2, v3);
      V y0 = S::PermuteHalves<0x20>(lo01, lo23);
      V y2 = S::PermuteHalves<0x31>(lo01, lo23);
      V y1 = S::PermuteHalves<0x20>(hi01, hi23);
      V y3 = S::PermuteHalves<0x31>(hi01, hi23);
      Base::Dft4Pairs(y0, y2, y1, y3);
      V out[4];
      PairsToGroups(y0, y2, y1, y3, out);
      for (std::size_t u = 0; u < 4; ++u) S::StoreU(w + 8 * (g + u), out[u]);
    }
  }

  // The span-16 stage in place on `len` values at w: QuadSplitLayout in, OctSplitLayout out.
  // Blocks G and G + 1 ride in the low and high halves; X0, X1 of a block form its first
  // eight-value group and X2, X3 its second.
  static void Span16Stage(float* w, std::size_t len, const float* tw) {
    const V c1 = S::BroadcastHalf(tw);
    const V s1 = S::BroadcastHalf(tw + 4);
    const V c2 = S::BroadcastHalf(tw + 8);
    const V s2 = S::BroadcastHalf(tw + 12);
    const V c3 = S::BroadcastHalf(tw + 16);
    const V s3 = S::BroadcastHalf(tw + 20);
    for (std::size_t at = 0; at < len; at += 32) {
      float* p = w + 2 * at;
      C l[4];
      for (int j = 0; j < 4; ++j) {
        l[j] = {S::LoadHalves(p + 8 * j, p + 32 + 8 * j),
                S::LoadHalves(p + 8 * j + 4, p + 32 + 8 * j + 4)};
      }
      C q0 = l[0];
      C q1 = Base::Twiddle(l[2], c1, s1);
      C q2 = Base::Twiddle(l[1], c2, s2);
      C q3 = Base::Twiddle(l[3], c3, s3);
      Base::Dft4(q0, q1, q2, q3);
      StoreGroup(p, {S::PermuteHalves<0x20>(q0.re, q1.re), S::PermuteHalves<0x20>(q0.im, q1.im)});
      StoreGroup(p + 16,
                 {S::PermuteHalves<0x20>(q2.re, q3.re), S::PermuteHalves<0x20>(q2.im, q3.im)});
      StoreGroup(p + 32,
                 {S::PermuteHalves<0x31>(q0.re, q1.re), S::PermuteHalves<0x31>(q0.im, q1.im)});
      StoreGroup(p + 48,
                 {S::PermuteHalves<0x31>(q2.re, q3.re), S::PermuteHalves<0x31>(q2.im, q3.im)});
    }
  }

  // ---- later stages ------------------------------------------------------------------------

  // A middle stage in place on `len` values at w: blocks of span R*s, legs s apart; the same
  // segment serves every block.
  template <int R>
  static void MiddleStage(float* w, std::size_t len, std::size_t s, const float* tw) {
    for (std::size_t block = 0; block < len; block += R * s) {
      const float* t = tw;
      float* p = w + 2 * block;
      for (std::size_t k = 0; k < s; k += 8, t += 16 * (R - 1), p += 16) {
        C l[R];
        for (int j = 0; j < R; ++j) l[j] = LoadGroup(p + 2 * s * j);
        Base::template RadixStep<R>(l, t);
        for (int j = 0; j < R; ++j) StoreGroup(p + 2 * s * j, l[j]);
      }
    }
  }

  // The last stage (one block of span n): reads w, writes out interleaved or in
  // OctSplitLayout, each value times scale when kScaled. Each step reads all its legs before it
  // stores, so w may be out.
  template <int R, bool kInterleaved, bool kScaled>
  static void LastStage(const float* w, float* out, std::size_t n, const float* tw, float scale) {
    const std::size_t s = n / R;
    const float* t = tw;
    const V vs = S::Set1(scale);
    for (std::size_t k = 0; k < s; k += 8, t += 16 * (R - 1)) {
      C l[R];
      for (int j = 0; j < R; ++j) l[j] = LoadGroup(w + 2 * (k + s * j));
      Base::template RadixStep<R>(l, t);
      for (int j = 0; j < R; ++j) {
        C v = l[j];
        if constexpr (kScaled) v = {S::Mul(vs, v.re), S::Mul(vs, v.im)};
        float* p = out + 2 * (k + s * j);
        if constexpr (kInterleaved) {
          // | r0 i0 r1 i1 | r4 i4 r5 i5 | and | r2 i2 r3 i3 | r6 i6 r7 i7 |, by 16-byte pieces.
          const V lo = S::UnpackLo(v.re, v.im);
          const V hi = S::UnpackHi(v.re, v.im);
          S::StoreHalves(p, p + 8, lo);
          S::StoreHalves(p + 4, p + 12, hi);
        } else {
          StoreGroup(p, v);
        }
      }
    }
  }

  template <bool kScaled>
  static void LastStageTo(int radix, const float* w, float* out, std::size_t n, const float* tw,
                          bool interleaved, float scale) {
    if (radix == 8) {
      interleaved ? LastStage<8, true, kScaled>(w, out, n, tw, scale)
                  : LastStage<8, false, kScaled>(w, out, n, tw, scale);
    } else {
      interleaved ? LastStage<4, true, kScaled>(w, out, n, tw, scale)
                  : LastStage<4, false, kScaled>(w, out, n, tw, scale);
    }
  }

  static void Middle(int radix, float* w, std::size_t len, std::size_t s, const float* tw) {
    if (radix == 8) {
      MiddleStage<8>(w, len, s, tw);
    } else {
      MiddleStage<4>(w, len, s, tw);
    }
  }

  // Everything after the first stage on w (n = 2^c values in QuadSplitLayout), the last stage
  // writing out. When `consecutive` is set, each chunk first runs the passes' first stage from
  // there (the bit-reversed input) into w.
  template <bool kScaled>
  static void LaterStages(float* w, float* out, int c, const float* tw, const float* consecutive,
                          bool interleaved, float scale) {
    const std::size_t n = std::size_t{1} << c;
    const auto& plan = Traits::kPlans[c];
    const int last = plan.stageCount - 1;
    const std::size_t len = n < kChunk ? n : kChunk;
    const float* t = tw;
    std::size_t s = 16;
    int stage = 2;
    for (std::size_t at = 0; at < n; at += len) {
      float* chunk = w + 2 * at;
      if (consecutive != nullptr) FirstStageConsecutive(consecutive + 2 * at, chunk, len);
      Span16Stage(chunk, len, tw);
      // The twiddle position returns to the table's start for every chunk.
      t = tw + 24;
      s = 16;
      stage = 2;
      for (; stage < last && s * static_cast<std::size_t>(plan.radix[stage]) <= len; ++stage) {
        Middle(plan.radix[stage], chunk, len, s, t);
        t += 2 * static_cast<std::size_t>(plan.radix[stage] - 1) * s;
        s *= static_cast<std::size_t>(plan.radix[stage]);
      }
    }
    for (; stage < last; ++stage) {
      Middle(plan.radix[stage], w, n, s, t);
      t += 2 * static_cast<std::size_t>(plan.radix[stage] - 1) * s;
      s *= static_cast<std::size_t>(plan.radix[stage]);
    }
    LastStageTo<kScaled>(plan.radix[last], w, out, n, t, interleaved, scale);
  }

  [[gnu::always_inline]] static inline bool Aligned32(const void* p) {
    return (reinterpret_cast<std::uintptr_t>(p) & 31u) == 0;
  }

  // ---- entry points ------------------------------------------------------------------------

  // n = 64 .. 262144. kScaled: every output value times scale.
  template <bool kScaled>
  static void Mid(const float* src, float* dst, std::size_t n, const float* tw,
                  const std::int32_t* bitReverse, void* work, float scale) {
    float* w = (src != dst && Aligned32(dst)) ? dst : static_cast<float*>(work);
    FirstStageReversed(src, w, n, bitReverse);
    LaterStages<kScaled>(w, dst, Base::Log2(n), tw, nullptr, true, scale);
    S::ZeroUpper();
  }

  // n >= 4096 bit-reversed values in place; mode 1 interleaved result, else OctSplitLayout.
  static void Passes(float* data, std::size_t n, const float* tw, void* work, std::int32_t mode) {
    float* w = Aligned32(data) ? data : static_cast<float*>(work);
    LaterStages<false>(w, data, Base::Log2(n), tw, data, mode == 1, 1.0f);
    S::ZeroUpper();
  }
};

}  // namespace
}  // namespace qx

#endif  // __AVX__
