// Bodies of the real-input forward kernels (4 to 32 points), one template per size over the
// variant tag, instantiated by each variant's translation unit.
//
// The arithmetic is fixed operation by operation: every +, - and * below is one rounded
// single-precision operation in the grouping written, so all 128-bit variants agree bit for bit.
// Work is scalar (one float per operation). Every input is read into a local before the first
// store, which makes src == dst safe. A scaled body multiplies each first-stage value by the
// scale as soon as it is formed; with scale 1 it gives the plain body's bits.
//
// The 16- and 32-point bodies form their rotation products through MulAddOps<Variant>: two
// rounded steps (the written grouping) in every variant but VariantAvxFma, which fuses the
// product named first and, at 16 points, also distributes the sqrt(1/2) products over the
// first-stage differences (the kFused branches).
#pragma once

#include "transform/kernels/kernel_constants.h"
#include "transform/simd/mul_add.h"

namespace qx {
namespace {

// First-stage value, scaled in the scaled bodies.
template <bool kScaled>
[[gnu::always_inline]] inline float FirstStage(float v, float scale) {
  if constexpr (kScaled) {
    return v * scale;
  } else {
    (void)scale;
    return v;
  }
}

template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void RealForward4(const float* src, float* dst, float scale) {
  const float x0 = src[0], x1 = src[1], x2 = src[2], x3 = src[3];
  const float a = FirstStage<kScaled>(x0 + x2, scale);
  const float b = FirstStage<kScaled>(x1 + x3, scale);
  const float re1 = FirstStage<kScaled>(x0 - x2, scale);
  const float im1 = FirstStage<kScaled>(x3 - x1, scale);
  dst[0] = a + b;
  dst[1] = a - b;
  dst[2] = re1;
  dst[3] = im1;
}

template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void RealForward8(const float* src, float* dst, float scale) {
  using K = KernelConstants<Variant>;
  float s[4], d[4];
  for (int j = 0; j < 4; ++j) {
    const float lo = src[j], hi = src[j + 4];
    s[j] = FirstStage<kScaled>(lo + hi, scale);
    d[j] = FirstStage<kScaled>(lo - hi, scale);
  }
  const float a = s[0] + s[2];
  const float b = s[1] + s[3];
  const float p = (d[1] - d[3]) * K::kR;
  const float q = (d[1] + d[3]) * K::kNegR;
  dst[0] = a + b;
  dst[1] = a - b;
  dst[2] = d[0] + p;
  dst[3] = q - d[2];
  dst[4] = s[0] - s[2];
  dst[5] = 0.0f - (s[1] - s[3]);
  dst[6] = d[0] - p;
  dst[7] = d[2] + q;
}

template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void RealForward16(const float* src, float* dst, float scale) {
  using K = KernelConstants<Variant>;
  using M = MulAddOps<Variant>;
  // s: sums of the halves; dm: differences, x_j - x_{j+8} for j < 4 and x_{j+8} - x_j above.
  float s[8], dm[8];
  const float s1Raw = src[1] + src[9];
  for (int j = 0; j < 8; ++j) {
    const float lo = src[j], hi = src[j + 8];
    s[j] = FirstStage<kScaled>(lo + hi, scale);
    dm[j] = FirstStage<kScaled>(j < 4 ? lo - hi : hi - lo, scale);
  }
  (void)s1Raw;
  const float d0 = dm[0], d1 = dm[1], d2 = dm[2], d3 = dm[3];
  const float m4 = dm[4], m5 = dm[5], m6 = dm[6], m7 = dm[7];

  float e[4], f[4];
  for (int j = 0; j < 4; ++j) {
    e[j] = s[j] + s[j + 4];
    f[j] = s[j] - s[j + 4];
  }
  const float bigA = e[0] + e[2];
  const float bigB = e[1] + e[3];
  float g, h;
  if constexpr (M::kFused) {
    // f3 (-r) = s7 r + s3 (-r) and f1 r = s1 r - s5 r, the first products fused; the scaled
    // body's s1 r takes the unscaled s1 times round(scale r).
    const float bigF = M::MulAdd(s[7], K::kR, s[3] * K::kNegR);
    if constexpr (kScaled) {
      g = M::MulAdd(s[5], K::kNegR, M::MulAdd(s1Raw, scale * K::kR, bigF));
    } else {
      g = M::MulAdd(s[5], K::kNegR, M::MulAdd(s[1], K::kR, bigF));
    }
    h = M::MulAdd(s[5] - s[1], K::kR, bigF);
  } else {
    const float f1r = f[1] * K::kR;
    const float f3nr = f[3] * K::kNegR;
    g = f1r + f3nr;
    h = f3nr - f1r;
  }

  const float u = (d2 + m6) * K::kR;
  const float v = (m6 - d2) * K::kR;
  const float bigP = M::MulSub(d1, K::kC, K::kNegS * m5);
  const float bigQ = M::MulAdd(m7, K::kC, K::kS * d3);
  const float bigR = M::MulAdd(d1, K::kNegS, m5 * K::kC);
  const float bigT = M::MulAdd(m7, K::kS, d3 * K::kNegC);

  const float d0pu = d0 + u, d0mu = d0 - u;
  const float m4pv = m4 + v, m4mv = m4 - v;
  const float pq = bigP + bigQ;
  // Q - P, fused as m7 c + (d3 s - P).
  float qp;
  if constexpr (M::kFused) {
    qp = M::MulAdd(m7, K::kC, M::MulSub(d3, K::kS, bigP));
  } else {
    qp = bigQ - bigP;
  }
  const float rt = bigR + bigT, rmt = bigR - bigT;

  dst[0] = bigA + bigB;
  dst[1] = bigA - bigB;
  dst[2] = d0pu + pq;
  dst[3] = m4pv + rt;
  dst[4] = g + f[0];
  dst[5] = h - f[2];
  dst[6] = d0mu - rmt;
  dst[7] = qp - m4mv;
  dst[8] = e[0] - e[2];
  dst[9] = e[3] - e[1];
  dst[10] = d0mu + rmt;
  dst[11] = qp + m4mv;
  dst[12] = f[0] - g;
  dst[13] = h + f[2];
  dst[14] = d0pu - pq;
  dst[15] = rt - m4pv;
}

template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void RealForward32(const float* src, float* dst, float scale) {
  using K = KernelConstants<Variant>;
  using M = MulAddOps<Variant>;
  const float r = K::kR, nr = K::kNegR;
  const float c = K::kC, s = K::kS, nc = K::kNegC, ns = K::kNegS;
  const float c1 = K::kC1, s1 = K::kS1, nc1 = K::kNegC1, ns1 = K::kNegS1;
  const float c3 = K::kC3, s3 = K::kS3, nc3 = K::kNegC3, ns3 = K::kNegS3;

  // sm: sums of the halves; dm: x_j - x_{j+16} for j < 8 and x_{j+16} - x_j above.
  float sm[16], dm[16];
  for (int j = 0; j < 16; ++j) {
    const float lo = src[j], hi = src[j + 16];
    sm[j] = FirstStage<kScaled>(lo + hi, scale);
    dm[j] = FirstStage<kScaled>(j < 8 ? lo - hi : hi - lo, scale);
  }

  // Even bins, from the sums.
  float e[8], f[8];
  for (int j = 0; j < 8; ++j) {
    e[j] = sm[j] + sm[j + 8];
    f[j] = sm[j] - sm[j + 8];
  }
  const float bigE0 = e[0] + e[4], bigE1 = e[1] + e[5], bigE2 = e[2] + e[6], bigE3 = e[3] + e[7];
  const float bigL = bigE0 + bigE2, bigM = bigE1 + bigE3;
  const float bigF0 = e[0] - e[4], bigF1 = e[1] - e[5], bigF2 = e[6] - e[2], bigF3 = e[7] - e[3];
  const float bigF1r = bigF1 * r, bigF3r = bigF3 * r;
  const float g = bigF1r + bigF3r;
  const float h = bigF3r - bigF1r;
  const float bigG = M::MulAdd(f[2], r, f[6] * nr);
  const float bigH = M::MulAdd(f[2], nr, f[6] * nr);
  const float bigK = 0.0f - f[4];
  const float a1 = M::MulAdd(f[1], c, ns * f[5]);
  const float a3 = M::MulAdd(f[3], s, nc * f[7]);
  const float b1 = M::MulSub(f[1], ns, f[5] * c);
  const float b3 = M::MulSub(f[3], nc, f[7] * s);

  // Odd bins, from the differences.
  const float d0 = dm[0], d1 = dm[1], d2 = dm[2], d3 = dm[3];
  const float d4 = dm[4], d5 = dm[5], d6 = dm[6], d7 = dm[7];
  const float m8 = dm[8], m9 = dm[9], m10 = dm[10], m11 = dm[11];
  const float m12 = dm[12], m13 = dm[13], m14 = dm[14], m15 = dm[15];
  const float u = (d4 + m12) * r;
  const float v = (m12 - d4) * r;
  const float bigP2 = M::MulSub(d2, c, ns * m10);
  const float bigQ2 = M::MulSub(d6, s, nc * m14);
  const float bigR2 = M::MulAdd(d2, ns, m10 * c);
  const float bigT2 = M::MulAdd(d6, nc, m14 * s);
  const float bigP1 = M::MulSub(d1, c1, ns1 * m9);
  const float bigP3 = M::MulSub(d3, c3, ns3 * m11);
  const float bigP5 = M::MulSub(d5, s3, nc3 * m13);
  const float bigP7 = M::MulSub(d7, s1, nc1 * m15);
  const float bigR1 = M::MulAdd(d1, ns1, m9 * c1);
  const float bigR3 = M::MulAdd(d3, ns3, m11 * c3);
  const float bigR5 = M::MulAdd(d5, nc3, m13 * s3);
  const float bigR7 = M::MulAdd(d7, nc1, m15 * s1);

  const float bigA = d0 + u, bigAp = d0 - u;
  const float bigB = m8 + v, bigBp = m8 - v;
  const float bigU = bigP2 + bigQ2, bigUp = bigP2 - bigQ2;
  const float bigV = bigR2 + bigT2, bigVp = bigR2 - bigT2;
  const float p15 = bigP1 + bigP5, p37 = bigP3 + bigP7;
  const float r15 = bigR1 + bigR5, r37 = bigR3 + bigR7;
  const float pp = p15 + p37, pm = p15 - p37;
  const float rp = r15 + r37, rm = r15 - r37;
  const float p15d = bigP1 - bigP5, p37d = bigP3 - bigP7;
  const float r15d = bigR1 - bigR5, r37d = bigR3 - bigR7;
  const float y1 = (p15d - r37d) * nr;
  const float y2 = (p37d + r15d) * nr;
  const float z1 = (p15d + r37d) * r;
  const float z2 = (r15d - p37d) * r;

  // Shared partial results of the output table.
  const float au = bigA + bigU, amu = bigA - bigU;
  const float bv = bigB + bigV, bmv = bigB - bigV;
  const float apv = bigAp + bigVp, amv = bigAp - bigVp;
  const float upb = bigUp + bigBp, bmu = bigBp - bigUp;
  const float y12d = y1 - y2, y12s = y1 + y2;
  const float z12s = z1 + z2, z21d = z2 - z1;
  const float gf0 = bigG + f[0], f0g = f[0] - bigG;
  const float a13s = a1 + a3, a13d = a1 - a3;
  const float b13s = b1 + b3, b13d = b1 - b3;
  const float hk = bigH + bigK, kh = bigK - bigH;
  const float na13d = 0.0f - a13d;
  const float npm = 0.0f - pm;

  dst[0] = bigL + bigM;
  dst[1] = bigL - bigM;
  dst[2] = au + pp;  // bin 1
  dst[3] = bv + rp;
  dst[4] = gf0 + a13s;  // bin 2
  dst[5] = hk + b13s;
  dst[6] = amv - y12d;  // bin 3
  dst[7] = y12s - upb;
  dst[8] = bigF0 + g;  // bin 4
  dst[9] = bigF2 + h;
  dst[10] = apv + z12s;  // bin 5
  dst[11] = bmu + z21d;
  dst[12] = f0g - b13d;  // bin 6
  dst[13] = na13d - kh;
  dst[14] = amu - rm;  // bin 7
  dst[15] = npm - bmv;
  dst[16] = bigE0 - bigE2;  // bin 8
  dst[17] = 0.0f - (bigE1 - bigE3);
  dst[18] = amu + rm;  // bin 9
  dst[19] = npm + bmv;
  dst[20] = f0g + b13d;  // bin 10
  dst[21] = na13d + kh;
  dst[22] = apv - z12s;  // bin 11
  dst[23] = z21d - bmu;
  dst[24] = bigF0 - g;  // bin 12
  dst[25] = h - bigF2;
  dst[26] = amv + y12d;  // bin 13
  dst[27] = upb + y12s;
  dst[28] = gf0 - a13s;  // bin 14
  dst[29] = b13s - hk;
  dst[30] = au - pp;  // bin 15
  dst[31] = rp - bv;
}

}  // namespace
}  // namespace qx
