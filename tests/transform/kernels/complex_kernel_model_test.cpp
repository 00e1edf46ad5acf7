// The vector complex kernels of 16 and 32 points against a scalar transcription of their
// definition, one complex value at a time: bit for bit on random data, and on inputs with
// infinities and signed zeros, where only the operations themselves (the rotations by 1 + 0i and
// 0 + 1i included) decide which outputs become NaN and which zeros carry a sign.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "transform/kernels/kernels.h"

namespace qx {
namespace {

struct Cf {
  float re, im;
};
Cf Add(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
Cf Sub(Cf a, Cf b) { return {a.re - b.re, a.im - b.im}; }
Cf Scale(Cf a, float s) { return {a.re * s, a.im * s}; }
Cf MulNegI(Cf a) { return {a.im, -a.re}; }
Cf MulI(Cf a) { return {-a.im, a.re}; }

// The float nearest to cos or sin of pi e / 16: exact 0 and +-1 at the quarter turns.
float Cos16(int e) {
  const double v = std::cos(std::numbers::pi * e / 16.0);
  return std::abs(v) < 1e-12 ? 0.0f : static_cast<float>(v);
}
float Sin16(int e) { return Cos16(8 - e); }

// y e^(-i theta): (re c + im s, im c + re (-s)).
Cf TurnForward(Cf y, int e) {
  const float c = Cos16(e), s = Sin16(e), ns = -s;
  return {(y.re * c) + (y.im * s), (y.im * c) + (y.re * ns)};
}
// rot(v, (c, s)) = (re c - im s, im c + re s).
Cf TurnInverse(Cf v, int e) {
  const float c = Cos16(e), s = Sin16(e);
  return {(v.re * c) - (v.im * s), (v.im * c) + (v.re * s)};
}

// Forward radix-4 butterfly; `scale` (when given) multiplies s, d, t and w.
void R4(const Cf* a, Cf* y, const float* scale = nullptr) {
  Cf s = Add(a[0], a[2]), d = Sub(a[0], a[2]), t = Add(a[1], a[3]), w = MulNegI(Sub(a[1], a[3]));
  if (scale) {
    s = Scale(s, *scale);
    d = Scale(d, *scale);
    t = Scale(t, *scale);
    w = Scale(w, *scale);
  }
  y[0] = Add(s, t);
  y[1] = Add(d, w);
  y[2] = Sub(s, t);
  y[3] = Sub(d, w);
}

void R8(const Cf* b, Cf* y) {
  const float r = std::bit_cast<float>(0x3f3504f3u);
  const Cf s04 = Add(b[0], b[4]), s26 = Add(b[6], b[2]), s37 = Add(b[7], b[3]),
           s15 = Add(b[1], b[5]);
  const Cf d04 = Sub(b[0], b[4]), d62 = Sub(b[6], b[2]), d73 = Sub(b[7], b[3]),
           d15 = Sub(b[1], b[5]);
  const Cf e = Add(s04, s26), f = Sub(s04, s26), g = Add(s37, s15), h = Sub(s37, s15);
  y[0] = Add(e, g);
  y[4] = Sub(e, g);
  y[2] = Sub(f, MulNegI(h));
  y[6] = Add(f, MulNegI(h));
  const Cf p = Add(Scale(d73, r), Scale(d15, r)), q = Sub(Scale(d73, r), Scale(d15, r));
  y[1] = Sub(Add(d04, p), MulNegI(Add(d62, q)));
  y[7] = Add(Add(d04, p), MulNegI(Add(d62, q)));
  y[3] = Sub(Sub(d04, p), MulNegI(Sub(q, d62)));
  y[5] = Add(Sub(d04, p), MulNegI(Sub(q, d62)));
}

// Inverse butterfly B; `scale` multiplies s0, s1, d0 and d1.
void B(const Cf* a, Cf* b, const float* scale = nullptr) {
  Cf s0 = Add(a[0], a[2]), s1 = Add(a[1], a[3]), d0 = Sub(a[0], a[2]), d1 = Sub(a[1], a[3]);
  if (scale) {
    s0 = Scale(s0, *scale);
    s1 = Scale(s1, *scale);
    d0 = Scale(d0, *scale);
    d1 = Scale(d1, *scale);
  }
  b[0] = Add(s0, s1);
  b[1] = Add(d0, MulI(d1));
  b[2] = Sub(s0, s1);
  b[3] = Sub(d0, MulI(d1));
}

void B8(const Cf* t, Cf* x) {
  const float h = std::bit_cast<float>(0x3f3504f3u);
  const Cf s0 = Add(t[0], t[4]), s1 = Add(t[2], t[6]), d0 = Sub(t[0], t[4]), d1 = Sub(t[2], t[6]);
  const Cf s2 = Add(t[1], t[5]), s3 = Add(t[3], t[7]), d2 = Sub(t[1], t[5]), d3 = Sub(t[3], t[7]);
  x[0] = Add(Add(s0, s1), Add(s2, s3));
  x[4] = Sub(Add(s0, s1), Add(s2, s3));
  const Cf p = Sub(s0, s1), q = Sub(s2, s3);
  x[2] = Add(p, MulI(q));
  x[6] = Sub(p, MulI(q));
  const Cf hd2 = Scale(d2, h), hd3 = Scale(d3, h);
  const Cf e = Sub(hd2, hd3), f = Add(hd2, hd3);
  const Cf u = Add(d0, e), ub = Sub(d0, e), v = Add(d1, f), vb = Sub(d1, f);
  x[1] = Add(u, MulI(v));
  x[7] = Sub(u, MulI(v));
  x[5] = Add(ub, MulI(vb));
  x[3] = Sub(ub, MulI(vb));
}

// N = 4 * cols points: first stage over `cols` columns, twiddles, last stage of `cols` points.
// Forward: y_q[j] turned by 2 pi q j / N when q, j >= 1, and y_0[1] turned by angle 0.
std::vector<Cf> ModelForward(const std::vector<Cf>& z, bool scaled, float scale) {
  const int n = static_cast<int>(z.size()), cols = n / 4;
  std::vector<std::vector<Cf>> w(4, std::vector<Cf>(static_cast<std::size_t>(cols)));
  for (int j = 0; j < cols; ++j) {
    const Cf legs[4] = {z[j], z[j + cols], z[j + 2 * cols], z[j + 3 * cols]};
    Cf y[4];
    R4(legs, y);
    for (int q = 0; q < 4; ++q) {
      const bool turn = (q >= 1 && j >= 1) || (q == 0 && j == 1);
      w[q][j] = turn ? TurnForward(y[q], 32 * q * j / n) : y[q];
    }
  }
  std::vector<Cf> x(static_cast<std::size_t>(n));
  for (int q = 0; q < 4; ++q) {
    std::vector<Cf> out(static_cast<std::size_t>(cols));
    if (cols == 4) {
      R4(w[q].data(), out.data(), scaled ? &scale : nullptr);
    } else {
      R8(w[q].data(), out.data());
      if (scaled) {
        for (Cf& v : out) v = Scale(v, scale);
      }
    }
    for (int m = 0; m < cols; ++m) x[q + 4 * m] = out[m];
  }
  return x;
}

// Inverse: T(g, k) = rot(G(g, k), w_N^(g k)) when g k != 0, and (1, 0) turned by 1 + 0i.
std::vector<Cf> ModelInverse(const std::vector<Cf>& z, bool scaled, float scale) {
  const int n = static_cast<int>(z.size()), groups = n / 4;
  std::vector<std::vector<Cf>> t(static_cast<std::size_t>(groups), std::vector<Cf>(4));
  for (int g = 0; g < groups; ++g) {
    const Cf legs[4] = {z[g], z[g + groups], z[g + 2 * groups], z[g + 3 * groups]};
    Cf out[4];
    B(legs, out);
    for (int k = 0; k < 4; ++k) {
      const bool turn = g * k != 0 || (g == 1 && k == 0);
      t[g][k] = turn ? TurnInverse(out[k], 32 * g * k / n) : out[k];
    }
  }
  std::vector<Cf> x(static_cast<std::size_t>(n));
  for (int k = 0; k < 4; ++k) {
    std::vector<Cf> in(static_cast<std::size_t>(groups)), out(static_cast<std::size_t>(groups));
    for (int g = 0; g < groups; ++g) in[g] = t[g][k];
    if (groups == 4) {
      B(in.data(), out.data(), scaled ? &scale : nullptr);
    } else {
      B8(in.data(), out.data());
      if (scaled) {
        for (Cf& v : out) v = Scale(v, scale);
      }
    }
    for (int m = 0; m < groups; ++m) x[k + 4 * m] = out[m];
  }
  return x;
}

struct Member {
  const char* name;
  int points;
  bool forward;
  KernelFn plain;
  ScaledKernelFn scaled;
};

const Member kMembers[] = {
    {"Forward16", 16, true, ComplexForwardKernelOrder4, ComplexForwardScaledKernelOrder4},
    {"Forward32", 32, true, ComplexForwardKernelOrder5, ComplexForwardScaledKernelOrder5},
    {"Inverse16", 16, false, ComplexInverseKernelOrder4, ComplexInverseScaledKernelOrder4},
    {"Inverse32", 32, false, ComplexInverseKernelOrder5, ComplexInverseScaledKernelOrder5},
};

// Same bits, or NaN on both sides (NaN payloads are not specified).
void ExpectAgree(const std::vector<float>& got, const std::vector<Cf>& want, const char* what) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    const float parts[2] = {want[i].re, want[i].im};
    for (int p = 0; p < 2; ++p) {
      const float g = got[2 * i + static_cast<std::size_t>(p)], w = parts[p];
      if (std::isnan(w)) {
        EXPECT_TRUE(std::isnan(g)) << what << " value " << i << " part " << p;
      } else {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(g), std::bit_cast<std::uint32_t>(w))
            << what << " value " << i << " part " << p << ": " << g << " vs " << w;
      }
    }
  }
}

void CheckMember(const Member& m, const std::vector<float>& input, const char* what) {
  std::vector<Cf> z(static_cast<std::size_t>(m.points));
  for (int j = 0; j < m.points; ++j) z[j] = {input[2 * j], input[2 * j + 1]};
  for (bool scaled : {false, true}) {
    const float scale = 0.3f;
    alignas(16) float out[64];
    if (scaled) {
      m.scaled(input.data(), out, scale);
    } else {
      m.plain(input.data(), out);
    }
    const auto want = m.forward ? ModelForward(z, scaled, scale) : ModelInverse(z, scaled, scale);
    ExpectAgree(std::vector<float>(out, out + 2 * m.points), want, what);
  }
}

TEST(ComplexKernelModel, VectorKernelsFollowTheDefinitionBitForBit) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (const Member& m : kMembers) {
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<float> in(static_cast<std::size_t>(2 * m.points));
      for (float& f : in) f = dist(rng);
      CheckMember(m, in, m.name);
    }
  }
}

TEST(ComplexKernelModel, InfinitiesAndSignedZerosTakeTheDefinedPaths) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const Member& m : kMembers) {
    // One infinite or negative-zero component at a time, the rest zeros of mixed sign, so the
    // rotations by 0 and by quarter turns decide NaNs and the signs of zero results.
    for (int pos = 0; pos < 2 * m.points; ++pos) {
      for (float special : {inf, -inf, -0.0f}) {
        std::vector<float> in(static_cast<std::size_t>(2 * m.points));
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = (i % 3 == 0) ? -0.0f : 0.0f;
        in[static_cast<std::size_t>(pos)] = special;
        CheckMember(m, in, m.name);
      }
    }
  }
}

}  // namespace
}  // namespace qx
