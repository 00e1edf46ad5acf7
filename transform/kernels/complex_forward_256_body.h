// Body of the 256-bit complex forward kernels (16, 32 and 64 points) of VariantAvx and
// VariantAvxFma: X[k] = sum_m z[m] e^(-2 pi i k m / N), interleaved in and out, natural order.
//
// Four complex values per register, register r = z[4r .. 4r+3]. N = N1 x N2 (16 = 4 x 4,
// 32 = 4 x 8, 64 = 8 x 8):
//   stage 1   radix-N1 butterflies across whole registers (registers N2/4 apart), giving
//             y_q[j] for j in a register's lanes;
//   twiddles  y_q[j] W_N^(qj): whole registers, every lane of a rotated register (angle-0 lanes
//             with cosine 1 and sine pair (+0, +0)); registers of angle 0 throughout are left;
//   transpose 4 x 4 blocks of complex values (64-bit units), so a register holds four q of one j;
//   stage 2   radix-N2 butterflies across registers; register p holds X[4p .. 4p+3] (16, 32) or
//             X[8p + 4h .. 8p + 4h + 3] (64, halves h = 0, 1), stored in natural order.
//
// The rotation and the sqrt(1/2) terms of the radix-8 butterfly go through MulAddOps<Variant>:
// two rounded steps in VariantAvx, one fused step in VariantAvxFma; so do the scaled first
// layers of the 32- and 64-point members. Everything else is one rounded operation each. All
// inputs are loaded before the first store (src == dst safe).
#pragma once

#include <cstdint>

#include "transform/kernels/kernel_constants.h"
#include "transform/simd/mul_add.h"
#include "transform/simd/simd256.h"

namespace qx {
namespace {

// cos(2 pi k / 64) and sin(2 pi k / 64) for any integer k, from the first quadrant by bit
// pattern (each the float nearest the exact value); exact 0 and +-1 at the quarter turns, every
// zero +0.
struct Turns64 {
  static constexpr std::uint32_t kQuadrant[17] = {
      0x3f800000u, 0x3f7ec46du, 0x3f7b14beu, 0x3f74fa0bu, 0x3f6c835eu, 0x3f61c598u,
      0x3f54db31u, 0x3f45e403u, 0x3f3504f3u, 0x3f226799u, 0x3f0e39dau, 0x3ef15aeau,
      0x3ec3ef15u, 0x3e94a031u, 0x3e47c5c2u, 0x3dc8bd36u, 0x00000000u};
  // -x, but +0 for a zero.
  static constexpr float NegOrZero(float x) { return x == 0.0f ? 0.0f : -x; }
  static constexpr float Cos(int k) {
    const int e = k & 63;
    if (e <= 16) return FloatBits(kQuadrant[e]);
    if (e <= 32) return NegOrZero(FloatBits(kQuadrant[32 - e]));
    if (e <= 48) return NegOrZero(FloatBits(kQuadrant[e - 32]));
    return FloatBits(kQuadrant[64 - e]);
  }
  static constexpr float Sin(int k) { return Cos(16 - k); }
};

struct Aligned32Access {
  [[gnu::always_inline]] static inline Simd256::V Load(const float* p) { return Simd256::Load(p); }
  [[gnu::always_inline]] static inline void Store(float* p, Simd256::V v) { Simd256::Store(p, v); }
};
struct HalvesAccess {
  [[gnu::always_inline]] static inline Simd256::V Load(const float* p) {
    return Simd256::LoadByHalves(p);
  }
  [[gnu::always_inline]] static inline void Store(float* p, Simd256::V v) {
    Simd256::StoreByHalves(p, v);
  }
};

[[gnu::always_inline]] inline bool BothAligned32(const float* a, const float* b) {
  return ((reinterpret_cast<std::uintptr_t>(a) | reinterpret_cast<std::uintptr_t>(b)) & 31u) == 0;
}

template <class Variant>
struct ComplexForward256 {
  using S = Simd256;
  using V = S::V;
  using M = MulAddOps<Variant>;

  // -i z = (im, -re): a swap and a sign flip, exact.
  [[gnu::always_inline]] static inline V MulNegI(V v) {
    return S::Xor(S::SwapPairs(v), S::SignMask(false, true, false, true));
  }

  // The cosine and sine vectors of lane angles step * (first .. first + 3), in units of
  // 2 pi / 64: (cos, cos) and (sin, -sin) per lane, every zero +0.
  struct alignas(32) TwiddlePair {
    float c[8];
    float s[8];
  };
  static constexpr TwiddlePair MakePair(int step, int first) {
    TwiddlePair p{};
    for (int lane = 0; lane < 4; ++lane) {
      const int k = step * (first + lane);
      p.c[2 * lane] = p.c[2 * lane + 1] = Turns64::Cos(k);
      p.s[2 * lane] = Turns64::Sin(k);
      p.s[2 * lane + 1] = Turns64::NegOrZero(Turns64::Sin(k));
    }
    return p;
  }
  // The read-only tables of the members. 16 points: q = 1..3 (j = 0..3). 32 points: q = 1..3
  // for j = 0..3, then for j = 4..7. 64 points: pairs 1 to 10 (see Dft64).
  static constexpr TwiddlePair k16[3] = {MakePair(4, 0), MakePair(8, 0), MakePair(12, 0)};
  static constexpr TwiddlePair k32[6] = {MakePair(2, 0), MakePair(4, 0), MakePair(6, 0),
                                         MakePair(2, 4), MakePair(4, 4), MakePair(6, 4)};
  static constexpr TwiddlePair k64[10] = {
      MakePair(1, 0), MakePair(2, 0), MakePair(3, 0), MakePair(1, 4), MakePair(2, 4),
      MakePair(3, 4), MakePair(4, 4), MakePair(5, 4), MakePair(6, 4), MakePair(7, 4)};

  // y e^(-i theta) lane by lane: (re cos + im S1, im cos + re S2) with (S1, S2) = (sin, -sin);
  // the cosine product is the one MulAdd may fuse.
  [[gnu::always_inline]] static inline V Rotate(V y, const TwiddlePair& p) {
    return M::MulAdd(y, S::Load(p.c), S::Mul(S::SwapPairs(y), S::Load(p.s)));
  }

  // Radix 4: s = a0 + a2, d = a0 - a2, t = a1 + a3, u = -i (a1 - a3);
  // y = (s + t, d + u, s - t, d - u).
  [[gnu::always_inline]] static inline void R4Outputs(V s, V d, V t, V u, V* y) {
    y[0] = S::Add(s, t);
    y[1] = S::Add(d, u);
    y[2] = S::Sub(s, t);
    y[3] = S::Sub(d, u);
  }
  [[gnu::always_inline]] static inline void R4(V a0, V a1, V a2, V a3, V* y) {
    R4Outputs(S::Add(a0, a2), S::Sub(a0, a2), S::Add(a1, a3), MulNegI(S::Sub(a1, a3)), y);
  }
  // The same on the inputs times sigma, the products of a0 and a1 the ones MulAdd may fuse.
  [[gnu::always_inline]] static inline void R4Scaled(V a0, V a1, V a2, V a3, V sigma, V* y) {
    const V b2 = S::Mul(a2, sigma);
    const V b3 = S::Mul(a3, sigma);
    R4Outputs(M::MulAdd(a0, sigma, b2), M::MulSub(a0, sigma, b2), M::MulAdd(a1, sigma, b3),
              MulNegI(M::MulSub(a1, sigma, b3)), y);
  }

  // Radix 8 after its first layer s_m = a_m + a_(m+4) (m < 4), d0 = a0 - a4, d1 = a1 - a5,
  // g2 = a6 - a2, g3 = a7 - a3.
  [[gnu::always_inline]] static inline void R8Rest(const V* s, V d0, V d1, V g2, V g3, V* y) {
    const V t0 = S::Add(s[0], s[2]);
    const V t1 = S::Sub(s[0], s[2]);
    const V t2 = S::Add(s[3], s[1]);
    const V t3 = S::Sub(s[3], s[1]);
    y[0] = S::Add(t0, t2);
    y[4] = S::Sub(t0, t2);
    const V nit3 = MulNegI(t3);
    y[2] = S::Sub(t1, nit3);
    y[6] = S::Add(t1, nit3);
    const V r = S::Set1(FloatBits(kKernelSqrtHalfBits));
    const V k1 = S::Mul(d1, r);
    const V p = M::MulAdd(g3, r, k1);
    const V q = M::MulSub(g3, r, k1);
    const V dp = S::Add(d0, p);
    const V dm = S::Sub(d0, p);
    const V ni1 = MulNegI(S::Add(g2, q));
    const V ni3 = MulNegI(S::Sub(q, g2));
    y[1] = S::Sub(dp, ni1);
    y[7] = S::Add(dp, ni1);
    y[3] = S::Sub(dm, ni3);
    y[5] = S::Add(dm, ni3);
  }
  [[gnu::always_inline]] static inline void R8(const V* a, V* y) {
    const V s[4] = {S::Add(a[0], a[4]), S::Add(a[1], a[5]), S::Add(a[2], a[6]), S::Add(a[3], a[7])};
    R8Rest(s, S::Sub(a[0], a[4]), S::Sub(a[1], a[5]), S::Sub(a[6], a[2]), S::Sub(a[7], a[3]), y);
  }
  // On the inputs times sigma: the products of a0, a1, a6 and a7 are the ones MulAdd may fuse.
  [[gnu::always_inline]] static inline void R8Scaled(const V* a, V sigma, V* y) {
    const V b4 = S::Mul(a[4], sigma);
    const V b5 = S::Mul(a[5], sigma);
    const V b2 = S::Mul(a[2], sigma);
    const V b3 = S::Mul(a[3], sigma);
    const V s[4] = {M::MulAdd(a[0], sigma, b4), M::MulAdd(a[1], sigma, b5),
                    M::MulAdd(a[6], sigma, b2), M::MulAdd(a[7], sigma, b3)};
    R8Rest(s, M::MulSub(a[0], sigma, b4), M::MulSub(a[1], sigma, b5), M::MulSub(a[6], sigma, b2),
           M::MulSub(a[7], sigma, b3), y);
  }

  // Rows r0..r3 of four complex values each become columns.
  [[gnu::always_inline]] static inline void Transpose4(V& r0, V& r1, V& r2, V& r3) {
    const V t0 = S::PairsLo(r0, r1);  // [a0 b0 | a2 b2]
    const V t1 = S::PairsHi(r0, r1);  // [a1 b1 | a3 b3]
    const V t2 = S::PairsLo(r2, r3);
    const V t3 = S::PairsHi(r2, r3);
    r0 = S::PermuteHalves<0x20>(t0, t2);
    r1 = S::PermuteHalves<0x20>(t1, t3);
    r2 = S::PermuteHalves<0x31>(t0, t2);
    r3 = S::PermuteHalves<0x31>(t1, t3);
  }

  // 16 points; the scaled form multiplies every output float by scale.
  template <class Mem, bool kScaled>
  [[gnu::always_inline]] static inline void Dft16(const float* src, float* dst, float scale) {
    V x[4];
    for (int r = 0; r < 4; ++r) x[r] = S::Pin(Mem::Load(src + 8 * r));
    V y[4];
    R4(x[0], x[1], x[2], x[3], y);
    for (int q = 1; q < 4; ++q) y[q] = Rotate(y[q], k16[q - 1]);
    Transpose4(y[0], y[1], y[2], y[3]);
    V o[4];
    R4(y[0], y[1], y[2], y[3], o);
    if constexpr (kScaled) {
      const V sv = S::Set1(scale);
      for (V& v : o) v = S::Mul(v, sv);
    }
    for (int p = 0; p < 4; ++p) Mem::Store(dst + 8 * p, o[p]);
  }

  // 32 points; the scaled form scales the inputs inside the first layer.
  template <class Mem, bool kScaled>
  [[gnu::always_inline]] static inline void Dft32(const float* src, float* dst, float scale) {
    V x[8];
    for (int r = 0; r < 8; ++r) x[r] = S::Pin(Mem::Load(src + 8 * r));
    // Lane groups j = 0..3 (lo) and j = 4..7 (hi): lo[q], hi[q] = y_q[j .. j+3].
    V lo[4], hi[4];
    if constexpr (kScaled) {
      const V sv = S::Set1(scale);
      R4Scaled(x[0], x[2], x[4], x[6], sv, lo);
      R4Scaled(x[1], x[3], x[5], x[7], sv, hi);
    } else {
      R4(x[0], x[2], x[4], x[6], lo);
      R4(x[1], x[3], x[5], x[7], hi);
    }
    for (int q = 1; q < 4; ++q) {
      lo[q] = Rotate(lo[q], k32[q - 1]);
      hi[q] = Rotate(hi[q], k32[q + 2]);
    }
    Transpose4(lo[0], lo[1], lo[2], lo[3]);
    Transpose4(hi[0], hi[1], hi[2], hi[3]);
    const V t[8] = {lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3]};
    V o[8];
    R8(t, o);
    for (int p = 0; p < 8; ++p) Mem::Store(dst + 8 * p, o[p]);
  }

  // 64 points; the scaled form scales the inputs inside the first layer of stage 1.
  template <class Mem, bool kScaled>
  [[gnu::always_inline]] static inline void Dft64(const float* src, float* dst, float scale) {
    V x[16];
    for (int r = 0; r < 16; ++r) x[r] = S::Pin(Mem::Load(src + 8 * r));
    // Stage 1, lane groups j = 0..3 (lo) and j = 4..7 (hi): lo[q], hi[q] = y_q[j .. j+3].
    V lo[8], hi[8];
    {
      V a[8], b[8];
      for (int m = 0; m < 8; ++m) {
        a[m] = x[2 * m];
        b[m] = x[2 * m + 1];
      }
      if constexpr (kScaled) {
        const V sv = S::Set1(scale);
        R8Scaled(a, sv, lo);
        R8Scaled(b, sv, hi);
      } else {
        R8(a, lo);
        R8(b, hi);
      }
    }
    // j = 0..3: transposed first, then register (j, four q) rotated by j q (j = 0 left alone).
    Transpose4(lo[0], lo[1], lo[2], lo[3]);
    Transpose4(lo[4], lo[5], lo[6], lo[7]);
    for (int j = 1; j < 4; ++j) {
      lo[j] = Rotate(lo[j], k64[j - 1]);          // pairs 1 to 3
      lo[4 + j] = Rotate(lo[4 + j], k64[j + 2]);  // pairs 4 to 6
    }
    // j = 4..7: register (q, four j) rotated by q j first (q = 0 left alone), then transposed.
    for (int q = 1; q < 8; ++q) hi[q] = Rotate(hi[q], k64[q + 2]);  // pairs 4 to 10
    Transpose4(hi[0], hi[1], hi[2], hi[3]);
    Transpose4(hi[4], hi[5], hi[6], hi[7]);
    // Stage 2 over j = 0..7, for q = 0..3 and for q = 4..7.
    for (int h = 0; h < 2; ++h) {
      const V a[8] = {lo[4 * h], lo[4 * h + 1], lo[4 * h + 2], lo[4 * h + 3],
                      hi[4 * h], hi[4 * h + 1], hi[4 * h + 2], hi[4 * h + 3]};
      V o[8];
      R8(a, o);
      for (int p = 0; p < 8; ++p) Mem::Store(dst + 16 * p + 8 * h, o[p]);
    }
  }

  template <bool kScaled>
  static void Run16(const float* src, float* dst, float scale) {
    if (BothAligned32(src, dst)) {
      Dft16<Aligned32Access, kScaled>(src, dst, scale);
    } else {
      Dft16<HalvesAccess, kScaled>(src, dst, scale);
    }
    S::ZeroUpper();
  }
  template <bool kScaled>
  static void Run32(const float* src, float* dst, float scale) {
    if (BothAligned32(src, dst)) {
      Dft32<Aligned32Access, kScaled>(src, dst, scale);
    } else {
      Dft32<HalvesAccess, kScaled>(src, dst, scale);
    }
    S::ZeroUpper();
  }
  template <bool kScaled>
  static void Run64(const float* src, float* dst, float scale) {
    if (BothAligned32(src, dst)) {
      Dft64<Aligned32Access, kScaled>(src, dst, scale);
    } else {
      Dft64<HalvesAccess, kScaled>(src, dst, scale);
    }
    S::ZeroUpper();
  }
};

}  // namespace
}  // namespace qx
