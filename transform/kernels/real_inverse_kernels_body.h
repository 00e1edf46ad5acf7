// Bodies of the real inverse kernels (4 to 32 points): a spectrum in kernel order [DC, Nyquist,
// Re 1, Im 1, ...] becomes n reals, x(m) = sum_k X(k) e^(+2 pi i k m / n), nothing divided.
//
// Each size splits the spectrum into even and odd bins: the even bins go through the next
// smaller kernel's formula inline (U), the odd bins give W, and x(m) = U(m) + W(m),
// x(m + n/2) = U(m) - W(m). Scalar work, one rounded operation per step in the grouping written.
// The scaled bodies multiply every value formed directly from input floats (the first stage of
// each level) by the scale; nothing else. All inputs are read before the first store.
#pragma once

#include "transform/kernels/kernel_constants.h"
#include "transform/kernels/real_forward_kernels_body.h"

namespace qx {
namespace {

// 4 points from [y0, y1, y2, y3] = [DC, Nyquist, Re 1, Im 1].
template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void RealInverse4Values(const float* y, float* x, float scale) {
  const float a = FirstStage<kScaled>(y[0] + y[1], scale);
  const float b = FirstStage<kScaled>(y[0] - y[1], scale);
  const float c = FirstStage<kScaled>(y[2] + y[2], scale);
  const float d = FirstStage<kScaled>(y[3] + y[3], scale);
  x[0] = a + c;
  x[1] = b - d;
  x[2] = a - c;
  x[3] = b + d;
}

// The even bins of an n-point spectrum y: DC, Nyquist, then y(4k), y(4k + 1).
template <int kN>
[[gnu::always_inline]] inline void EvenBins(const float* y, float* even) {
  even[0] = y[0];
  even[1] = y[1];
  for (int k = 1; k < kN / 4; ++k) {
    even[2 * k] = y[4 * k];
    even[2 * k + 1] = y[4 * k + 1];
  }
}

template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void RealInverse8Values(const float* y, float* x, float scale) {
  using K = KernelConstants<Variant>;
  float even[4], u[4];
  EvenBins<8>(y, even);
  RealInverse4Values<Variant, kScaled>(even, u, scale);
  const float p = FirstStage<kScaled>(y[2] + y[6], scale);
  const float q = FirstStage<kScaled>(y[2] - y[6], scale);
  const float r = FirstStage<kScaled>(y[3] + y[7], scale);
  const float t = FirstStage<kScaled>(y[3] - y[7], scale);
  const float w0 = p + p;
  const float w1 = (q - r) * K::kSqrt2;
  const float w2 = t + t;  // subtracted from U2
  const float w3 = (q + r) * K::kNegSqrt2;
  x[0] = u[0] + w0;
  x[4] = u[0] - w0;
  x[1] = u[1] + w1;
  x[5] = u[1] - w1;
  x[2] = u[2] - w2;
  x[6] = u[2] + w2;
  x[3] = u[3] + w3;
  x[7] = u[3] - w3;
}

template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void RealInverse16Values(const float* y, float* x, float scale) {
  using K = KernelConstants<Variant>;
  float even[8], u[8];
  EvenBins<16>(y, even);
  RealInverse8Values<Variant, kScaled>(even, u, scale);

  // Bin pairs (1, 7) and (5, 3).
  const float a1 = FirstStage<kScaled>(y[2] + y[14], scale);
  const float b1 = FirstStage<kScaled>(y[2] - y[14], scale);
  const float c1 = FirstStage<kScaled>(y[3] + y[15], scale);
  const float d1 = FirstStage<kScaled>(y[3] - y[15], scale);
  const float a5 = FirstStage<kScaled>(y[10] + y[6], scale);
  const float b5 = FirstStage<kScaled>(y[10] - y[6], scale);
  const float c5 = FirstStage<kScaled>(y[11] + y[7], scale);
  const float d5 = FirstStage<kScaled>(y[11] - y[7], scale);

  float q[8];
  q[0] = a1 + a5;
  q[4] = d1 + d5;
  const float a15 = a1 - a5, d15 = d1 - d5;
  q[2] = (a15 - d15) * K::kR;
  q[6] = (a15 + d15) * K::kR;
  const float e1 = b1 - c5, e2 = c1 + b5, f1 = b1 + c5, f2 = c1 - b5;
  q[1] = (K::kC * e1) - (K::kS * e2);
  q[5] = (e2 * K::kC) + (e1 * K::kS);
  q[3] = (K::kS * f1) - (K::kC * f2);
  q[7] = (f2 * K::kS) + (f1 * K::kC);

  for (int m = 0; m < 8; ++m) {
    const float dm = q[m] + q[m];
    if (m < 4) {
      x[m] = u[m] + dm;
      x[m + 8] = u[m] - dm;
    } else {
      x[m] = u[m] - dm;
      x[m + 8] = u[m] + dm;
    }
  }
}

// rot(v, (c, s)) = (Re v c - Im v s, Im v c + Re v s).
[[gnu::always_inline]] inline void RotateInverse(float re, float im, float c, float s,
                                                 float& outRe, float& outIm) {
  outRe = (re * c) - (im * s);
  outIm = (im * c) + (re * s);
}

template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void RealInverse32Values(const float* y, float* x, float scale) {
  using K = KernelConstants<Variant>;
  float even[16], u[16];
  EvenBins<32>(y, even);
  RealInverse16Values<Variant, kScaled>(even, u, scale);

  // Bin pairs (1, 15), (9, 7), (3, 13), (11, 5).
  const int lo[4] = {2, 18, 6, 22};
  const int hi[4] = {30, 14, 26, 10};
  float bigA[4], bigB[4], bigC[4], bigE[4];
  for (int i = 0; i < 4; ++i) {
    bigA[i] = FirstStage<kScaled>(y[lo[i]] + y[hi[i]], scale);
    bigB[i] = FirstStage<kScaled>(y[lo[i]] - y[hi[i]], scale);
    bigC[i] = FirstStage<kScaled>(y[lo[i] + 1] + y[hi[i] + 1], scale);
    bigE[i] = FirstStage<kScaled>(y[lo[i] + 1] - y[hi[i] + 1], scale);
  }

  // Classes r = 0..3, each with the two complex values alpha and beta.
  float alphaRe[4], alphaIm[4], betaRe[4], betaIm[4];
  alphaRe[0] = bigA[0] + bigA[1];
  alphaIm[0] = bigE[0] + bigE[1];
  betaRe[0] = bigA[2] + bigA[3];
  betaIm[0] = bigE[2] + bigE[3];
  RotateInverse(bigB[0] - bigC[1], bigC[0] + bigB[1], K::kC1, K::kS1, alphaRe[1], alphaIm[1]);
  RotateInverse(bigB[2] - bigC[3], bigC[2] + bigB[3], K::kC3, K::kS3, betaRe[1], betaIm[1]);
  RotateInverse(bigA[0] - bigA[1], bigE[0] - bigE[1], K::kC, K::kS, alphaRe[2], alphaIm[2]);
  RotateInverse(bigA[2] - bigA[3], bigE[2] - bigE[3], K::kS, K::kC, betaRe[2], betaIm[2]);
  RotateInverse(bigB[0] + bigC[1], bigC[0] - bigB[1], K::kC3, K::kS3, alphaRe[3], alphaIm[3]);
  RotateInverse(bigB[2] + bigC[3], bigC[2] - bigB[3], K::kNegS1, K::kC1, betaRe[3], betaIm[3]);

  for (int r = 0; r < 4; ++r) {
    const float p = alphaRe[r] + betaRe[r];
    const float f = alphaRe[r] - betaRe[r];
    const float g = alphaIm[r] + betaIm[r];
    const float k = alphaIm[r] - betaIm[r];
    const float w0 = p + p;
    const float w4 = (f - g) * K::kSqrt2;
    const float w8 = k + k;  // subtracted from U(r + 8)
    const float w12 = (f + g) * K::kNegSqrt2;
    x[r] = u[r] + w0;
    x[r + 16] = u[r] - w0;
    x[r + 4] = u[r + 4] + w4;
    x[r + 20] = u[r + 4] - w4;
    x[r + 8] = u[r + 8] - w8;
    x[r + 24] = u[r + 8] + w8;
    x[r + 12] = u[r + 12] + w12;
    x[r + 28] = u[r + 12] - w12;
  }
}

// Kernel entry: reads all n inputs, then writes all n outputs (src == dst safe).
template <class Variant, bool kScaled, int kN>
[[gnu::always_inline]] inline void RealInverse(const float* src, float* dst, float scale) {
  float y[kN], x[kN];
  for (int i = 0; i < kN; ++i) y[i] = src[i];
  if constexpr (kN == 4) {
    RealInverse4Values<Variant, kScaled>(y, x, scale);
  } else if constexpr (kN == 8) {
    RealInverse8Values<Variant, kScaled>(y, x, scale);
  } else if constexpr (kN == 16) {
    RealInverse16Values<Variant, kScaled>(y, x, scale);
  } else {
    static_assert(kN == 32);
    RealInverse32Values<Variant, kScaled>(y, x, scale);
  }
  for (int i = 0; i < kN; ++i) dst[i] = x[i];
}

}  // namespace
}  // namespace qx
