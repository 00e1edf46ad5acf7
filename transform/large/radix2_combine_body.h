// One body of the radix-2 combining stages over the variant (its MulAddOps decide whether the
// twiddle products fuse) and the direction. Scalar single-precision arithmetic throughout.
//
// The stage of half-span M joins, in each group of 2M values, a = value p and b = value M + p:
//
//   t = w(p) * b      value p <- a + t      value M + p <- a - t
//
// with w(p) = W_2M^p forward, its conjugate inverse. The table holds only a quarter period:
// position p < M/2 reads entry p*n/(2M), that is float offset A*p with A = n/M, and position
// M/2 + p reads the same entry times -i (forward) or +i (inverse):
//
//   entry (c, s), s = -sin     first half          second half
//   forward                    w = c + i*s         w = s - i*c   (-i times the first)
//   inverse                    w = c - i*s         w = s + i*c   (+i times the first)
//
// Each stage cuts the positions p < M/2 into blocks of blockFloats/2 and walks each block across
// every group (the block's p, then the same p + M/2), so a block of twiddles is reused by all
// groups while it is in the cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/simd/mul_add.h"

namespace qx {
namespace {

template <class Variant, bool kInverse>
struct Radix2Combine {
  using Ops = MulAddOps<Variant>;
  using Index = std::ptrdiff_t;

  // t = w * b: each component one plain product and one product that the variant may fuse
  // into the sum (re = b.re*w.re - b.im*w.im, im = b.re*w.im + b.im*w.re).
  [[gnu::always_inline]] static inline void Butterfly(float* lo, float* hi, float wr, float wi) {
    const float br = hi[0];
    const float bi = hi[1];
    const float tr = Ops::MulSub(br, wr, bi * wi);
    const float ti = Ops::MulAdd(br, wi, bi * wr);
    const float ar = lo[0];
    const float ai = lo[1];
    lo[0] = ar + tr;
    lo[1] = ai + ti;
    hi[0] = ar - tr;
    hi[1] = ai - ti;
  }

  static void Run(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                  std::int32_t blockFloats) {
    Index stride = n / m;  // A: twiddle floats per position
    Index groups = stride / 2;
    if (groups < 1) return;
    Index blocks = m / blockFloats;             // per span half
    const Index steps = (blockFloats + 3) / 4;  // two positions each
    const Index blockPositions = 2 * steps;
    for (Index half = m; groups >= 1; half *= 2, groups /= 2, stride /= 2, blocks *= 2) {
      const Index quarter = half / 2;
      for (Index u = 0; u < blocks; ++u) {
        const Index first = u * blockPositions;
        const float* blockTwiddles = twiddles + stride * first;
        for (Index g = 0; g < groups; ++g) {
          float* base = data + 2 * (g * 2 * half);
          for (int upper = 0; upper < 2; ++upper) {
            const Index start = first + (upper ? quarter : 0);
            const float* w = blockTwiddles;
            for (Index p = start; p < start + blockPositions; ++p, w += stride) {
              const float c = w[0];
              const float s = w[1];
              float wr;
              float wi;
              if (!upper) {
                wr = c;
                wi = kInverse ? -s : s;
              } else {
                wr = s;
                wi = kInverse ? c : -c;
              }
              Butterfly(base + 2 * p, base + 2 * (p + half), wr, wi);
            }
          }
        }
      }
    }
  }
};

}  // namespace
}  // namespace qx
