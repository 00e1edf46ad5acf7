// Bodies of the 16-, 32- and 64-point complex inverse kernels of the 256-bit variants:
// x(m) = sum_k X(k) e^(+2 pi i k m / N), interleaved in and out, natural order, nothing divided.
//
// A vector holds four consecutive complex values [re0 im0 re1 im1 re2 im2 re3 im3]. The first
// pass runs butterflies on whole vectors (four transforms side by side), the twiddles turn each
// lane, a 4 x 4 transposition of complex values puts the second pass's legs side by side, and
// its outputs are the output vectors in natural order:
//
//   16 = 4 x 4    first pass: 4-point over the 4 input vectors; second: 4-point
//   32 = 4 x 8    first pass: 4-point over vectors (j, j+8, j+16, j+24); second: 8-point
//   64 = 8 x 8    first pass: 8-point over the 8 rows of each column half; second: 8-point
//
// The variant's MulAdd marks the products the fused variant fuses (a rotation's cosine
// product, the sqrt(1/2) o3 product of the 8-point butterfly, the scale of the first level);
// in VariantAvx it is a rounded product and a rounded sum, so one body serves both variants.
// Every input is loaded before the first store (src == dst safe).
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "transform/kernels/complex_forward_256_body.h"
#include "transform/kernels/kernel_constants.h"
#include "transform/simd/mul_add.h"
#include "transform/simd/simd256.h"
#include "transform/variant.h"

namespace qx {
namespace {

// The kernels' 256-bit operations: the Simd256 layer, the variant's multiply-add, and the
// complex helpers shared with the forward body (multiplication by -i, 4 x 4 transposition).
template <class Variant>
struct KernelArith256 : Simd256, MulAddOps<Variant> {
  using Simd256::V;
  using MulAddOps<Variant>::MulAdd;
  using MulAddOps<Variant>::MulSub;
  [[gnu::always_inline]] static inline V MulNegI(V v) {
    return ComplexForward256<Variant>::MulNegI(v);
  }
  [[gnu::always_inline]] static inline void Transpose(V& r0, V& r1, V& r2, V& r3) {
    ComplexForward256<Variant>::Transpose4(r0, r1, r2, r3);
  }
};

template <class Variant>
struct ComplexInverse256 {
  using S = KernelArith256<Variant>;
  using V = __m256;
  using K = KernelConstants<Variant>;

  // Twiddle pools: per pair, the cosine vector [C0 C0 C1 C1 C2 C2 C3 C3] and the sine vector
  // [S0 -S0 S1 -S1 S2 -S2 S3 -S3] of the angles 2 pi p / n for the pair's four exponents.
  template <int kN, int kPairs>
  static constexpr std::array<float, 16 * kPairs> BuildPool(const int (&p)[kPairs][4]) {
    std::array<float, 16 * kPairs> pool{};
    for (int i = 0; i < kPairs; ++i) {
      for (int l = 0; l < 4; ++l) {
        const float cv = Cos<kN>(p[i][l]), sv = Sin<kN>(p[i][l]);
        pool[16 * i + 2 * l] = cv;
        pool[16 * i + 2 * l + 1] = cv;
        pool[16 * i + 8 + 2 * l] = sv;
        // The 64-point pool holds +0 in both sine lanes of p = 0.
        pool[16 * i + 8 + 2 * l + 1] = kN == 64 && sv == 0.0f ? 0.0f : -sv;
      }
    }
    return pool;
  }
  static constexpr int kPairs16[3][4] = {{0, 1, 2, 3}, {0, 2, 4, 6}, {0, 3, 6, 9}};
  static constexpr int kPairs32[6][4] = {{0, 1, 2, 3},   {0, 2, 4, 6},    {0, 3, 6, 9},
                                         {4, 5, 6, 7},   {8, 10, 12, 14}, {12, 15, 18, 21}};
  static constexpr int kPairs64[10][4] = {{0, 1, 2, 3},     {0, 2, 4, 6},     {0, 3, 6, 9},
                                          {4, 5, 6, 7},     {8, 10, 12, 14},  {12, 15, 18, 21},
                                          {16, 20, 24, 28}, {20, 25, 30, 35}, {24, 30, 36, 42},
                                          {28, 35, 42, 49}};
  alignas(32) static constexpr std::array<float, 48> kKernel16Twiddles = BuildPool<16>(kPairs16);
  alignas(32) static constexpr std::array<float, 96> kKernel32Twiddles = BuildPool<32>(kPairs32);
  alignas(32) static constexpr std::array<float, 160> kKernel64Twiddles =
      BuildPool<64>(kPairs64);

  struct Twiddle {
    V c, s;
  };
  template <std::size_t kSize>
  [[gnu::always_inline]] static inline Twiddle Pair(const std::array<float, kSize>& pool, int i) {
    return {S::Load(pool.data() + 16 * i), S::Load(pool.data() + 16 * i + 8)};
  }

  // cos and sin of 2 pi p / kN from the kernels' constants (exact 0 and +-1 at quarter turns).
  template <int kN>
  [[gnu::always_inline]] static constexpr float Cos(int p) {
    if constexpr (kN == 64) {
      return Turns64::Cos(p);
    } else {
      return K::CosSixteenth(p * (32 / kN));
    }
  }
  template <int kN>
  [[gnu::always_inline]] static constexpr float Sin(int p) {
    if constexpr (kN == 64) {
      return Turns64::Sin(p);
    } else {
      return K::SinSixteenth(p * (32 / kN));
    }
  }
  // z turned by the twiddle: the product with the cosines minus the swapped value's product
  // with the signed sines; the fused variant fuses the cosine product.
  [[gnu::always_inline]] static inline V Rotate(V z, const Twiddle& w) {
    return S::MulSub(z, w.c, S::Mul(S::SwapPairs(z), w.s));
  }

  // First-level sum and difference of a butterfly: first + second, first - second; scaled,
  // t = rnd(scale second) and scale first +- t with the scale product fused in the fused variant.
  template <bool kScaledInputs>
  [[gnu::always_inline]] static inline void Level1(V first, V second, V scale, V& sum, V& diff) {
    if constexpr (kScaledInputs) {
      const V t = S::Mul(scale, second);
      sum = S::MulAdd(scale, first, t);
      diff = S::MulSub(scale, first, t);
    } else {
      (void)scale;
      sum = S::Add(first, second);
      diff = S::Sub(first, second);
    }
  }

  // Four-point butterfly on legs a0..a3: y_p = sum_j a_j i^(j p).
  template <bool kScaledInputs = false>
  [[gnu::always_inline]] static inline void Butterfly4(V a0, V a1, V a2, V a3, V* y,
                                                       V scale = V{}) {
    V a, b, c, d;
    Level1<kScaledInputs>(a0, a2, scale, a, b);
    Level1<kScaledInputs>(a1, a3, scale, c, d);
    const V e = S::MulNegI(d);
    y[0] = S::Add(a, c);
    y[1] = S::Sub(b, e);
    y[2] = S::Sub(a, c);
    y[3] = S::Add(b, e);
  }

  // Eight-point butterfly on legs a[0..7]: y_p = sum_j a_j e^(+2 pi i j p / 8).
  template <bool kScaledInputs = false>
  [[gnu::always_inline]] static inline void Butterfly8(const V* a, V* y, V scale = V{}) {
    V e0, e1, e2, e3, o0, o1, o2, o3;
    Level1<kScaledInputs>(a[0], a[4], scale, e0, e1);
    Level1<kScaledInputs>(a[6], a[2], scale, e2, e3);
    Level1<kScaledInputs>(a[1], a[5], scale, o0, o1);
    Level1<kScaledInputs>(a[7], a[3], scale, o2, o3);
    const V bigE0 = S::Add(e0, e2), bigE1 = S::Sub(e0, e2);
    const V bigO0 = S::Add(o2, o0), bigO1 = S::Sub(o2, o0);
    const V h = S::Set1(K::kR);
    const V u = S::Mul(h, o1);
    const V r = S::MulSub(h, o3, u);  // sqrt(1/2) o3 - u
    const V s = S::MulAdd(h, o3, u);  // sqrt(1/2) o3 + u
    const V bigA = S::Add(e1, s), bigD = S::Sub(e1, s);
    const V bigB = S::Add(e3, r), bigC = S::Sub(r, e3);
    const V iO1 = S::MulNegI(bigO1), iB = S::MulNegI(bigB), iC = S::MulNegI(bigC);
    y[0] = S::Add(bigE0, bigO0);
    y[4] = S::Sub(bigE0, bigO0);
    y[2] = S::Add(bigE1, iO1);
    y[6] = S::Sub(bigE1, iO1);
    y[1] = S::Add(bigA, iB);
    y[7] = S::Sub(bigA, iB);
    y[3] = S::Add(bigD, iC);
    y[5] = S::Sub(bigD, iC);
  }

  // Outputs times the scale, one rounded product each.
  [[gnu::always_inline]] static inline void ScaleAll(V* v, int count, float scale) {
    const V sv = S::Set1(scale);
    for (int i = 0; i < count; ++i) v[i] = S::Mul(v[i], sv);
  }

  // 16 points; kScaledOutputs multiplies every output by the scale.
  template <class Mem, bool kScaledOutputs>
  [[gnu::always_inline]] static inline void Dft16(const float* src, float* dst, float scale) {
    V x[4];
    for (int i = 0; i < 4; ++i) x[i] = S::Pin(Mem::Load(src + 8 * i));
    V y[4];
    Butterfly4(x[0], x[1], x[2], x[3], y);
    for (int q = 1; q < 4; ++q) y[q] = Rotate(y[q], Pair(kKernel16Twiddles, q - 1));
    S::Transpose(y[0], y[1], y[2], y[3]);
    V out[4];
    Butterfly4(y[0], y[1], y[2], y[3], out);
    if constexpr (kScaledOutputs) ScaleAll(out, 4, scale);
    for (int i = 0; i < 4; ++i) Mem::Store(dst + 8 * i, S::Pin(out[i]));
  }

  // 32 points; kScaledInputs fuses the scale into the first butterflies' first level.
  template <class Mem, bool kScaledInputs>
  [[gnu::always_inline]] static inline void Dft32(const float* src, float* dst, float scale) {
    V x[8];
    for (int i = 0; i < 8; ++i) x[i] = S::Pin(Mem::Load(src + 8 * i));
    const V sv = S::Set1(scale);
    // lo[q]: lanes j = 0..3, hi[q]: lanes j = 4..7.
    V lo[4], hi[4];
    Butterfly4<kScaledInputs>(x[0], x[2], x[4], x[6], lo, sv);
    Butterfly4<kScaledInputs>(x[1], x[3], x[5], x[7], hi, sv);
    for (int q = 1; q < 4; ++q) {
      lo[q] = Rotate(lo[q], Pair(kKernel32Twiddles, q - 1));
      hi[q] = Rotate(hi[q], Pair(kKernel32Twiddles, q + 2));
    }
    S::Transpose(lo[0], lo[1], lo[2], lo[3]);
    S::Transpose(hi[0], hi[1], hi[2], hi[3]);
    const V legs[8] = {lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3]};
    V out[8];
    Butterfly8(legs, out);
    for (int i = 0; i < 8; ++i) Mem::Store(dst + 8 * i, S::Pin(out[i]));
  }

  // 64 points as 8 x 8; kScaledInputs as for 32 points.
  template <class Mem, bool kScaledInputs>
  [[gnu::always_inline]] static inline void Dft64(const float* src, float* dst, float scale) {
    V x[16];
    for (int i = 0; i < 16; ++i) x[i] = S::Pin(Mem::Load(src + 8 * i));
    const V sv = S::Set1(scale);
    // First pass: y[h][m1] holds Y[c][m1] for the columns c = 4h..4h+3.
    V y[2][8];
    for (int h = 0; h < 2; ++h) {
      V legs[8];
      for (int j = 0; j < 8; ++j) legs[j] = x[2 * j + h];
      Butterfly8<kScaledInputs>(legs, y[h], sv);
    }
    // col[c][b]: column c for m1 = 4b..4b+3 (four consecutive m1 per vector).
    V col[8][2];
    // Columns 0..3: transpose, then turn columns 1..3 (lane m1 = 0 by (1, 0)).
    for (int b = 0; b < 2; ++b) {
      V r0 = y[0][4 * b], r1 = y[0][4 * b + 1], r2 = y[0][4 * b + 2], r3 = y[0][4 * b + 3];
      S::Transpose(r0, r1, r2, r3);
      col[0][b] = r0;
      col[1][b] = r1;
      col[2][b] = r2;
      col[3][b] = r3;
      for (int c = 1; c < 4; ++c) {
        col[c][b] = Rotate(col[c][b], Pair(kKernel64Twiddles, c - 1 + 3 * b));
      }
    }
    // Columns 4..7: turn rows m1 = 1..7 (columns 4..7 in the lanes), then transpose.
    for (int m1 = 1; m1 < 8; ++m1) {
      y[1][m1] = Rotate(y[1][m1], Pair(kKernel64Twiddles, m1 + 2));
    }
    for (int b = 0; b < 2; ++b) {
      V r0 = y[1][4 * b], r1 = y[1][4 * b + 1], r2 = y[1][4 * b + 2], r3 = y[1][4 * b + 3];
      S::Transpose(r0, r1, r2, r3);
      col[4][b] = r0;
      col[5][b] = r1;
      col[6][b] = r2;
      col[7][b] = r3;
    }
    // Second pass over the columns; output m2 of block b is vector 2 m2 + b.
    V out[16];
    for (int b = 0; b < 2; ++b) {
      V legs[8], r[8];
      for (int c = 0; c < 8; ++c) legs[c] = col[c][b];
      Butterfly8(legs, r);
      for (int m2 = 0; m2 < 8; ++m2) out[2 * m2 + b] = r[m2];
    }
    for (int i = 0; i < 16; ++i) Mem::Store(dst + 8 * i, S::Pin(out[i]));
  }

  template <int kN, bool kScaled>
  [[gnu::always_inline]] static inline void Run(const float* src, float* dst, float scale) {
    if (BothAligned32(src, dst)) {
      Dispatch<Aligned32Access, kN, kScaled>(src, dst, scale);
    } else {
      Dispatch<HalvesAccess, kN, kScaled>(src, dst, scale);
    }
  }
  template <class Mem, int kN, bool kScaled>
  [[gnu::always_inline]] static inline void Dispatch(const float* src, float* dst, float scale) {
    if constexpr (kN == 16) {
      Dft16<Mem, kScaled>(src, dst, scale);
    } else if constexpr (kN == 32) {
      Dft32<Mem, kScaled>(src, dst, scale);
    } else {
      static_assert(kN == 64);
      Dft64<Mem, kScaled>(src, dst, scale);
    }
  }
};

}  // namespace
}  // namespace qx
