// Bodies of the complex inverse kernels (4 to 32 points): x(m) = sum_j z(j) e^(+2 pi i j m / N),
// interleaved in and out, natural order, nothing divided.
//
// Two complex values per vector; the first stage pairs neighbouring groups g and g + 1, the
// twiddled values are transposed so that the last stage pairs neighbouring outputs k and k + 1.
// Each value goes through exactly the operations of the kernel's definition, so the pairing
// changes no bit of the result. All inputs are loaded before the first store (src == dst safe).
#pragma once

#include "transform/kernels/complex_kernel_ops.h"
#include "transform/kernels/kernel_constants.h"

namespace qx {
namespace {

template <class Variant>
struct ComplexInverseBody {
  using S = Simd128;
  using C = ComplexOps;
  using V = S::V;
  using K = KernelConstants<Variant>;

  // Inverse 4-point butterfly B; the scaled form (last stage of 16 points) multiplies s0, s1,
  // d0 and d1 by the scale as soon as they are formed.
  template <bool kScaled = false>
  [[gnu::always_inline]] static inline void B(V a0, V a1, V a2, V a3, V& b0, V& b1, V& b2,
                                              V& b3, V scale = V{}) {
    V s0 = S::Add(a0, a2);
    V s1 = S::Add(a1, a3);
    V d0 = S::Sub(a0, a2);
    V d1 = S::Sub(a1, a3);
    if constexpr (kScaled) {
      s0 = S::Mul(s0, scale);
      s1 = S::Mul(s1, scale);
      d0 = S::Mul(d0, scale);
      d1 = S::Mul(d1, scale);
    }
    const V id1 = C::MulI(d1);
    b0 = S::Add(s0, s1);
    b1 = S::Add(d0, id1);
    b2 = S::Sub(s0, s1);
    b3 = S::Sub(d0, id1);
  }

  // Inverse 8-point butterfly on t[0..7] (one output k of each of eight groups); x[m] receives
  // output k + 4m.
  [[gnu::always_inline]] static inline void B8(const V* t, V* x) {
    const V s0 = S::Add(t[0], t[4]), s1 = S::Add(t[2], t[6]);
    const V d0 = S::Sub(t[0], t[4]), d1 = S::Sub(t[2], t[6]);
    const V s2 = S::Add(t[1], t[5]), s3 = S::Add(t[3], t[7]);
    const V d2 = S::Sub(t[1], t[5]), d3 = S::Sub(t[3], t[7]);
    const V s01 = S::Add(s0, s1), s23 = S::Add(s2, s3);
    x[0] = S::Add(s01, s23);
    x[4] = S::Sub(s01, s23);
    const V p = S::Sub(s0, s1);
    const V iq = C::MulI(S::Sub(s2, s3));
    x[2] = S::Add(p, iq);
    x[6] = S::Sub(p, iq);
    const V h = S::Set1(K::kR);
    const V hd2 = S::Mul(d2, h), hd3 = S::Mul(d3, h);
    const V e = S::Sub(hd2, hd3), f = S::Add(hd2, hd3);
    const V u = S::Add(d0, e), ub = S::Sub(d0, e);
    const V iv = C::MulI(S::Add(d1, f)), ivb = C::MulI(S::Sub(d1, f));
    x[1] = S::Add(u, iv);
    x[7] = S::Sub(u, iv);
    x[5] = S::Add(ub, ivb);
    x[3] = S::Sub(ub, ivb);
  }

  // Turns the two values of v by the angles +pi ea / 16 and +pi eb / 16.
  [[gnu::always_inline]] static inline V Turn(V v, int ea, int eb) {
    return C::RotateInverse(v, C::CosPair(K::CosSixteenth(ea), K::CosSixteenth(eb)),
                            C::SinPair(K::SinSixteenth(ea), K::SinSixteenth(eb)));
  }

  template <bool kScaled>
  [[gnu::always_inline]] static inline void Dft4(const float* src, float* dst, float scale) {
    V z[4];
    for (int i = 0; i < 4; ++i) z[i] = S::LoadLow(src + 2 * i);
    V x[4];
    B(z[0], z[1], z[2], z[3], x[0], x[1], x[2], x[3]);
    if constexpr (kScaled) {
      const V sv = S::Set1(scale);
      for (V& v : x) v = S::Mul(v, sv);
    }
    for (int i = 0; i < 4; ++i) S::StoreLow(dst + 2 * i, x[i]);
  }

  template <bool kScaled>
  [[gnu::always_inline]] static inline void Dft8(const float* src, float* dst, float scale) {
    V z[4];
    for (int i = 0; i < 4; ++i) z[i] = S::LoadU(src + 4 * i);
    // p[k] = [U_k, V_k]: the even and odd four-point butterflies side by side.
    V p[4];
    B(z[0], z[1], z[2], z[3], p[0], p[1], p[2], p[3]);
    const V u01 = C::Lows(p[0], p[1]), u23 = C::Lows(p[2], p[3]);
    const V v01 = C::Highs(p[0], p[1]), v23 = C::Highs(p[2], p[3]);
    // [V'1, V'3] = ([(re - im) H, (im + re) H], [(re + im) (-H), (im - re) (-H)]).
    const V v13 = S::Shuffle<0xee>(v01, v23);
    const V w13 = S::Mul(S::Add(v13, S::Xor(C::Swap(v13), S::SignMask(true, false, false, true))),
                         S::SetR(K::kR, K::kR, K::kNegR, K::kNegR));
    // [V'0, V'2] = [V0, i V2].
    const V w02 = C::Lows(v01, C::MulI(v23));
    const V w01 = C::Lows(w02, w13), w23 = C::Highs(w02, w13);
    V x[4] = {S::Add(u01, w01), S::Add(u23, w23), S::Sub(u01, w01), S::Sub(u23, w23)};
    if constexpr (kScaled) {
      const V sv = S::Set1(scale);
      for (V& v : x) v = S::Mul(v, sv);
    }
    for (int i = 0; i < 4; ++i) S::StoreU(dst + 4 * i, x[i]);
  }

  template <class Mem, bool kScaled>
  [[gnu::always_inline]] static inline void Dft16(const float* src, float* dst, float scale) {
    // z[i] = [z(2i), z(2i + 1)].
    V z[8];
    for (int i = 0; i < 8; ++i) z[i] = Mem::Load(src + 4 * i);
    // First stage over the group pairs (0, 1) and (2, 3): ga[k] = [G(0,k), G(1,k)],
    // gb[k] = [G(2,k), G(3,k)].
    V ga[4], gb[4];
    B(z[0], z[2], z[4], z[6], ga[0], ga[1], ga[2], ga[3]);
    B(z[1], z[3], z[5], z[7], gb[0], gb[1], gb[2], gb[3]);
    // Twiddles w16^(g k) = e^(+i pi (2 g k) / 16) of groups 2 and 3.
    for (int k = 1; k < 4; ++k) gb[k] = Turn(gb[k], 4 * k, 6 * k);
    // Outputs k, k + 1 side by side: t[k][g] = [T(g,k), T(g,k+1)].
    V t[4][4];
    for (int k = 0; k < 4; k += 2) {
      t[k][0] = C::Lows(ga[k], ga[k + 1]);
      t[k][1] = Turn(C::Highs(ga[k], ga[k + 1]), 2 * k, 2 * (k + 1));  // (1, 0) turned by 1 + 0i
      t[k][2] = C::Lows(gb[k], gb[k + 1]);
      t[k][3] = C::Highs(gb[k], gb[k + 1]);
    }
    const V sv = S::Set1(scale);
    V x[4][4];
    for (int k = 0; k < 4; k += 2) {
      B<kScaled>(t[k][0], t[k][1], t[k][2], t[k][3], x[k][0], x[k][1], x[k][2], x[k][3], sv);
    }
    // x[k][m] = [x(k + 4m), x(k + 1 + 4m)].
    for (int k = 0; k < 4; k += 2) {
      for (int m = 0; m < 4; ++m) Mem::Store(dst + 2 * k + 8 * m, x[k][m]);
    }
  }

  template <class Mem, bool kScaled>
  [[gnu::always_inline]] static inline void Dft32(const float* src, float* dst, float scale) {
    V z[16];
    for (int i = 0; i < 16; ++i) z[i] = Mem::Load(src + 4 * i);
    // First stage over the group pairs (2p, 2p + 1): g[p][k] = [G(2p,k), G(2p+1,k)].
    V g[4][4];
    for (int p = 0; p < 4; ++p) {
      B(z[p], z[p + 4], z[p + 8], z[p + 12], g[p][0], g[p][1], g[p][2], g[p][3]);
    }
    // Twiddles w32^(g k) = e^(+i pi (g k) / 16) of groups 2 to 7.
    for (int p = 1; p < 4; ++p) {
      for (int k = 1; k < 4; ++k) g[p][k] = Turn(g[p][k], 2 * p * k, (2 * p + 1) * k);
    }
    V x[4][8];
    for (int k = 0; k < 4; k += 2) {
      // t[gi] = [T(gi,k), T(gi,k+1)].
      V t[8];
      for (int p = 0; p < 4; ++p) {
        t[2 * p] = C::Lows(g[p][k], g[p][k + 1]);
        t[2 * p + 1] = C::Highs(g[p][k], g[p][k + 1]);
      }
      t[1] = Turn(t[1], k, k + 1);  // (1, 0) turned by 1 + 0i
      B8(t, x[k]);
      if constexpr (kScaled) {
        const V sv = S::Set1(scale);
        for (V& v : x[k]) v = S::Mul(v, sv);
      }
    }
    // x[k][m] = [x(k + 4m), x(k + 1 + 4m)].
    for (int k = 0; k < 4; k += 2) {
      for (int m = 0; m < 8; ++m) Mem::Store(dst + 2 * k + 8 * m, x[k][m]);
    }
  }

  template <bool kScaled>
  static void Run16(const float* src, float* dst, float scale) {
    if (BothAligned16(src, dst)) {
      Dft16<AlignedAccess, kScaled>(src, dst, scale);
    } else {
      Dft16<UnalignedAccess, kScaled>(src, dst, scale);
    }
  }
  template <bool kScaled>
  static void Run32(const float* src, float* dst, float scale) {
    if (BothAligned16(src, dst)) {
      Dft32<AlignedAccess, kScaled>(src, dst, scale);
    } else {
      Dft32<UnalignedAccess, kScaled>(src, dst, scale);
    }
  }
};

}  // namespace
}  // namespace qx
