// Bodies of the real inverse kernels of the 256-bit variants (4 to 32 points): a spectrum in
// kernel order [DC, Nyquist, Re 1, Im 1, ...] becomes n reals, nothing divided.
//
// The spectrum is folded once by its conjugate symmetry (h = n/2, q = n/4, k' = h - k):
//
//   a = y0 + y1   b = y0 - y1   M = 2 X_q
//   P_k = X_k + conj X_k'   D_k = X_k - conj X_k'      k = 1 .. q-1
//
// (the scaled bodies multiply every fold value by the scale and nothing else). Then each size
// splits into even bins U, the half-size computation on the fold values of even k, and odd
// bins W: x(m) = U(m) + W(m), x(m + h) = U(m) - W(m). Scalar work, one rounding per step in
// the grouping written; the variant's MulAdd marks the steps the fused variant fuses.
#pragma once

#include "transform/kernels/kernel_constants.h"
#include "transform/simd/mul_add.h"

namespace qx {
namespace {

// Fold values of an n-point spectrum, indexed by the top-level k.
template <int kN>
struct RealFold {
  float a, b, mRe, mIm;
  bool halfM;  // mRe, mIm hold X_q itself, doubled inside fused sums
  float pRe[kN / 4], pIm[kN / 4], dRe[kN / 4], dIm[kN / 4];
};

template <class Variant, int kN>
struct RealInverse256 {
  using K = KernelConstants<Variant>;
  using A = MulAddOps<Variant>;
  using Fold = RealFold<kN>;
  // The fused 4- and 8-point members fuse every doubling that feeds a sum.
  static constexpr bool kFuseDoublings = A::kFused && kN <= 8;

  // Unscaled, the fused small members keep M halved (X_q) and double it inside fused sums.
  template <bool kScaled>
  static constexpr bool kHalfM = kFuseDoublings && !kScaled;

  template <bool kScaled>
  [[gnu::always_inline]] static inline Fold MakeFold(const float* y, float scale) {
    constexpr int h = kN / 2, q = kN / 4;
    auto scaled = [scale](float v) {
      if constexpr (kScaled) {
        return v * scale;
      } else {
        (void)scale;
        return v;
      }
    };
    Fold f{};
    f.a = scaled(y[0] + y[1]);
    f.b = scaled(y[0] - y[1]);
    if constexpr (kHalfM<kScaled>) {
      f.mRe = y[2 * q];
      f.mIm = y[2 * q + 1];
    } else {
      f.mRe = scaled(y[2 * q] + y[2 * q]);
      f.mIm = scaled(y[2 * q + 1] + y[2 * q + 1]);
    }
    f.halfM = kHalfM<kScaled>;
    for (int k = 1; k < q; ++k) {
      const int kk = h - k;
      f.pRe[k] = scaled(y[2 * k] + y[2 * kk]);
      f.pIm[k] = scaled(y[2 * k + 1] - y[2 * kk + 1]);
      f.dRe[k] = scaled(y[2 * k] - y[2 * kk]);
      f.dIm[k] = scaled(y[2 * k + 1] + y[2 * kk + 1]);
    }
    return f;
  }

  // u + 2 v and u - 2 v; fused in the 4- and 8-point members of the fused variant (exact
  // either way unless 2 v overflows).
  template <bool kFuse>
  [[gnu::always_inline]] static inline float AddTwice(float u, float v) {
    if constexpr (kFuse) return A::MulAdd(2.0f, v, u);
    return u + (v + v);
  }
  template <bool kFuse>
  [[gnu::always_inline]] static inline float SubTwice(float u, float v) {
    if constexpr (kFuse) return A::MulAdd(-2.0f, v, u);
    return u - (v + v);
  }

  // Z rotated by theta = (c, s): re = c U - s V with the cosine product fused, im = c V + s U.
  [[gnu::always_inline]] static inline void Rotate(float u, float v, float c, float s, float& re,
                                                   float& im) {
    re = A::MulAdd(c, u, (-s) * v);
    im = A::MulAdd(c, v, s * u);
  }

  // 4 points from the fold's a, b and M.
  [[gnu::always_inline]] static inline void Level4(const Fold& f, float* x) {
    if (f.halfM) {
      x[0] = AddTwice<true>(f.a, f.mRe);
      x[2] = SubTwice<true>(f.a, f.mRe);
      x[1] = SubTwice<true>(f.b, f.mIm);
      x[3] = AddTwice<true>(f.b, f.mIm);
      return;
    }
    x[0] = f.a + f.mRe;
    x[2] = f.a - f.mRe;
    x[1] = f.b - f.mIm;
    x[3] = f.b + f.mIm;
  }

  // 8 points; P_1 and D_1 of this level are the fold's P_st and D_st. kFuse: the doublings
  // feed fused sums; kFusedW3: W[3] as -fma(sqrt2, D_re, rnd(sqrt2 D_im)).
  template <int kSt, bool kFuse, bool kFusedW3>
  [[gnu::always_inline]] static inline void Level8(const Fold& f, float* x) {
    float u[4];
    Level4(f, u);
    const float pRe = f.pRe[kSt], pIm = f.pIm[kSt], dRe = f.dRe[kSt], dIm = f.dIm[kSt];
    const float w1 = (dRe - dIm) * K::kSqrt2;
    float w3;  // W[3] = -w3
    if constexpr (kFusedW3) {
      w3 = A::MulAdd(K::kSqrt2, dRe, K::kSqrt2 * dIm);
    } else {
      w3 = (dRe + dIm) * K::kSqrt2;
    }
    x[0] = AddTwice<kFuse>(u[0], pRe);
    x[4] = SubTwice<kFuse>(u[0], pRe);
    x[1] = u[1] + w1;
    x[5] = u[1] - w1;
    x[2] = SubTwice<kFuse>(u[2], pIm);
    x[6] = AddTwice<kFuse>(u[2], pIm);
    x[3] = u[3] - w3;
    x[7] = u[3] + w3;
  }

  // Z = F_j + (-i)^r conj F_l for residue r.
  [[gnu::always_inline]] static inline void Merge(int r, float jRe, float jIm, float lRe,
                                                  float lIm, float& zRe, float& zIm) {
    switch (r & 3) {
      case 0:
        zRe = jRe + lRe;
        zIm = jIm - lIm;
        break;
      case 1:
        zRe = jRe - lIm;
        zIm = jIm - lRe;
        break;
      case 2:
        zRe = jRe - lRe;
        zIm = jIm + lIm;
        break;
      default:
        zRe = jRe + lIm;
        zIm = jIm + lRe;
        break;
    }
  }

  // F_j of residue r at stride kSt: P for even r, D for odd r.
  template <int kSt>
  [[gnu::always_inline]] static inline void F(const Fold& f, int r, int j, float& re, float& im) {
    if ((r & 1) == 0) {
      re = f.pRe[j * kSt];
      im = f.pIm[j * kSt];
    } else {
      re = f.dRe[j * kSt];
      im = f.dIm[j * kSt];
    }
  }

  // 16 points at stride kSt (1 at the top, 2 inside 32 points).
  template <int kSt, bool kFusedW3>
  [[gnu::always_inline]] static inline void Level16(const Fold& f, float* x) {
    float u[8];
    Level8<2 * kSt, false, kFusedW3>(f, u);
    float w[8];
    for (int r = 0; r < 4; ++r) {
      float f1Re, f1Im, f3Re, f3Im, zRe, zIm;
      F<kSt>(f, r, 1, f1Re, f1Im);
      F<kSt>(f, r, 3, f3Re, f3Im);
      Merge(r, f1Re, f1Im, f3Re, f3Im, zRe, zIm);
      if (r == 0) {
        w[0] = zRe + zRe;
        w[4] = zIm + zIm;  // W[4] = -w[4]
      } else if (r == 2) {
        w[2] = (zRe - zIm) * K::kSqrt2;
        w[6] = (zRe + zIm) * K::kSqrt2;  // negated
      } else {
        const float c = r == 1 ? K::kC : K::kS, s = r == 1 ? K::kS : K::kC;
        float aRe, aIm;
        Rotate(zRe, zIm, c, s, aRe, aIm);
        w[r] = aRe + aRe;
        w[r + 4] = aIm + aIm;  // negated
      }
    }
    for (int m = 0; m < 4; ++m) {
      x[m] = u[m] + w[m];
      x[m + 8] = u[m] - w[m];
      x[m + 4] = u[m + 4] - w[m + 4];
      x[m + 12] = u[m + 4] + w[m + 4];
    }
  }

  [[gnu::always_inline]] static inline void Level32(const Fold& f, float* x) {
    float u[16];
    Level16<2, false>(f, u);
    // (cos, sin) of the A and B angles by residue: pi r / 16 and 3 pi r / 16.
    const float aC[4] = {1.0f, K::kC1, K::kC, K::kC3}, aS[4] = {0.0f, K::kS1, K::kS, K::kS3};
    const float bC[4] = {1.0f, K::kC3, K::kS, K::kNegS1}, bS[4] = {0.0f, K::kS3, K::kC, K::kC1};
    for (int r = 0; r < 4; ++r) {
      float f1Re, f1Im, f7Re, f7Im, f3Re, f3Im, f5Re, f5Im;
      F<1>(f, r, 1, f1Re, f1Im);
      F<1>(f, r, 7, f7Re, f7Im);
      F<1>(f, r, 3, f3Re, f3Im);
      F<1>(f, r, 5, f5Re, f5Im);
      float z1Re, z1Im, z3Re, z3Im;
      Merge(r, f1Re, f1Im, f7Re, f7Im, z1Re, z1Im);
      Merge(r, f3Re, f3Im, f5Re, f5Im, z3Re, z3Im);
      float aRe = z1Re, aIm = z1Im, bRe = z3Re, bIm = z3Im;
      if (r != 0) {
        Rotate(z1Re, z1Im, aC[r], aS[r], aRe, aIm);
        Rotate(z3Re, z3Im, bC[r], bS[r], bRe, bIm);
        if (r == 3) bIm = A::MulAdd(bS[r], z3Re, bC[r] * z3Im);  // the sine product fused
      }
      const float pRe = aRe + bRe, pIm = aIm - bIm, dRe = aRe - bRe, dIm = aIm + bIm;
      const float w0 = pRe + pRe;
      const float w8 = pIm + pIm;  // negated
      const float w4 = (dRe - dIm) * K::kSqrt2;
      const float w12 = (dRe + dIm) * K::kSqrt2;  // negated
      x[r] = u[r] + w0;
      x[r + 16] = u[r] - w0;
      x[r + 8] = u[r + 8] - w8;
      x[r + 24] = u[r + 8] + w8;
      x[r + 4] = u[r + 4] + w4;
      x[r + 20] = u[r + 4] - w4;
      x[r + 12] = u[r + 12] - w12;
      x[r + 28] = u[r + 12] + w12;
    }
  }

  // Kernel entry: reads all n inputs, then writes all n outputs (src == dst safe).
  template <bool kScaled>
  [[gnu::always_inline]] static inline void Run(const float* src, float* dst, float scale) {
    float y[kN], x[kN];
    for (int i = 0; i < kN; ++i) y[i] = src[i];
    const Fold f = MakeFold<kScaled>(y, scale);
    if constexpr (kN == 4) {
      Level4(f, x);
    } else if constexpr (kN == 8) {
      Level8<1, kFuseDoublings, false>(f, x);
    } else if constexpr (kN == 16) {
      Level16<1, A::kFused>(f, x);
    } else {
      static_assert(kN == 32);
      Level32(f, x);
    }
    for (int i = 0; i < kN; ++i) dst[i] = x[i];
  }
};

}  // namespace
}  // namespace qx
