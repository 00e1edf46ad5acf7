// Template body of the 128-bit split-array mid-size transforms and passes: input and output as
// one array of real parts and one of imaginary parts, the stages in between in QuadSplitLayout
// in a caller's work area. The butterflies, twiddle products and middle stages are those of
// the interleaved passes (ComplexPass), so for the same data and tables the results are the
// interleaved ones bit for bit; only the first stage's reads and the last stage's stores
// differ. Instantiated once per variant by split_array*.cpp; everything here has internal
// linkage.
//
//   arrays:  re | x0 x1 x2 ... xn-1 |     im | x0 x1 x2 ... xn-1 |
//   work:    | Re 4g .. 4g+3 | Im 4g .. 4g+3 |  per group g of four consecutive values
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "transform/passes/complex_passes_impl.h"
#include "transform/passes_alt/split_array_traits.h"

namespace qx {
namespace {

template <typename Traits, bool kInverse>
struct SplitArray {
  using Base = ComplexPass<Traits, kInverse>;
  using O = typename Traits::Ops;
  using V = typename O::V;
  using C = typename Base::C;

  static constexpr std::size_t kRev2[4] = {0, 2, 1, 3};

  // ---- first stages ------------------------------------------------------------------------

  // Mid-size first stage: step j takes x(p + t + r n/4), t < 4, with p = 2 T(4j) (p = 0 for
  // j = 0), and writes the 4-point DFT of lane t as group j + rev2(t) n/16. Only T(4), T(8),
  // ..., T(n/4) are read; the end mark at T(n/4) ends the loop.
  template <bool kAligned>
  static void FirstStageReversed(const float* re, const float* im, float* w, std::size_t n,
                                 const std::int32_t* bitReverse) {
    const std::size_t quarter = n / 4;
    const std::size_t stride = n / 16;
    std::size_t p = 0;
    for (std::size_t j = 0;;) {
      C a[4];
      for (std::size_t r = 0; r < 4; ++r) {
        a[r] = {Base::template LoadIn<kAligned>(re + p + r * quarter),
                Base::template LoadIn<kAligned>(im + p + r * quarter)};
      }
      Base::Dft4(a[0], a[1], a[2], a[3]);
      C g[4];  // g[t]: X0 .. X3 of lane t
      Base::Transpose(a, g);
      for (std::size_t t = 0; t < 4; ++t) Base::StoreGroup(w + 8 * (j + kRev2[t] * stride), g[t]);
      ++j;
      const std::int32_t next = bitReverse[4 * j];
      if (next == 0) break;
      p = 2 * static_cast<std::size_t>(next);
    }
  }

  // First stage of the passes on bit-reversed arrays: the values 4b .. 4b + 3 are legs 0, 2,
  // 1, 3 of butterfly b, whose outputs become group b. Four butterflies per step, one a lane.
  static void FirstStageConsecutive(const float* re, const float* im, float* w, std::size_t n) {
    constexpr std::size_t kAhead = Traits::kPassesPrefetchBytes / sizeof(float);
    for (std::size_t b = 0; b < n / 4; b += 4) {
      if constexpr (kAhead != 0) {
        __builtin_prefetch(re + 4 * b + kAhead);
        __builtin_prefetch(im + 4 * b + kAhead);
      }
      C v[4];  // v[u]: values of butterfly b + u
      for (std::size_t u = 0; u < 4; ++u) {
        v[u] = {O::LoadU(re + 4 * (b + u)), O::LoadU(im + 4 * (b + u))};
      }
      C y[4];  // y[i]: value i of each butterfly, lane u
      Base::Transpose(v, y);
      std::swap(y[1], y[2]);
      Base::Dft4(y[0], y[1], y[2], y[3]);
      Base::Transpose(y, v);
      for (std::size_t u = 0; u < 4; ++u) Base::StoreGroup(w + 8 * (b + u), v[u]);
    }
  }

  // ---- later stages ------------------------------------------------------------------------

  // The radix-4 stage of span 16 with its one group of twiddles held for the whole stage.
  static void Span16Stage(float* w, std::size_t n, const float* tw) {
    const typename Base::Span16Twiddles t = Base::LoadSpan16(tw);
    for (std::size_t g = 0; g < n / 4; g += 4) {
      C l[4];
      for (std::size_t j = 0; j < 4; ++j) l[j] = Base::LoadGroup(w + 8 * (g + j));
      Base::Radix4Span16(l, t);
      Base::StoreBlock4(w + 8 * g, l);
    }
  }

  // A radix-4 middle stage taking kRecords twiddle records (4 kRecords values of k) per step;
  // s is a multiple of 4 kRecords.
  template <int kRecords>
  static void Radix4Stage(float* w, std::size_t n, std::size_t s, const float* tw) {
    for (std::size_t block = 0; block < n; block += 4 * s) {
      const float* t = tw;
      float* p = w + 2 * block;
      for (std::size_t k = 0; k < s; k += 4 * kRecords, t += 24 * kRecords, p += 8 * kRecords) {
        C l[kRecords][4];
        for (int r = 0; r < kRecords; ++r) {
          for (int j = 0; j < 4; ++j) l[r][j] = Base::LoadGroup(p + 8 * r + 2 * s * j);
        }
        for (int r = 0; r < kRecords; ++r) Base::Radix4(l[r], t + 24 * r);
        for (int r = 0; r < kRecords; ++r) {
          for (int j = 0; j < 4; ++j) Base::StoreGroup(p + 8 * r + 2 * s * j, l[r][j]);
        }
      }
    }
  }

  // The last stage (one transform of span n) from w into the arrays, kRecords twiddle records
  // per step.
  template <int R, bool kAligned, int kRecords>
  static void LastStage(const float* w, float* re, float* im, std::size_t n, const float* tw) {
    const std::size_t s = n / R;
    const float* t = tw;
    for (std::size_t k = 0; k < s; k += 4 * kRecords, t += 8 * (R - 1) * kRecords) {
      C l[kRecords][R];
      for (int r = 0; r < kRecords; ++r) {
        for (int j = 0; j < R; ++j) l[r][j] = Base::LoadGroup(w + 2 * (k + 4 * r + s * j));
      }
      for (int r = 0; r < kRecords; ++r) Base::template RadixStep<R>(l[r], t + 8 * (R - 1) * r);
      for (int r = 0; r < kRecords; ++r) {
        for (int j = 0; j < R; ++j) {
          float* at = re + k + 4 * r + s * j;
          Base::template StoreOut<kAligned>(at, l[r][j].re);
          Base::template StoreOut<kAligned>(im + (at - re), l[r][j].im);
        }
      }
    }
  }

  // The two-record form serves the radix-4 last stage of the variants that have it when both
  // arrays are aligned and the stage has at least two records.
  template <int R>
  static void LastStageTo(const float* w, float* re, float* im, std::size_t n, const float* tw) {
    if (Base::Aligned16(re) && Base::Aligned16(im)) {
      if (R == 4 && Traits::kTwoRecordSteps && n / R >= 8) {
        LastStage<R, true, 2>(w, re, im, n, tw);
      } else {
        LastStage<R, true, 1>(w, re, im, n, tw);
      }
    } else {
      LastStage<R, false, 1>(w, re, im, n, tw);
    }
  }

  // The result in QuadSplitLayout at w copied into the arrays, by 16-byte vectors when both
  // arrays allow it, else by 8-byte pieces.
  static void CopyOut(const float* w, float* re, float* im, std::size_t n) {
    const bool aligned = Base::Aligned16(re) && Base::Aligned16(im);
    for (std::size_t q = 0; q < n; q += 4) {
      const C g = Base::LoadGroup(w + 2 * q);
      if (aligned) {
        O::Store(re + q, g.re);
        O::Store(im + q, g.im);
      } else {
        O::StoreLow(re + q, g.re);
        O::StoreLow(re + q + 2, O::MoveHL(g.re, g.re));
        O::StoreLow(im + q, g.im);
        O::StoreLow(im + q + 2, O::MoveHL(g.im, g.im));
      }
    }
  }

  // Every stage after the first, by the variant's plan, on w; the last writes the arrays (or
  // w, then copied out, when kCopyOut).
  template <bool kCopyOut>
  static void LaterStages(float* w, float* re, float* im, std::size_t n, const float* tw) {
    const auto& plan = Traits::kPlans[Base::Log2(n)];
    const int last = plan.stageCount - 1;
    std::size_t s = 4;
    for (int stage = 1; stage < last; ++stage) {
      const int radix = plan.radix[stage];
      if (radix == 8) {
        Base::template MiddleStage<8>(w, n, s, tw);
      } else if (s == 4) {
        Span16Stage(w, n, tw);
      } else if (Traits::kTwoRecordSteps) {
        Radix4Stage<2>(w, n, s, tw);
      } else {
        Base::template MiddleStage<4>(w, n, s, tw);
      }
      tw += 2 * static_cast<std::size_t>(radix - 1) * s;
      s *= static_cast<std::size_t>(radix);
    }
    if constexpr (kCopyOut) {
      // Each step of the last stage reads all its legs before it stores, so it may write w.
      if (plan.radix[last] == 8) {
        Base::template LastStage<8, false, true, false>(w, w, n, tw, 1.0f);
      } else {
        Base::template LastStage<4, false, true, false>(w, w, n, tw, 1.0f);
      }
      CopyOut(w, re, im, n);
    } else if (plan.radix[last] == 8) {
      LastStageTo<8>(w, re, im, n, tw);
    } else {
      LastStageTo<4>(w, re, im, n, tw);
    }
  }

  // ---- the 8-point path --------------------------------------------------------------------

  // e = DFT4 of the even inputs (lane 0), o of the odd ones (lane 1), then X(k) = e_k + o_k w^k
  // and X(k + 4) = e_k - o_k w^k with the rows cos(2 pi k/8), -sin(2 pi k/8). Everything is read
  // before anything is written.
  static void Transform8(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm) {
    C a[4];
    for (std::size_t r = 0; r < 4; ++r) {
      a[r] = {O::LoadLow(srcRe + 2 * r), O::LoadLow(srcIm + 2 * r)};
    }
    Base::Dft4(a[0], a[1], a[2], a[3]);
    C eo[4];  // eo[0] = e, eo[1] = o
    Base::Transpose(a, eo);
    const V cosRow =
        O::Bits(0x3f800000u, Traits::kHalfSqrt2Bits, 0u, Traits::kHalfSqrt2Bits | 0x80000000u);
    const V sinRow = O::Bits(0u, Traits::kHalfSqrt2Bits | 0x80000000u, 0xbf800000u,
                             Traits::kHalfSqrt2Bits | 0x80000000u);
    const C t = Base::Twiddle(eo[1], cosRow, sinRow);
    const C lo = Base::Add(eo[0], t);
    const C hi = Base::Sub(eo[0], t);
    O::StoreLow(dstRe, lo.re);
    O::StoreLow(dstRe + 2, O::MoveHL(lo.re, lo.re));
    O::StoreLow(dstRe + 4, hi.re);
    O::StoreLow(dstRe + 6, O::MoveHL(hi.re, hi.re));
    O::StoreLow(dstIm, lo.im);
    O::StoreLow(dstIm + 2, O::MoveHL(lo.im, lo.im));
    O::StoreLow(dstIm + 4, hi.im);
    O::StoreLow(dstIm + 6, O::MoveHL(hi.im, hi.im));
  }

  // ---- entry points ------------------------------------------------------------------------

  // n = 8 or a power of two from 16 on; w (8n bytes, 16-byte aligned) unused for n = 8.
  static void Mid(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, std::size_t n,
                  const float* tw, const std::int32_t* bitReverse, float* w) {
    if (n == 8) {
      Transform8(srcRe, srcIm, dstRe, dstIm);
      return;
    }
    if (Base::Aligned16(srcRe) && Base::Aligned16(srcIm)) {
      FirstStageReversed<true>(srcRe, srcIm, w, n, bitReverse);
    } else {
      FirstStageReversed<false>(srcRe, srcIm, w, n, bitReverse);
    }
    LaterStages<false>(w, dstRe, dstIm, n, tw);
  }

  // n = 64 .. 131072 bit-reversed values in re, im; the result in natural order there.
  static void Passes(float* re, float* im, std::size_t n, const float* tw, float* w) {
    FirstStageConsecutive(re, im, w, n);
    LaterStages<Traits::kForwardPassesCopyOut && !kInverse>(w, re, im, n, tw);
  }
};

}  // namespace
}  // namespace qx
