// Bodies of the complex forward kernels (4 to 32 points): X[k] = sum_m z[m] e^(-2 pi i k m / N),
// interleaved in and out, natural order, nothing divided.
//
// Two complex values per vector. The 16- and 32-point bodies run four-point butterflies over
// pairs of neighbouring columns, turn the results by the stage twiddles, transpose pairs of
// rows and finish with four- or eight-point butterflies; every value goes through exactly the
// operations of the kernel's definition, so the layout of values in registers does not change
// a bit of the result. All inputs are loaded before the first store (src == dst safe).
#pragma once

#include "transform/kernels/complex_kernel_ops.h"
#include "transform/kernels/kernel_constants.h"

namespace qx {
namespace {

template <class Variant>
struct ComplexForwardBody {
  using S = Simd128;
  using C = ComplexOps;
  using V = S::V;
  using K = KernelConstants<Variant>;

  // Forward 4-point DFT R4; in the scaled form (last stage of 16 points) s, t, d and w are each
  // multiplied by the scale before the outputs are formed.
  template <bool kScaled = false>
  [[gnu::always_inline]] static inline void R4(V a0, V a1, V a2, V a3, V& y0, V& y1, V& y2,
                                               V& y3, V scale = V{}) {
    V s = S::Add(a0, a2);
    V d = S::Sub(a0, a2);
    V t = S::Add(a1, a3);
    V w = C::MulNegI(S::Sub(a1, a3));
    if constexpr (kScaled) {
      s = S::Mul(s, scale);
      d = S::Mul(d, scale);
      t = S::Mul(t, scale);
      w = S::Mul(w, scale);
    }
    y0 = S::Add(s, t);
    y1 = S::Add(d, w);
    y2 = S::Sub(s, t);
    y3 = S::Sub(d, w);
  }

  // Forward 8-point DFT R8 on b[0..7], outputs y[0..7].
  [[gnu::always_inline]] static inline void R8(const V* b, V* y) {
    const V s04 = S::Add(b[0], b[4]), s26 = S::Add(b[6], b[2]);
    const V s37 = S::Add(b[7], b[3]), s15 = S::Add(b[1], b[5]);
    const V d04 = S::Sub(b[0], b[4]), d62 = S::Sub(b[6], b[2]);
    const V d73 = S::Sub(b[7], b[3]), d15 = S::Sub(b[1], b[5]);
    const V e = S::Add(s04, s26), f = S::Sub(s04, s26);
    const V g = S::Add(s37, s15), h = S::Sub(s37, s15);
    y[0] = S::Add(e, g);
    y[4] = S::Sub(e, g);
    const V nih = C::MulNegI(h);
    y[2] = S::Sub(f, nih);
    y[6] = S::Add(f, nih);
    const V r = S::Set1(K::kR);
    const V d73r = S::Mul(d73, r), d15r = S::Mul(d15, r);
    const V p = S::Add(d73r, d15r), q = S::Sub(d73r, d15r);
    const V dp = S::Add(d04, p), dm = S::Sub(d04, p);
    const V ni1 = C::MulNegI(S::Add(d62, q));
    const V ni3 = C::MulNegI(S::Sub(q, d62));
    y[1] = S::Sub(dp, ni1);
    y[7] = S::Add(dp, ni1);
    y[3] = S::Sub(dm, ni3);
    y[5] = S::Add(dm, ni3);
  }

  // Turns the two values of v by the angles pi ea / 16 and pi eb / 16.
  [[gnu::always_inline]] static inline V Turn(V v, int ea, int eb) {
    return C::RotateForward(v, C::CosPair(K::CosSixteenth(ea), K::CosSixteenth(eb)),
                            C::SinPair(K::SinSixteenth(ea), K::SinSixteenth(eb)));
  }

  template <bool kScaled>
  [[gnu::always_inline]] static inline void Dft4(const float* src, float* dst, float scale) {
    V z[4];
    for (int i = 0; i < 4; ++i) z[i] = S::LoadLow(src + 2 * i);
    V y[4];
    R4(z[0], z[1], z[2], z[3], y[0], y[1], y[2], y[3]);
    if constexpr (kScaled) {
      const V sv = S::Set1(scale);
      for (V& v : y) v = S::Mul(v, sv);
    }
    for (int i = 0; i < 4; ++i) S::StoreLow(dst + 2 * i, y[i]);
  }

  template <bool kScaled>
  [[gnu::always_inline]] static inline void Dft8(const float* src, float* dst, float scale) {
    V z[4];
    for (int i = 0; i < 4; ++i) z[i] = S::LoadU(src + 4 * i);
    // p[k] = [E_k, O_k]: the even and odd four-point DFTs side by side.
    V p[4];
    R4(z[0], z[1], z[2], z[3], p[0], p[1], p[2], p[3]);
    const V e01 = C::Lows(p[0], p[1]), e23 = C::Lows(p[2], p[3]);
    const V o01 = C::Highs(p[0], p[1]), o23 = C::Highs(p[2], p[3]);
    // [W1, W3] = ([(re + im) r, (im - re) r], [(re - im) (-r), (im + re) (-r)]).
    const V o13 = S::Shuffle<0xee>(o01, o23);
    const V w13 = S::Mul(S::Add(o13, S::Xor(C::Swap(o13), S::SignMask(false, true, true, false))),
                         S::SetR(K::kR, K::kR, K::kNegR, K::kNegR));
    // [W0, W2] = [O0, -i O2].
    const V w02 = C::Lows(o01, C::MulNegI(o23));
    const V w01 = C::Lows(w02, w13), w23 = C::Highs(w02, w13);
    V x[4] = {S::Add(e01, w01), S::Add(e23, w23), S::Sub(e01, w01), S::Sub(e23, w23)};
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
    // Stage 1 over the column pairs (0, 1) and (2, 3): ya[q] = [y_q[0], y_q[1]],
    // yb[q] = [y_q[2], y_q[3]].
    V ya[4], yb[4];
    R4(z[0], z[2], z[4], z[6], ya[0], ya[1], ya[2], ya[3]);
    R4(z[1], z[3], z[5], z[7], yb[0], yb[1], yb[2], yb[3]);
    // Twiddles 2 pi q j / 16 (pi (2 q j) / 16).
    for (int q = 1; q < 4; ++q) yb[q] = Turn(yb[q], 4 * q, 6 * q);
    // Rows q, q + 1 side by side: t[q][j] = [w_q[j], w_{q+1}[j]].
    V t[4][4];
    for (int q = 0; q < 4; q += 2) {
      t[q][0] = C::Lows(ya[q], ya[q + 1]);
      t[q][1] = Turn(C::Highs(ya[q], ya[q + 1]), 2 * q, 2 * (q + 1));  // y_0[1] turned by 0
      t[q][2] = C::Lows(yb[q], yb[q + 1]);
      t[q][3] = C::Highs(yb[q], yb[q + 1]);
    }
    const V sv = S::Set1(scale);
    V x[4][4];
    for (int q = 0; q < 4; q += 2) {
      R4<kScaled>(t[q][0], t[q][1], t[q][2], t[q][3], x[q][0], x[q][1], x[q][2], x[q][3], sv);
    }
    // x[q][k] = [X(q + 4k), X(q + 1 + 4k)].
    for (int q = 0; q < 4; q += 2) {
      for (int k = 0; k < 4; ++k) Mem::Store(dst + 2 * q + 8 * k, x[q][k]);
    }
  }

  template <class Mem, bool kScaled>
  [[gnu::always_inline]] static inline void Dft32(const float* src, float* dst, float scale) {
    V z[16];
    for (int i = 0; i < 16; ++i) z[i] = Mem::Load(src + 4 * i);
    // Stage 1 over the column pairs (2p, 2p + 1): y[p][q] = [y_q[2p], y_q[2p + 1]].
    V y[4][4];
    for (int p = 0; p < 4; ++p) {
      R4(z[p], z[p + 4], z[p + 8], z[p + 12], y[p][0], y[p][1], y[p][2], y[p][3]);
    }
    // Twiddles 2 pi q j / 32 (pi (q j) / 16).
    for (int p = 1; p < 4; ++p) {
      for (int q = 1; q < 4; ++q) y[p][q] = Turn(y[p][q], q * 2 * p, q * (2 * p + 1));
    }
    V x[4][8];
    for (int q = 0; q < 4; q += 2) {
      V w[8];
      for (int p = 0; p < 4; ++p) {
        w[2 * p] = C::Lows(y[p][q], y[p][q + 1]);
        w[2 * p + 1] = C::Highs(y[p][q], y[p][q + 1]);
      }
      w[1] = Turn(w[1], q, q + 1);  // y_0[1] turned by 0
      R8(w, x[q]);
      if constexpr (kScaled) {
        const V sv = S::Set1(scale);
        for (V& v : x[q]) v = S::Mul(v, sv);
      }
    }
    // x[q][k] = [X(q + 4k), X(q + 1 + 4k)].
    for (int q = 0; q < 4; q += 2) {
      for (int k = 0; k < 8; ++k) Mem::Store(dst + 2 * q + 8 * k, x[q][k]);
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
