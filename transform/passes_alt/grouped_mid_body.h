// Template bodies of the grouped-first-stage transforms: four sequences of n points at once,
// one per lane of the input groups. The first stage folds the bit reversal in and writes one
// QuadSplitLayout block per sequence; the later stages are the interleaved mid-size transform's
// own, run on each block in turn, so each block has that transform's bits.
//
// Input group g, interleaved form (64 bytes, the last 32 not read):
//
//   | x0[g] | x1[g] | x2[g] | x3[g] | (unread) |
//
// Input group g, split form (32 bytes behind each base, the last 16 not read):
//
//   re: | Re x0[g] | Re x1[g] | Re x2[g] | Re x3[g] | (unread) |
//   im: | Im x0[g] | Im x1[g] | Im x2[g] | Im x3[g] | (unread) |
//
// Output: block L (sequence L) of n values at float 2nL, in QuadSplitLayout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/passes/complex_passes_impl.h"

namespace qx {
namespace {

template <typename Traits, bool kInverse>
struct GroupedMid {
  using P = ComplexPass<Traits, kInverse>;
  using V = typename P::V;
  using C = typename P::C;

  // Step 0 reads unit offset 0 (T(0) is not read); step s >= 1 reads T(s), up to the first 0.
  template <typename Step>
  [[gnu::always_inline]] static inline void ForEachStep(const std::int32_t* bitReverse, Step step) {
    std::size_t s = 0;
    std::size_t unit = 0;
    do {
      step(s, unit);
      ++s;
      unit = static_cast<std::size_t>(bitReverse[s]);
    } while (unit != 0);
  }

  // Interleaved input: a step's four legs lie 16n bytes apart, 32 bytes each (two vectors of
  // two lanes); table units are 32 bytes.
  template <bool kAligned>
  static void FirstStage(const float* src, float* w, std::size_t n,
                         const std::int32_t* bitReverse) {
    const std::size_t leg = 4 * n;
    ForEachStep(bitReverse, [&](std::size_t s, std::size_t unit) {
      const float* p = src + 8 * unit;
      V lo[4], hi[4];
      for (std::size_t r = 0; r < 4; ++r) {
        lo[r] = P::template LoadIn<kAligned>(p + r * leg);
        hi[r] = P::template LoadIn<kAligned>(p + r * leg + 4);
      }
      P::Dft4Pairs(lo[0], lo[1], lo[2], lo[3]);
      P::Dft4Pairs(hi[0], hi[1], hi[2], hi[3]);
      C lane[4];
      P::PairsToSplit(lo[0], lo[1], lo[2], lo[3], lane[0], lane[1]);
      P::PairsToSplit(hi[0], hi[1], hi[2], hi[3], lane[2], lane[3]);
      for (std::size_t l = 0; l < 4; ++l) P::StoreGroup(w + 2 * n * l + 8 * s, lane[l]);
    });
  }

  // Split input: a step's legs lie 8n bytes apart, one vector of four lanes behind each base;
  // table units are 16 bytes.
  template <bool kAligned>
  static void FirstStageSplit(const float* re, const float* im, float* w, std::size_t n,
                              const std::int32_t* bitReverse) {
    const std::size_t leg = 2 * n;
    ForEachStep(bitReverse, [&](std::size_t s, std::size_t unit) {
      const std::size_t at = 4 * unit;
      C q[4];
      for (std::size_t r = 0; r < 4; ++r) {
        q[r] = {P::template LoadIn<kAligned>(re + at + r * leg),
                P::template LoadIn<kAligned>(im + at + r * leg)};
      }
      P::Dft4(q[0], q[1], q[2], q[3]);
      C lane[4];
      P::Transpose(q, lane);
      for (std::size_t l = 0; l < 4; ++l) P::StoreGroup(w + 2 * n * l + 8 * s, lane[l]);
    });
  }

  // The stages after the first on each block of w in turn (twiddles read afresh per block);
  // the last one writes the block of dst, in QuadSplitLayout.
  static void LaterBlocks(float* w, float* dst, std::size_t n, const float* tw) {
    const int c = P::Log2(n);
    for (std::size_t l = 0; l < 4; ++l) {
      P::template LaterStages<false>(w + 2 * n * l, dst + 2 * n * l, c, 1, tw, false, 1.0f);
    }
  }

  static void Mid(const float* src, float* dst, std::size_t n, const float* tw,
                  const std::int32_t* bitReverse, float* work) {
    float* w = (src != dst && P::Aligned16(dst)) ? dst : work;
    if (P::Aligned16(src)) {
      FirstStage<true>(src, w, n, bitReverse);
    } else {
      FirstStage<false>(src, w, n, bitReverse);
    }
    LaterBlocks(w, dst, n, tw);
  }

  // dst is 16-byte aligned, overlaps neither base and holds every stage.
  static void MidSplit(const float* re, const float* im, float* dst, std::size_t n, const float* tw,
                       const std::int32_t* bitReverse) {
    if (P::Aligned16(re) && P::Aligned16(im)) {
      FirstStageSplit<true>(re, im, dst, n, bitReverse);
    } else {
      FirstStageSplit<false>(re, im, dst, n, bitReverse);
    }
    LaterBlocks(dst, dst, n, tw);
  }
};

}  // namespace
}  // namespace qx
