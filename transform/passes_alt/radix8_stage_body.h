// Template body of the single radix-8 stages: one twiddled radix-8 step over eight legs d
// complex values apart, in QuadSplitLayout, the columns four at a time. Leg j holds
// sub-transform j (natural order, unlike the mid-size transform's last stage, which takes
// them in bit-reversed leg order); output q of column t goes to complex index q d + t.
//
// Twiddle record of group g (56 floats, columns 4g .. 4g+3):
//
//   | cos w1 (4) | -sin w1 (4) | cos w2 (4) | -sin w2 (4) | ... | cos w7 (4) | -sin w7 (4) |
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/passes/complex_passes_impl.h"

namespace qx {
namespace {

template <typename Traits, bool kInverse>
struct Radix8Single {
  using P = ComplexPass<Traits, kInverse>;
  using O = typename P::O;
  using C = typename P::C;

  static constexpr std::size_t kRecordFloats = 56;

  // The eight outputs of the group at src. With kPark the group's H.re (output 3 of the even
  // legs' 4-point DFT, which feeds X3 and X7) is left at park: the real vector of source leg 0,
  // the scratch vector of the unaligned-destination form.
  template <bool kPark>
  [[gnu::always_inline]] static inline void Group(const float* src, std::size_t d, const float* tw,
                                                  C* x, float* park) {
    x[0] = P::LoadGroup(src);
    for (int j = 1; j < 8; ++j) {
      x[j] = P::TwiddleBlock(P::LoadGroup(src + 2 * d * static_cast<std::size_t>(j)), tw, j);
    }
    if constexpr (kPark) {
      C e0 = x[0], e1 = x[2], e2 = x[4], e3 = x[6];
      P::Dft4(e0, e1, e2, e3);
      O::Store(park, e3.re);
    }
    P::Dft8(x);
  }

  // Interleaved output; dst may be src (each group reads all its vectors before it stores).
  template <bool kAligned>
  static void Interleaved(float* src, float* dst, std::size_t d, std::int64_t columns,
                          const float* tw) {
    do {
      C x[8];
      Group<!kAligned>(src, d, tw, x, src);
      for (std::size_t q = 0; q < 8; ++q) {
        float* p = dst + 2 * d * q;
        P::template StoreOut<kAligned>(p, O::UnpackLo(x[q].re, x[q].im));
        P::template StoreOut<kAligned>(p + 4, O::UnpackHi(x[q].re, x[q].im));
      }
      src += 8;
      dst += 8;
      tw += kRecordFloats;
      columns -= 4;
    } while (columns > 0);
  }

  template <bool kAligned>
  static void SplitOut(const float* src, float* re, float* im, std::size_t d, std::int32_t columns,
                       const float* tw) {
    do {
      C x[8];
      // The split form writes nothing but its two arrays, so it parks nothing.
      Group<false>(src, d, tw, x, nullptr);
      for (std::size_t q = 0; q < 8; ++q) {
        P::template StoreOut<kAligned>(re + d * q, x[q].re);
        P::template StoreOut<kAligned>(im + d * q, x[q].im);
      }
      src += 8;
      re += 4;
      im += 4;
      tw += kRecordFloats;
      columns -= 4;
    } while (columns > 0);
  }

  static void Stage(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                    const float* tw) {
    const auto d = static_cast<std::size_t>(legDistance);
    if (P::Aligned16(dst)) {
      Interleaved<true>(src, dst, d, columns, tw);
    } else {
      Interleaved<false>(src, dst, d, columns, tw);
    }
  }

  static void StageSplitOut(const float* src, float* re, float* im, std::int64_t legDistance,
                            std::int32_t columns, const float* tw) {
    const auto d = static_cast<std::size_t>(legDistance);
    if (P::Aligned16(re) && P::Aligned16(im)) {
      SplitOut<true>(src, re, im, d, columns, tw);
    } else {
      SplitOut<false>(src, re, im, d, columns, tw);
    }
  }
};

}  // namespace
}  // namespace qx
