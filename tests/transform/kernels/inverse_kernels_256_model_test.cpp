// The inverse kernels of the 256-bit variants against a scalar model that performs the
// definition's operations one float at a time, in its order, with std::fma exactly where the
// fused variant fuses: bit for bit on random data and on signed zeros and infinities. Also the
// equalities with the SSE2 members and between the two variants, and exact values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/variant_cpu.h"
#include "transform/kernels/kernels.h"

namespace qx {
namespace {

// ---- the model ----

float Fma(float a, float b, float c) { return std::fma(a, b, c); }

// a b + c: fused, or a rounded product and a rounded sum.
float MulAdd(bool fused, float a, float b, float c) { return fused ? Fma(a, b, c) : (a * b) + c; }

constexpr float kSqrt2 = std::bit_cast<float>(0x3fb504f3u);
constexpr float kH = std::bit_cast<float>(0x3f3504f3u);

// Nearest float to cos and sin of 2 pi p / n, exact 0 and 1 at the quarter turns.
float CosOf(int p, int n) {
  const double v = std::cos(2.0 * std::numbers::pi * p / n);
  return std::abs(v) < 1e-12 ? 0.0f : static_cast<float>(v);
}
float SinOf(int p, int n) {
  const double v = std::sin(2.0 * std::numbers::pi * p / n);
  return std::abs(v) < 1e-12 ? 0.0f : static_cast<float>(v);
}

struct Real {
  int n;
  bool fused;  // VariantAvxFma arithmetic
  bool scaled;
  float scale;
  // Fold.
  float a = 0, b = 0, mRe = 0, mIm = 0;
  std::vector<float> pRe, pIm, dRe, dIm;

  // Rotation of (u, v) by (c, s), the cosine product fused in the fused variant.
  void Rot(float u, float v, float c, float s, float& re, float& im) const {
    re = MulAdd(fused, c, u, (-s) * v);
    im = MulAdd(fused, c, v, s * u);
  }

  std::vector<float> Run(const std::vector<float>& y) {
    const int h = n / 2, q = n / 4;
    auto sc = [&](float v) { return scaled ? v * scale : v; };
    a = sc(y[0] + y[1]);
    b = sc(y[0] - y[1]);
    mRe = sc(y[2 * q] + y[2 * q]);
    mIm = sc(y[2 * q + 1] + y[2 * q + 1]);
    pRe.assign(16, 0);
    pIm = dRe = dIm = pRe;
    for (int k = 1; k < q; ++k) {
      pRe[k] = sc(y[2 * k] + y[2 * (h - k)]);
      pIm[k] = sc(y[2 * k + 1] - y[2 * (h - k) + 1]);
      dRe[k] = sc(y[2 * k] - y[2 * (h - k)]);
      dIm[k] = sc(y[2 * k + 1] + y[2 * (h - k) + 1]);
    }
    // The fused 4- and 8-point members write the doublings that feed a sum as fma(2, v, u).
    const bool fuseDoublings = fused && n <= 8;
    if (fuseDoublings && !scaled) {
      // M is then formed inside the sums.
      return Split(n, 1, y[2 * q], y[2 * q + 1], true);
    }
    return Split(n, 1, mRe, mIm, false);
  }

  // x(m) = U(m) + W(m), x(m + len/2) = U(m) - W(m) for the level of len points at fold
  // stride st; halfM: (mr, mi) is X_q itself and its doublings are fused into the sums.
  std::vector<float> Split(int len, int st, float mr, float mi, bool halfM) const {
    std::vector<float> x(len);
    const bool fuseDoublings = fused && n <= 8;
    auto addTwice = [&](float u, float v, float sign) {
      return fuseDoublings ? Fma(2.0f * sign, v, u) : (sign > 0 ? u + (v + v) : u - (v + v));
    };
    if (len == 4) {
      if (halfM) {
        x[0] = Fma(2.0f, mr, a);
        x[2] = Fma(-2.0f, mr, a);
        x[1] = Fma(-2.0f, mi, b);
        x[3] = Fma(2.0f, mi, b);
      } else {
        x[0] = a + mr;
        x[2] = a - mr;
        x[1] = b - mi;
        x[3] = b + mi;
      }
      return x;
    }
    const std::vector<float> u = Split(len / 2, 2 * st, mr, mi, halfM);
    const int hh = len / 2;
    if (len == 8) {
      const float pr = pRe[st], pi = pIm[st], dr = dRe[st], di = dIm[st];
      const float w1 = (dr - di) * kSqrt2;
      const float w3 = fused && n == 16 ? Fma(kSqrt2, dr, kSqrt2 * di) : (dr + di) * kSqrt2;
      x[0] = addTwice(u[0], pr, 1);
      x[4] = addTwice(u[0], pr, -1);
      x[2] = addTwice(u[2], pi, -1);
      x[6] = addTwice(u[2], pi, 1);
      x[1] = u[1] + w1;
      x[5] = u[1] - w1;
      x[3] = u[3] - w3;
      x[7] = u[3] + w3;
      return x;
    }
    auto f = [&](int r, int j, float& re, float& im) {
      re = (r % 2 == 0 ? pRe : dRe)[j * st];
      im = (r % 2 == 0 ? pIm : dIm)[j * st];
    };
    // Z = F_j + (-i)^r conj F_l.
    auto merge = [](int r, float jr, float ji, float lr, float li, float& zr, float& zi) {
      const float cr[4] = {jr + lr, jr - li, jr - lr, jr + li};
      const float ci[4] = {ji - li, ji - lr, ji + li, ji + lr};
      zr = cr[r];
      zi = ci[r];
    };
    // w[m] enters x(m) with a plus sign, or with a minus sign where the W term is negated
    // (16 points: m = 4..7; 32 points: m = 8..15).
    std::vector<float> w(hh);
    if (len == 16) {
      for (int r = 0; r < 4; ++r) {
        float f1r, f1i, f3r, f3i, zr, zi;
        f(r, 1, f1r, f1i);
        f(r, 3, f3r, f3i);
        merge(r, f1r, f1i, f3r, f3i, zr, zi);
        if (r == 0) {
          w[0] = zr + zr;
          w[4] = zi + zi;
        } else if (r == 2) {
          w[2] = (zr - zi) * kSqrt2;
          w[6] = (zr + zi) * kSqrt2;
        } else {
          float ar, ai;
          Rot(zr, zi, CosOf(r, 16), SinOf(r, 16), ar, ai);
          w[r] = ar + ar;
          w[r + 4] = ai + ai;
        }
      }
    } else {
      for (int r = 0; r < 4; ++r) {
        float f1r, f1i, f7r, f7i, f3r, f3i, f5r, f5i, z1r, z1i, z3r, z3i;
        f(r, 1, f1r, f1i);
        f(r, 7, f7r, f7i);
        f(r, 3, f3r, f3i);
        f(r, 5, f5r, f5i);
        merge(r, f1r, f1i, f7r, f7i, z1r, z1i);
        merge(r, f3r, f3i, f5r, f5i, z3r, z3i);
        float ar = z1r, ai = z1i, br = z3r, bi = z3i;
        if (r > 0) {
          Rot(z1r, z1i, CosOf(r, 32), SinOf(r, 32), ar, ai);
          Rot(z3r, z3i, CosOf(3 * r, 32), SinOf(3 * r, 32), br, bi);
          if (r == 3) bi = MulAdd(fused, SinOf(9, 32), z3r, CosOf(9, 32) * z3i);
        }
        const float pr = ar + br, pi = ai - bi, dr = ar - br, di = ai + bi;
        w[r] = pr + pr;
        w[r + 8] = pi + pi;
        w[r + 4] = (dr - di) * kSqrt2;
        w[r + 12] = (dr + di) * kSqrt2;
      }
    }
    for (int m = 0; m < hh; ++m) {
      const bool negated = (len == 16 && m >= 4) || (len == 32 && m >= 8);
      x[m] = negated ? u[m] - w[m] : u[m] + w[m];
      x[m + hh] = negated ? u[m] + w[m] : u[m] - w[m];
    }
    return x;
  }
};

struct Cf {
  float re, im;
};
Cf Add(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
Cf Sub(Cf a, Cf b) { return {a.re - b.re, a.im - b.im}; }
Cf NegI(Cf a) { return {a.im, -a.re}; }  // -i a
Cf Times(Cf a, float s) { return {a.re * s, a.im * s}; }

struct ComplexModel {
  int n;
  bool fused;
  bool scaled;
  float scale;

  // z turned by (C, S): re = z_re C - z_im S, im = z_im C - z_re S', where S' = -S is the
  // sine vector's second lane (+0 for S = 0 in the 64-point pool); the cosine product fused.
  Cf Rot(Cf z, int p) const {
    const float c = CosOf(p, n), sn = SinOf(p, n);
    const float sIm = n == 64 && sn == 0.0f ? 0.0f : -sn;
    if (fused) return {Fma(z.re, c, -(z.im * sn)), Fma(z.im, c, -(z.re * sIm))};
    return {(z.re * c) - (z.im * sn), (z.im * c) - (z.re * sIm)};
  }

  // First-level sum and difference; with the scale entering here, t = scale second.
  void Level1(Cf first, Cf second, bool scaleHere, Cf& sum, Cf& diff) const {
    if (!scaleHere) {
      sum = Add(first, second);
      diff = Sub(first, second);
      return;
    }
    const Cf t = Times(second, scale);
    sum = {MulAdd(fused, scale, first.re, t.re), MulAdd(fused, scale, first.im, t.im)};
    diff = {MulAdd(fused, scale, first.re, -t.re), MulAdd(fused, scale, first.im, -t.im)};
  }

  void B4(const Cf* a, Cf* y, bool scaleHere = false) const {
    Cf s0, d0, s1, d1;
    Level1(a[0], a[2], scaleHere, s0, d0);
    Level1(a[1], a[3], scaleHere, s1, d1);
    const Cf e = NegI(d1);
    y[0] = Add(s0, s1);
    y[1] = Sub(d0, e);
    y[2] = Sub(s0, s1);
    y[3] = Add(d0, e);
  }

  void B8(const Cf* a, Cf* y, bool scaleHere = false) const {
    Cf e0, e1, e2, e3, o0, o1, o2, o3;
    Level1(a[0], a[4], scaleHere, e0, e1);
    Level1(a[6], a[2], scaleHere, e2, e3);
    Level1(a[1], a[5], scaleHere, o0, o1);
    Level1(a[7], a[3], scaleHere, o2, o3);
    const Cf bigE0 = Add(e0, e2), bigE1 = Sub(e0, e2), bigO0 = Add(o2, o0), bigO1 = Sub(o2, o0);
    const Cf u = Times(o1, kH);
    Cf r, s;
    if (fused) {
      r = {Fma(kH, o3.re, -u.re), Fma(kH, o3.im, -u.im)};
      s = {Fma(kH, o3.re, u.re), Fma(kH, o3.im, u.im)};
    } else {
      const Cf v = Times(o3, kH);
      r = Sub(v, u);
      s = Add(v, u);
    }
    const Cf bigA = Add(e1, s), bigD = Sub(e1, s), bigB = Add(e3, r), bigC = Sub(r, e3);
    y[0] = Add(bigE0, bigO0);
    y[4] = Sub(bigE0, bigO0);
    y[2] = Add(bigE1, NegI(bigO1));
    y[6] = Sub(bigE1, NegI(bigO1));
    y[1] = Add(bigA, NegI(bigB));
    y[7] = Sub(bigA, NegI(bigB));
    y[3] = Add(bigD, NegI(bigC));
    y[5] = Sub(bigD, NegI(bigC));
  }

  std::vector<Cf> Run(const std::vector<Cf>& x) const {
    std::vector<Cf> out(n);
    if (n == 4) {
      B4(x.data(), out.data());
    } else if (n == 8) {
      Cf s[4], d[4];
      for (int j = 0; j < 4; ++j) {
        s[j] = Add(x[j], x[j + 4]);
        d[j] = Sub(x[j], x[j + 4]);
      }
      const Cf a0 = Add(s[0], s[2]), a1 = Add(s[1], s[3]), b0 = Sub(s[0], s[2]),
               b1 = Sub(s[1], s[3]);
      out[0] = Add(a0, a1);
      out[4] = Sub(a0, a1);
      const Cf ib1 = {-b1.im, b1.re};
      out[2] = Add(b0, ib1);
      out[6] = Sub(b0, ib1);
      const Cf t0 = NegI(d[2]), t1 = NegI(d[3]);
      const Cf c0 = Sub(d[0], t0), c1 = Sub(d[1], t1), d0 = Add(d[0], t0), d1 = Add(d[1], t1);
      const Cf g = {c1.re - c1.im, c1.im + c1.re}, hh = {d1.re + d1.im, d1.im - d1.re};
      const Cf f1 = Times(g, kH), f3 = Times(hh, -kH);
      out[1] = Add(c0, f1);
      out[5] = Sub(c0, f1);
      out[3] = Add(d0, f3);
      out[7] = Sub(d0, f3);
    } else if (n == 16) {
      Cf y[4][4];  // y[q][j]
      for (int j = 0; j < 4; ++j) {
        const Cf legs[4] = {x[j], x[j + 4], x[j + 8], x[j + 12]};
        Cf r[4];
        B4(legs, r);
        for (int q = 0; q < 4; ++q) y[q][j] = q == 0 ? r[q] : Rot(r[q], q * j);
      }
      for (int q = 0; q < 4; ++q) {
        Cf r[4];
        B4(y[q], r);
        for (int p = 0; p < 4; ++p) out[q + 4 * p] = r[p];
      }
    } else if (n == 32) {
      Cf y[4][8];
      for (int j = 0; j < 8; ++j) {
        const Cf legs[4] = {x[j], x[j + 8], x[j + 16], x[j + 24]};
        Cf r[4];
        B4(legs, r, scaled);
        for (int q = 0; q < 4; ++q) y[q][j] = q == 0 ? r[q] : Rot(r[q], q * j);
      }
      for (int q = 0; q < 4; ++q) {
        Cf r[8];
        B8(y[q], r);
        for (int p = 0; p < 8; ++p) out[q + 4 * p] = r[p];
      }
    } else {
      Cf t[8][8];  // t[c][m1]
      for (int c = 0; c < 8; ++c) {
        Cf legs[8], r[8];
        for (int j = 0; j < 8; ++j) legs[j] = x[c + 8 * j];
        B8(legs, r, scaled);
        // Column 0 and, of columns 4..7, row 0 are not multiplied.
        for (int m1 = 0; m1 < 8; ++m1) {
          t[c][m1] = c == 0 || (c >= 4 && m1 == 0) ? r[m1] : Rot(r[m1], c * m1);
        }
      }
      for (int m1 = 0; m1 < 8; ++m1) {
        Cf legs[8], r[8];
        for (int c = 0; c < 8; ++c) legs[c] = t[c][m1];
        B8(legs, r);
        for (int m2 = 0; m2 < 8; ++m2) out[m1 + 8 * m2] = r[m2];
      }
    }
    // 4, 8 and 16 points scale their outputs.
    if (scaled && n <= 16) {
      for (Cf& v : out) v = Times(v, scale);
    }
    return out;
  }
};

// ---- the members ----

enum class Shape { kReal, kComplex };

struct Member {
  const char* name;
  Shape shape;
  int points;
  bool fused;
  KernelFn plain;
  ScaledKernelFn scaled;
  KernelFn sse2Plain;          // the SSE2 member of the same entry, if any
  ScaledKernelFn sse2Scaled;   // the same, where its scale enters at the same point
  KernelFn avxPlain;           // fused members: the VariantAvx twin
  ScaledKernelFn avxScaled;
};
void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

int Floats(const Member& m) { return m.shape == Shape::kReal ? m.points : 2 * m.points; }

// clang-format off
const Member kMembers[] = {
  {"Real4V5", Shape::kReal, 4, false, RealInverseKernelOrder2V5, RealInverseScaledKernelOrder2V5, RealInverseKernelOrder2, RealInverseScaledKernelOrder2, nullptr, nullptr},
  {"Real8V5", Shape::kReal, 8, false, RealInverseKernelOrder3V5, RealInverseScaledKernelOrder3V5, RealInverseKernelOrder3, RealInverseScaledKernelOrder3, nullptr, nullptr},
  {"Real16V5", Shape::kReal, 16, false, RealInverseKernelOrder4V5, RealInverseScaledKernelOrder4V5, RealInverseKernelOrder4, RealInverseScaledKernelOrder4, nullptr, nullptr},
  {"Real32V5", Shape::kReal, 32, false, RealInverseKernelOrder5V5, RealInverseScaledKernelOrder5V5, RealInverseKernelOrder5, RealInverseScaledKernelOrder5, nullptr, nullptr},
  {"Complex4V5", Shape::kComplex, 4, false, ComplexInverseKernelOrder2V5, ComplexInverseScaledKernelOrder2V5, ComplexInverseKernelOrder2, ComplexInverseScaledKernelOrder2, nullptr, nullptr},
  {"Complex8V5", Shape::kComplex, 8, false, ComplexInverseKernelOrder3V5, ComplexInverseScaledKernelOrder3V5, ComplexInverseKernelOrder3, ComplexInverseScaledKernelOrder3, nullptr, nullptr},
  {"Complex16V5", Shape::kComplex, 16, false, ComplexInverseKernelOrder4V5, ComplexInverseScaledKernelOrder4V5, ComplexInverseKernelOrder4, nullptr, nullptr, nullptr},
  {"Complex32V5", Shape::kComplex, 32, false, ComplexInverseKernelOrder5V5, ComplexInverseScaledKernelOrder5V5, ComplexInverseKernelOrder5, nullptr, nullptr, nullptr},
  {"Complex64V5", Shape::kComplex, 64, false, ComplexInverseKernelOrder6V5, ComplexInverseScaledKernelOrder6V5, nullptr, nullptr, nullptr, nullptr},
  {"Real4V6", Shape::kReal, 4, true, RealInverseKernelOrder2V6, RealInverseScaledKernelOrder2V5, nullptr, nullptr, RealInverseKernelOrder2V5, RealInverseScaledKernelOrder2V5},
  {"Real8V6", Shape::kReal, 8, true, RealInverseKernelOrder3V6, RealInverseScaledKernelOrder3V6, nullptr, nullptr, RealInverseKernelOrder3V5, RealInverseScaledKernelOrder3V5},
  {"Real16V6", Shape::kReal, 16, true, RealInverseKernelOrder4V6, RealInverseScaledKernelOrder4V6, nullptr, nullptr, nullptr, nullptr},
  {"Real32V6", Shape::kReal, 32, true, RealInverseKernelOrder5V6, RealInverseScaledKernelOrder5V6, nullptr, nullptr, nullptr, nullptr},
  {"Complex4V6", Shape::kComplex, 4, true, ComplexInverseKernelOrder2V6, ComplexInverseScaledKernelOrder2V6, nullptr, nullptr, ComplexInverseKernelOrder2V5, ComplexInverseScaledKernelOrder2V5},
  {"Complex8V6", Shape::kComplex, 8, true, ComplexInverseKernelOrder3V6, ComplexInverseScaledKernelOrder3V6, nullptr, nullptr, ComplexInverseKernelOrder3V5, ComplexInverseScaledKernelOrder3V5},
  {"Complex16V6", Shape::kComplex, 16, true, ComplexInverseKernelOrder4V6, ComplexInverseScaledKernelOrder4V6, nullptr, nullptr, nullptr, nullptr},
  {"Complex32V6", Shape::kComplex, 32, true, ComplexInverseKernelOrder5V6, ComplexInverseScaledKernelOrder5V6, nullptr, nullptr, nullptr, nullptr},
  {"Complex64V6", Shape::kComplex, 64, true, ComplexInverseKernelOrder6V6, ComplexInverseScaledKernelOrder6V6, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

std::vector<float> Model(const Member& m, const std::vector<float>& in, bool scaled, float scale) {
  if (m.shape == Shape::kReal) {
    // The scaled 4-point member is one body for both variants: the unfused arithmetic.
    const bool fused = m.fused && !(scaled && m.points == 4);
    Real r{m.points, fused, scaled, scale, {}, {}, {}, {}, {}, {}, {}, {}};
    return r.Run(in);
  }
  std::vector<Cf> z(static_cast<std::size_t>(m.points));
  std::memcpy(z.data(), in.data(), in.size() * sizeof(float));
  const auto x = ComplexModel{m.points, m.fused, scaled, scale}.Run(z);
  std::vector<float> out(in.size());
  std::memcpy(out.data(), x.data(), out.size() * sizeof(float));
  return out;
}

std::vector<float> Call(KernelFn plain, ScaledKernelFn scaledFn, const std::vector<float>& in,
                        bool scaled, float scale, std::size_t offsetFloats = 0) {
  // 32-byte aligned storage, the data offsetFloats in; out of place into a second aligned area.
  alignas(32) float src[160], dst[160];
  std::memcpy(src + offsetFloats, in.data(), in.size() * sizeof(float));
  if (scaled) {
    scaledFn(src + offsetFloats, dst + offsetFloats, scale);
  } else {
    plain(src + offsetFloats, dst + offsetFloats);
  }
  return {dst + offsetFloats, dst + offsetFloats + in.size()};
}

// Same bits, except that two NaNs count as equal (operand order may pick another payload).
void ExpectSame(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  int shown = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(got[i]) && std::isnan(want[i])) continue;
    if (std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(want[i])) {
      ADD_FAILURE() << what << " float " << i << ": " << got[i] << " vs " << want[i];
      if (++shown == 4) return;
    }
  }
}

// Input sets: random in [-1, 1], values near the overflow threshold, small integers, signed zeros only, and a mix of signed zeros,
// infinities and ordinary values (some inputs meet rotations by 1 + 0i and 0 + 1i).
std::vector<std::vector<float>> Inputs(int count) {
  std::vector<std::vector<float>> sets;
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  for (int s = 0; s < 8; ++s) {
    std::vector<float> v(static_cast<std::size_t>(count));
    for (float& f : v) f = unit(rng);
    sets.push_back(v);
  }
  std::vector<float> ints(static_cast<std::size_t>(count)), zeros(ints), mixed(ints);
  for (int i = 0; i < count; ++i) {
    ints[i] = static_cast<float>(pick(rng) - 5);
    zeros[i] = pick(rng) < 5 ? 0.0f : -0.0f;
    const int k = pick(rng);
    const float inf = std::numeric_limits<float>::infinity();
    mixed[i] = k == 0 ? inf : k == 1 ? -inf : k < 4 ? 0.0f : k < 6 ? -0.0f : unit(rng);
  }
  // Values near the top of the range, where a doubling overflows unless it is fused.
  std::vector<float> huge(static_cast<std::size_t>(count));
  for (float& f : huge) f = unit(rng) * 3.0e38f;
  sets.push_back(huge);
  sets.push_back(ints);
  sets.push_back(zeros);
  sets.push_back(mixed);
  // A single infinity at each of a few positions.
  for (int at : {0, 1, 2, 3, count / 2 + 1}) {
    std::vector<float> v(static_cast<std::size_t>(count), 0.0f);
    v[static_cast<std::size_t>(at % count)] = std::numeric_limits<float>::infinity();
    sets.push_back(v);
  }
  return sets;
}

class InverseMembers : public ::testing::TestWithParam<Member> {
 protected:
  void SetUp() override {
    const int slot = GetParam().fused ? kSlotAvxFma : kSlotAvx;
    if (!test::VariantRunsHere(slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

TEST_P(InverseMembers, MatchTheScalarModelBitForBit) {
  const Member& m = GetParam();
  const float scales[] = {0.37f, 1.0f / 128.0f, 0.088388346f, -3.0f};
  int set = 0;
  for (const auto& in : Inputs(Floats(m))) {
    for (std::size_t offset : {0u, 2u, 4u}) {
      const std::string where = std::string(m.name) + " set " + std::to_string(set) + " offset " +
                                std::to_string(offset);
      ExpectSame(Call(m.plain, m.scaled, in, false, 1.0f, offset), Model(m, in, false, 1.0f),
                 where + " plain");
      for (float scale : scales) {
        ExpectSame(Call(m.plain, m.scaled, in, true, scale, offset), Model(m, in, true, scale),
                   where + " scale " + std::to_string(scale));
      }
    }
    ++set;
  }
}

// VariantAvx members give the bits of the SSE2 member of the same entry (the scaled 16- and
// 32-point complex members apply their scale elsewhere); the fused 4- and 8-point members give
// the bits of their VariantAvx twins. The 16- and 32-point complex members turn lanes by 1 + 0i
// that the SSE2 members leave alone, so with infinities their NaNs differ: finite inputs only.
using InverseTwins = InverseMembers;

TEST_P(InverseTwins, EqualTheirStatedTwins) {
  const Member& m = GetParam();
  const KernelFn plainTwin = m.sse2Plain != nullptr ? m.sse2Plain : m.avxPlain;
  const ScaledKernelFn scaledTwin = m.sse2Plain != nullptr ? m.sse2Scaled : m.avxScaled;
  const auto sets = Inputs(Floats(m));
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const auto& in = sets[s];
    // The equalities hold where nothing overflows.
    const bool small = std::all_of(in.begin(), in.end(), [](float v) { return std::abs(v) < 1e30f; });
    const bool finite = std::all_of(in.begin(), in.end(), [](float v) { return std::isfinite(v); });
    if (!small && finite) continue;
    if (m.shape == Shape::kComplex && m.points >= 16 && !finite) continue;
    const std::string what = std::string(m.name) + " set " + std::to_string(s);
    ExpectSame(Call(m.plain, m.scaled, in, false, 1.0f), Call(plainTwin, nullptr, in, false, 1.0f),
               what);
    if (scaledTwin != nullptr) {
      ExpectSame(Call(m.plain, m.scaled, in, true, 0.37f),
                 Call(nullptr, scaledTwin, in, true, 0.37f), what + " scaled");
    }
  }
}

// Scale 1 gives the plain bits, a power of two the plain bits times the scale.
TEST_P(InverseMembers, ScaleOneAndPowersOfTwoAreExact) {
  const Member& m = GetParam();
  const auto in = Inputs(Floats(m))[0];
  const auto plain = Call(m.plain, m.scaled, in, false, 1.0f);
  ExpectSame(Call(m.plain, m.scaled, in, true, 1.0f), plain, "scale 1");
  for (float scale : {1.0f / 128.0f, 1.0f / 64.0f, 4.0f}) {
    std::vector<float> want(plain);
    for (float& v : want) v *= scale;
    ExpectSame(Call(m.plain, m.scaled, in, true, scale), want, "power of two");
  }
}

// Every input is read before the first store, so a destination overlapping part of the source
// (either way round) gets the result of separate arrays.
TEST_P(InverseMembers, PartlyOverlappingArraysGiveTheSeparateResult) {
  const Member& m = GetParam();
  const auto in = Inputs(Floats(m))[1];
  const auto want = Call(m.plain, m.scaled, in, false, 1.0f);
  const std::size_t n = in.size();
  for (std::ptrdiff_t shift : {-12, -4, 4, 12}) {
    alignas(32) float buf[160 + 32];
    float* src = buf + 16;
    float* dst = src + shift;
    std::memcpy(src, in.data(), n * sizeof(float));
    m.plain(src, dst);
    ExpectSame(std::vector<float>(dst, dst + n), want, std::string(m.name) + " shift " + std::to_string(shift));
  }
}

std::string MemberName(const ::testing::TestParamInfo<Member>& p) { return p.param.name; }

// The members with a twin of the same bits.
std::vector<Member> WithTwins() {
  std::vector<Member> out;
  for (const Member& m : kMembers) {
    if (m.sse2Plain != nullptr || m.avxPlain != nullptr) out.push_back(m);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Avx, InverseMembers, ::testing::ValuesIn(kMembers), MemberName);
INSTANTIATE_TEST_SUITE_P(Avx, InverseTwins, ::testing::ValuesIn(WithTwins()), MemberName);

// Exact values: the 64-point members at unit impulses and a flat spectrum, the real members at
// DC and Nyquist only and at a unit first bin; both variants give the same bits here.
TEST(InverseMembersExact, UnitInputsGiveExactResults) {
  const std::uint32_t h = 0x3f3504f3u;
  for (const Member& m : kMembers) {
    if (!test::VariantRunsHere(m.fused ? kSlotAvxFma : kSlotAvx)) continue;
    const int n = Floats(m);
    auto run = [&](const std::vector<float>& in) { return Call(m.plain, m.scaled, in, false, 1.0f); };
    std::vector<float> in(static_cast<std::size_t>(n), 0.0f);
    if (m.shape == Shape::kComplex && m.points == 64) {
      in[2] = 1.0f;  // X[1] = 1
      const auto x = run(in);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(x[16]), h) << m.name;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(x[17]), h) << m.name;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(x[32]), 0u) << m.name;
      EXPECT_EQ(x[33], 1.0f) << m.name;
      std::fill(in.begin(), in.end(), 0.0f);
      for (int k = 0; k < 64; ++k) in[2 * static_cast<std::size_t>(k)] = 1.0f;
      const auto flat = run(in);
      EXPECT_EQ(flat[0], 64.0f) << m.name;
      for (int i = 1; i < n; ++i) EXPECT_EQ(std::bit_cast<std::uint32_t>(flat[i]), 0u) << m.name << " " << i;
      std::fill(in.begin(), in.end(), 0.0f);
      in[0] = 1.0f;
      const auto scaled = Call(m.plain, m.scaled, in, true, 1.0f / 128.0f);
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(scaled[i]), i % 2 == 0 ? 0x3c000000u : 0u) << m.name;
      }
    }
    if (m.shape == Shape::kReal) {
      in[0] = 3.0f;
      in[1] = 0.5f;
      const auto x = run(in);
      for (int i = 0; i < n; ++i) EXPECT_EQ(x[i], i % 2 == 0 ? 3.5f : 2.5f) << m.name << " " << i;
      std::fill(in.begin(), in.end(), 0.0f);
      in[2] = 1.0f;  // X_1 = (1, 0): x(m) = 2 cos(2 pi m / n)
      const auto c = run(in);
      if (m.points == 8) {
        const float r2 = std::bit_cast<float>(0x3fb504f3u);
        const std::vector<float> want = {2, r2, 0, -r2, -2, -r2, 0, r2};
        ExpectSame(c, want, m.name);
      } else if (m.points == 16) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c[1]), 0x3fec835eu) << m.name;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c[3]), 0x3f43ef15u) << m.name;
        EXPECT_EQ(c[2], std::bit_cast<float>(0x3fb504f3u)) << m.name;
        EXPECT_EQ(c[4], 0.0f) << m.name;
      } else if (m.points == 32) {
        EXPECT_EQ(c[4], std::bit_cast<float>(0x3fb504f3u)) << m.name;
        EXPECT_EQ(c[8], 0.0f) << m.name;
        for (int i = 0; i < 32; ++i) EXPECT_NEAR(c[i], 2.0 * std::cos(std::numbers::pi * i / 16.0), 2e-7);
      }
    }
  }
}

}  // namespace
}  // namespace qx
