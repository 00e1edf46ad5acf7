// The forward kernels of the 256-bit variants against a scalar model that performs their
// definition's operations one value at a time, in its order, with std::fma exactly where the
// fused variant fuses: bit for bit on random data, signed zeros and infinities. Also the stated
// equalities with the SSE2 members (bit for bit, or but for the sign of zeros).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/variant_cpu.h"
#include "transform/kernels/kernels.h"

namespace qx {
namespace {

// ---- the model ----

// a b + c: one rounding when fused, else a rounded product and a rounded sum.
float MulAdd(bool fused, float a, float b, float c) {
  // The unfused branch holds only if the compiler keeps the product and the sum apart; contracted
  // into one operation, it would round once, and both branches would model the same arithmetic.
  return fused ? std::fma(a, b, c) : (a * b) + c;
}
float MulSub(bool fused, float a, float b, float c) {
  // Negating c is exact, so the fused branch still rounds just once, as a b - c.
  return fused ? std::fma(a, b, -c) : (a * b) - c;
}

// Given as bits so that the constant is exact to the last place, which comparisons bit for bit
// depend on.
constexpr float kR = std::bit_cast<float>(0x3f3504f3u);

// The float nearest cos and sin of 2 pi k / 64; exact 0 at the quarter turns.
float Cos64(int k) {
  // In double, the cosine of a quarter turn comes out near 6e-17 instead of 0, so tiny values are
  // snapped to +0. The smallest true nonzero magnitude on this grid is about 0.098, far above the
  // threshold.
  const double v = std::cos(2.0 * std::numbers::pi * k / 64.0);
  return std::abs(v) < 1e-12 ? 0.0f : static_cast<float>(v);
}
// Uses sin(t) = cos(pi/2 - t), with 16 steps to the quarter turn: k = 0 asks for Cos64(16), the
// snapped +0. Larger k give negative arguments, which the even cosine accepts.
float Sin64(int k) { return Cos64(16 - k); }

struct Cx {
  float re, im;
};
Cx Add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
Cx Sub(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
Cx Mul(Cx a, float s) { return {a.re * s, a.im * s}; }
Cx NegI(Cx a) { return {a.im, -a.re}; }  // -i z: a swap and a sign flip

// y e^(-i 2 pi k / 64) with the stored (sin, -sin) pair, every zero +0.
Cx Rotate(bool fused, Cx y, int k) {
  const float c = Cos64(k), s1 = Sin64(k);
  // Plain negation would turn a sine of +0 into -0 and flip the sign of the product y.re * s2. At
  // k = 0 with y = (-1, -0), the imaginary part is -0 + (-1)(+0) = -0; with a sine of -0 it would
  // be +0.
  const float s2 = s1 == 0.0f ? 0.0f : -s1;
  // Only the cosine product can be fused; the sine product is rounded first in both variants. A
  // turn by angle 0 is still computed in full, so it isn't an identity: y = (1, inf) gives inf * 0
  // = NaN in the real part.
  return {MulAdd(fused, y.re, c, y.im * s1), MulAdd(fused, y.im, c, y.re * s2)};
}

struct Layer {  // a b + c and a b - c on complex values, for the scaled first layers
  bool fused;
  // The caller passes b already scaled and rounded. When fused, only a s enters the sum unrounded,
  // so swapping the roles of a and b can change the last bit.
  Cx Plus(Cx a, float s, Cx b) const {
    return {MulAdd(fused, a.re, s, b.re), MulAdd(fused, a.im, s, b.im)};
  }
  Cx Minus(Cx a, float s, Cx b) const {
    return {MulSub(fused, a.re, s, b.re), MulSub(fused, a.im, s, b.im)};
  }
};

// Last layer shared by the plain and scaled butterflies. s and d are the sum and difference of
// legs 0 and 2, t the sum of legs 1 and 3, and u their difference already turned by -i.
void R4Out(Cx s, Cx d, Cx t, Cx u, Cx* y) {
  y[0] = Add(s, t);
  y[1] = Add(d, u);
  y[2] = Sub(s, t);
  y[3] = Sub(d, u);
}
void R4(const Cx* a, Cx* y) {
  R4Out(Add(a[0], a[2]), Sub(a[0], a[2]), Add(a[1], a[3]), NegI(Sub(a[1], a[3])), y);
}
void R4Scaled(bool fused, const Cx* a, float sg, Cx* y) {
  const Layer l{fused};
  // Legs 2 and 3 get their own rounded product with sg, while legs 0 and 1 are multiplied inside
  // the sum and difference. The scale therefore costs no extra layer, but the result isn't R4
  // followed by a multiplication.
  const Cx b2 = Mul(a[2], sg), b3 = Mul(a[3], sg);
  R4Out(l.Plus(a[0], sg, b2), l.Minus(a[0], sg, b2), l.Plus(a[1], sg, b3),
        NegI(l.Minus(a[1], sg, b3)), y);
}

// Everything after the first layer of eight points. The even outputs come from the four sums
// alone, the odd ones from the differences. g2 and g3 must arrive reversed, as a[6] - a[2] and
// a[7] - a[3]; the minus signs before NegI below make up for that order.
void R8Rest(bool fused, const Cx* s, Cx d0, Cx d1, Cx g2, Cx g3, Cx* y) {
  const Cx t0 = Add(s[0], s[2]), t1 = Sub(s[0], s[2]), t2 = Add(s[3], s[1]), t3 = Sub(s[3], s[1]);
  y[0] = Add(t0, t2);
  y[4] = Sub(t0, t2);
  y[2] = Sub(t1, NegI(t3));
  y[6] = Add(t1, NegI(t3));
  // d1 kR is rounded once and used for both p and q, while g3 kR is the product that may be fused.
  // Exchanging the two would alter the fused results.
  const Cx k1 = Mul(d1, kR);
  const Layer l{fused};
  const Cx p = l.Plus(g3, kR, k1), q = l.Minus(g3, kR, k1);
  const Cx dp = Add(d0, p), dm = Sub(d0, p);
  y[1] = Sub(dp, NegI(Add(g2, q)));
  y[7] = Add(dp, NegI(Add(g2, q)));
  y[3] = Sub(dm, NegI(Sub(q, g2)));
  y[5] = Add(dm, NegI(Sub(q, g2)));
}
void R8(bool fused, const Cx* a, Cx* y) {
  const Cx s[4] = {Add(a[0], a[4]), Add(a[1], a[5]), Add(a[2], a[6]), Add(a[3], a[7])};
  // The last two differences are taken as 6 - 2 and 7 - 3, the order R8Rest expects. Taking them
  // the other way and negating later would also change signs of zero: x - x is +0 in either order.
  R8Rest(fused, s, Sub(a[0], a[4]), Sub(a[1], a[5]), Sub(a[6], a[2]), Sub(a[7], a[3]), y);
}
void R8Scaled(bool fused, const Cx* a, float sg, Cx* y) {
  const Layer l{fused};
  // Legs 4, 5, 2 and 3 carry the rounded products; legs 0, 1, 6 and 7 are multiplied inside Plus
  // and Minus. For the pairs 2, 6 and 3, 7 it is thus the higher leg whose product may be fused.
  const Cx b4 = Mul(a[4], sg), b5 = Mul(a[5], sg), b2 = Mul(a[2], sg), b3 = Mul(a[3], sg);
  const Cx s[4] = {l.Plus(a[0], sg, b4), l.Plus(a[1], sg, b5), l.Plus(a[6], sg, b2),
                   l.Plus(a[7], sg, b3)};
  R8Rest(fused, s, l.Minus(a[0], sg, b4), l.Minus(a[1], sg, b5), l.Minus(a[6], sg, b2),
         l.Minus(a[7], sg, b3), y);
}

// N = N1 x N2 points (16 = 4 x 4, 32 = 4 x 8, 64 = 8 x 8), decimation in frequency, value by
// value: which (q, j) are rotated is the 256-bit scheme's (whole registers of four lanes).
std::vector<float> ComplexModel(int n, bool fused, bool scaled, float sg,
                                const std::vector<float>& in) {
  const int n1 = n == 64 ? 8 : 4, n2 = n / n1;
  auto x = [&](int i) { return Cx{in[2 * i], in[2 * i + 1]}; };
  std::vector<std::vector<Cx>> z(n1, std::vector<Cx>(n2));
  // Column j gathers n1 points that lie n2 apart. With n = 32, n1 = 4 and n2 = 8, column 3 reads
  // points 3, 11, 19 and 27.
  for (int j = 0; j < n2; ++j) {
    Cx a[8], y[8];
    for (int m = 0; m < n1; ++m) a[m] = x(j + n2 * m);
    // The scale is applied exactly once: within the first layer for 32 and 64 points, but on the
    // finished outputs for 16. The place matters because each choice rounds differently.
    const bool scaleHere = scaled && n >= 32;
    if (n1 == 4) {
      scaleHere ? R4Scaled(fused, a, sg, y) : R4(a, y);
    } else {
      scaleHere ? R8Scaled(fused, a, sg, y) : R8(fused, a, y);
    }
    for (int q = 0; q < n1; ++q) z[q][j] = y[q];
  }
  for (int q = 0; q < n1; ++q) {
    for (int j = 0; j < n2; ++j) {
      // 16, 32: registers of one q, all rotated but q = 0. 64: lanes j < 4 sit in registers of
      // one j (all rotated but j = 0), lanes j >= 4 in registers of one q (all but q = 0).
      const bool rotated = n < 64 ? q != 0 : (j < 4 ? j != 0 : q != 0);
      // The angle is 2 pi q j / n, expressed in 64ths of a turn. For n = 32, q = 3 and j = 5 the
      // step is 3 * 5 * 2 = 30, or 15/32 of a turn. Selected lanes with q j = 0 are turned by
      // angle 0, which can change zero signs and make NaNs out of infinities.
      if (rotated) z[q][j] = Rotate(fused, z[q][j], q * j * (64 / n));
    }
  }
  std::vector<float> out(2 * static_cast<std::size_t>(n));
  for (int q = 0; q < n1; ++q) {
    Cx y[8];
    n2 == 4 ? R4(z[q].data(), y) : R8(fused, z[q].data(), y);
    for (int p = 0; p < n2; ++p) {
      Cx v = y[p];
      if (scaled && n == 16) v = Mul(v, sg);
      // The row q and the position p within it combine to the natural output index q + n1 p, so no
      // reordering follows. For n = 32, q = 3 and p = 5 land at value 23, floats 46 and 47.
      out[2 * (q + n1 * p)] = v.re;
      out[2 * (q + n1 * p) + 1] = v.im;
    }
  }
  return out;
}

// The real 16- and 32-point members; fused: the VariantAvxFma arithmetic.
std::vector<float> Real16Model(bool fused, bool scaled, float sg, const std::vector<float>& x) {
  // Bit patterns keep these factors independent of decimal conversion; the products below use them
  // with both signs.
  constexpr float c = std::bit_cast<float>(0x3f6c835eu), s = std::bit_cast<float>(0x3ec3ef15u);
  auto sc = [&](float v) { return scaled ? v * sg : v; };
  float sm[8], d[4], m[8];
  // Here the scale multiplies the already rounded sum or difference, unlike the complex first
  // layers, where it can be part of a fused operation.
  for (int j = 0; j < 8; ++j) sm[j] = sc(x[j] + x[j + 8]);
  for (int j = 0; j < 4; ++j) d[j] = sc(x[j] - x[j + 8]);
  // The upper half is subtracted in reverse, and only entries 4 to 7 of m are filled; entries 0 to
  // 3 stay unset and must not be read.
  for (int j = 4; j < 8; ++j) m[j] = sc(x[j + 8] - x[j]);
  float e[4], f[4];
  for (int j = 0; j < 4; ++j) {
    e[j] = sm[j] + sm[j + 4];
    f[j] = sm[j] - sm[j + 4];
  }
  const float bigA = e[0] + e[2], bigB = e[1] + e[3];
  float g, h;
  if (fused) {
    // The fused path skips f[1] and f[3] and builds g and h straight from the sums. In exact
    // arithmetic both paths give g = (f[1] - f[3]) kR and h = -(f[1] + f[3]) kR; only the
    // roundings differ.
    const float bigF = std::fma(sm[7], kR, sm[3] * (-kR));
    // When scaled, the term for sm[1] starts again from the unscaled sum x[1] + x[9] and
    // multiplies it by the rounded constant sg * kR. Using sm[1] here would add a rounding after
    // the scale and could miss the last bit.
    const float inner = scaled ? std::fma(x[1] + x[9], sg * kR, bigF) : std::fma(sm[1], kR, bigF);
    g = std::fma(sm[5], -kR, inner);
    h = std::fma(sm[5] - sm[1], kR, bigF);
  } else {
    g = (f[1] * kR) + (f[3] * (-kR));
    h = (f[3] * (-kR)) - (f[1] * kR);
  }
  const float u = (d[2] + m[6]) * kR, v = (m[6] - d[2]) * kR;
  const float bigP = MulSub(fused, d[1], c, (-s) * m[5]);
  // Both forms equal s d[3] + c m[7] before rounding. The fused one rounds s d[3] first and folds
  // in the product with m[7].
  const float bigQ = fused ? std::fma(m[7], c, s * d[3]) : (s * d[3]) - ((-c) * m[7]);
  const float bigR = MulAdd(fused, d[1], -s, m[5] * c);
  const float bigT = MulAdd(fused, m[7], s, d[3] * (-c));
  // The fused variant doesn't subtract the rounded bigQ: it rebuilds the difference as two chained
  // fused steps starting at -bigP. So qp can differ in the last bit from bigQ - bigP.
  const float qp = fused ? std::fma(m[7], c, std::fma(d[3], s, -bigP)) : bigQ - bigP;
  // Packed order: float 0 is the sum of all points, float 1 the alternating sum, and floats 2k and
  // 2k + 1 are the real and imaginary parts of bin k for k = 1 to 7. Bin 4, for instance, is the
  // pair e[0] - e[2], e[3] - e[1].
  return {bigA + bigB, bigA - bigB, (d[0] + u) + (bigP + bigQ), (m[4] + v) + (bigR + bigT),
          g + f[0],    h - f[2],    (d[0] - u) - (bigR - bigT), qp - (m[4] - v),
          e[0] - e[2], e[3] - e[1], (d[0] - u) + (bigR - bigT), qp + (m[4] - v),
          f[0] - g,    h + f[2],    (d[0] + u) - (bigP + bigQ), (bigR + bigT) - (m[4] + v)};
}

std::vector<float> Real32Model(bool fu, bool scaled, float sg, const std::vector<float>& x) {
  constexpr float c = std::bit_cast<float>(0x3f6c835eu), s = std::bit_cast<float>(0x3ec3ef15u);
  constexpr float c1 = std::bit_cast<float>(0x3f7b14beu), s1 = std::bit_cast<float>(0x3e47c5c2u);
  constexpr float c3 = std::bit_cast<float>(0x3f54db31u), s3 = std::bit_cast<float>(0x3f0e39dau);
  const float r = kR;
  auto sc = [&](float v) { return scaled ? v * sg : v; };
  float sm[16], d[8], m[16];
  for (int j = 0; j < 16; ++j) sm[j] = sc(x[j] + x[j + 16]);
  for (int j = 0; j < 8; ++j) d[j] = sc(x[j] - x[j + 16]);
  // As in the 16-point model, the upper half is subtracted in reverse. Only m[8] to m[15] are set,
  // and only those are read.
  for (int j = 8; j < 16; ++j) m[j] = sc(x[j + 16] - x[j]);
  float e[8], f[8];
  for (int j = 0; j < 8; ++j) {
    e[j] = sm[j] + sm[j + 8];
    f[j] = sm[j] - sm[j + 8];
  }
  const float e0 = e[0] + e[4], e1 = e[1] + e[5], e2 = e[2] + e[6], e3 = e[3] + e[7];
  const float bigL = e0 + e2, bigM = e1 + e3;
  // f2 and f3 are reversed differences, upper minus lower, which is why f2 enters bin 4 with a
  // plus sign and bin 12 with a minus.
  const float f0 = e[0] - e[4], f1 = e[1] - e[5], f2 = e[6] - e[2], f3 = e[7] - e[3];
  // Each product is rounded by itself even when fu is set; fusing here would break the match with
  // the fused kernels.
  const float g = (f1 * r) + (f3 * r), h = (f3 * r) - (f1 * r);
  const float bigG = fu ? std::fma(f[2], r, f[6] * (-r)) : (f[2] * r) + (f[6] * (-r));
  const float bigH = fu ? std::fma(f[2], -r, f[6] * (-r)) : (f[6] * (-r)) - (f[2] * r);
  // Subtracting from 0.0f is not the same as negating: f[4] = +0 gives +0 here, where -f[4] would
  // give -0. The same form in the returned list has the same reason.
  const float bigK = 0.0f - f[4];
  const float a1 = MulAdd(fu, f[1], c, (-s) * f[5]), a3 = MulAdd(fu, f[3], s, (-c) * f[7]);
  const float b1 = MulSub(fu, f[1], -s, f[5] * c), b3 = MulSub(fu, f[3], -c, f[7] * s);
  const float u = (d[4] + m[12]) * r, v = (m[12] - d[4]) * r;
  // In these rotations the product written as the third argument is rounded first, and the one
  // with d can be fused. The p and q values go into the real parts, the r and t values into the
  // imaginary parts.
  const float p2 = MulSub(fu, d[2], c, (-s) * m[10]), q2 = MulSub(fu, d[6], s, (-c) * m[14]);
  const float r2 = MulAdd(fu, d[2], -s, m[10] * c), t2 = MulAdd(fu, d[6], -c, m[14] * s);
  const float p1 = MulSub(fu, d[1], c1, (-s1) * m[9]), p3 = MulSub(fu, d[3], c3, (-s3) * m[11]);
  const float p5 = MulSub(fu, d[5], s3, (-c3) * m[13]), p7 = MulSub(fu, d[7], s1, (-c1) * m[15]);
  const float r1 = MulAdd(fu, d[1], -s1, m[9] * c1), r3 = MulAdd(fu, d[3], -s3, m[11] * c3);
  const float r5 = MulAdd(fu, d[5], -c3, m[13] * s3), r7 = MulAdd(fu, d[7], -c1, m[15] * s1);
  const float bigA = d[0] + u, bigAp = d[0] - u, bigB = m[8] + v, bigBp = m[8] - v;
  const float bigU = p2 + q2, bigUp = p2 - q2, bigV = r2 + t2, bigVp = r2 - t2;
  const float pp = (p1 + p5) + (p3 + p7), pm = (p1 + p5) - (p3 + p7);
  const float rp = (r1 + r5) + (r3 + r7), rm = (r1 + r5) - (r3 + r7);
  // The sums are formed and rounded before one multiplication by r or -r. The minus sign belongs
  // to the factor, so moving it into the sums could flip the sign of a zero result.
  const float y1 = ((p1 - p5) - (r3 - r7)) * (-r), y2 = ((p3 - p7) + (r1 - r5)) * (-r);
  const float z1 = ((p1 - p5) + (r3 - r7)) * r, z2 = ((r1 - r5) - (p3 - p7)) * r;
  // Same packing as the 16-point model, now with bins 1 to 15 from float 2 on. Bin 8 is the pair
  // at floats 16 and 17, e0 - e2 and 0 - (e1 - e3).
  return {bigL + bigM,
          bigL - bigM,
          (bigA + bigU) + pp,
          (bigB + bigV) + rp,
          (bigG + f[0]) + (a1 + a3),
          (bigH + bigK) + (b1 + b3),
          (bigAp - bigVp) - (y1 - y2),
          (y1 + y2) - (bigUp + bigBp),
          f0 + g,
          f2 + h,
          (bigAp + bigVp) + (z1 + z2),
          (bigBp - bigUp) + (z2 - z1),
          (f[0] - bigG) - (b1 - b3),
          (0.0f - (a1 - a3)) - (bigK - bigH),
          (bigA - bigU) - rm,
          (0.0f - pm) - (bigB - bigV),
          e0 - e2,
          0.0f - (e1 - e3),
          (bigA - bigU) + rm,
          (0.0f - pm) + (bigB - bigV),
          (f[0] - bigG) + (b1 - b3),
          (0.0f - (a1 - a3)) + (bigK - bigH),
          (bigAp + bigVp) - (z1 + z2),
          (z2 - z1) - (bigBp - bigUp),
          f0 - g,
          h - f2,
          (bigAp - bigVp) + (y1 - y2),
          (bigUp + bigBp) + (y1 + y2),
          (bigG + f[0]) - (a1 + a3),
          (b1 + b3) - (bigH + bigK),
          (bigA + bigU) - pp,
          rp - (bigB + bigV)};
}

// ---- the cases ----

enum class Model { kComplex, kReal16, kReal32 };

// Ties a kernel pair to the model that describes it. fused selects the model's arithmetic and must
// suit the variant, while slot tells which processor support has to be present before either
// function is called.
struct FusedCase {
  const char* name;
  Model model;
  int points;  // complex values or real points
  bool fused;
  KernelFn plain;
  ScaledKernelFn scaled;
  int slot;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const FusedCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const FusedCase kFusedCases[] = {
  {"Complex16V5", Model::kComplex, 16, false, ComplexForwardKernelOrder4V5, ComplexForwardScaledKernelOrder4V5, kSlotAvx},
  {"Complex32V5", Model::kComplex, 32, false, ComplexForwardKernelOrder5V5, ComplexForwardScaledKernelOrder5V5, kSlotAvx},
  {"Complex64V5", Model::kComplex, 64, false, ComplexForwardKernelOrder6V5, ComplexForwardScaledKernelOrder6V5, kSlotAvx},
  {"Complex16V6", Model::kComplex, 16, true, ComplexForwardKernelOrder4V6, ComplexForwardScaledKernelOrder4V6, kSlotAvxFma},
  {"Complex32V6", Model::kComplex, 32, true, ComplexForwardKernelOrder5V6, ComplexForwardScaledKernelOrder5V6, kSlotAvxFma},
  {"Complex64V6", Model::kComplex, 64, true, ComplexForwardKernelOrder6V6, ComplexForwardScaledKernelOrder6V6, kSlotAvxFma},
  {"Real16V5", Model::kReal16, 16, false, RealForwardKernelOrder4V5, RealForwardScaledKernelOrder4V5, kSlotAvx},
  {"Real32V5", Model::kReal32, 32, false, RealForwardKernelOrder5V5, RealForwardScaledKernelOrder5V5, kSlotAvx},
  {"Real16V6", Model::kReal16, 16, true, RealForwardKernelOrder4V6, RealForwardScaledKernelOrder4V6, kSlotAvxFma},
  {"Real32V6", Model::kReal32, 32, true, RealForwardKernelOrder5V6, RealForwardScaledKernelOrder5V6, kSlotAvxFma},
};
// clang-format on

int FloatsOf(const FusedCase& c) { return c.model == Model::kComplex ? 2 * c.points : c.points; }

std::vector<float> RunModel(const FusedCase& c, bool scaled, float sg,
                            const std::vector<float>& in) {
  switch (c.model) {
    case Model::kComplex:
      return ComplexModel(c.points, c.fused, scaled, sg, in);
    case Model::kReal16:
      return Real16Model(c.fused, scaled, sg, in);
    case Model::kReal32:
      return Real32Model(c.fused, scaled, sg, in);
  }
  // Reached only by a value outside the enumeration. The empty result then fails the size check in
  // ExpectSame.
  return {};
}

std::vector<float> RunKernel(KernelFn plain, ScaledKernelFn scaledFn, bool scaled, float sg,
                             const std::vector<float>& in) {
  // 32-byte aligned, so the 256-bit members take their whole-register path; the other path
  // is compared with this one in the kernel suite.
  alignas(32) float buffer[128];
  alignas(32) float out[128];
  // The buffers hold 128 floats, enough for 64 complex values, the largest case; a longer input
  // would overrun them. Copying is needed because a vector's storage needn't be aligned to 32
  // bytes.
  std::copy(in.begin(), in.end(), buffer);
  if (scaled) {
    scaledFn(buffer, out, sg);
  } else {
    // sg and scaledFn are unused on this path, so callers may pass a null scaledFn as long as
    // scaled is false.
    plain(buffer, out);
  }
  return std::vector<float>(out, out + in.size());
}

// Same bits, or both NaN (the payload of a NaN made from infinities is not looked at).
void ExpectSame(const std::vector<float>& got, const std::vector<float>& want,
                const std::string& what) {
  // The assertion leaves this helper on a mismatch, so the loop can't read past the shorter
  // vector; the calling test itself carries on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Only a NaN on both sides is excused. A NaN on one side goes on to the bit comparison and
    // fails, and so does +0 against -0.
    if (std::isnan(got[i]) && std::isnan(want[i])) continue;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
        << what << " float " << i << ": " << got[i] << " vs " << want[i];
  }
}

// Random data, then signed zeros (all -0, and +-0 mixed with ones) and infinities.
std::vector<std::vector<float>> Inputs(int floats) {
  std::vector<std::vector<float>> inputs;
  // The fixed seed makes each call with the same length return the same vectors, so a failing
  // input number can be reproduced.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int k = 0; k < 8; ++k) {
    std::vector<float> v(static_cast<std::size_t>(floats));
    for (float& f : v) f = dist(rng);
    inputs.push_back(v);
  }
  inputs.emplace_back(static_cast<std::size_t>(floats), -0.0f);
  std::vector<float> mixed(static_cast<std::size_t>(floats));
  for (int i = 0; i < floats; ++i)
    mixed[static_cast<std::size_t>(i)] = (i % 3 == 0) ? 1.0f : (i % 3 == 1 ? -0.0f : 0.0f);
  inputs.push_back(mixed);
  std::vector<float> inf = inputs[0];
  // The remainder keeps the index valid for the shortest inputs: one float gives index 0, two give
  // 1, four or more give 3. A length of 0 is not allowed, since it would divide by zero.
  inf[3 % static_cast<std::size_t>(floats)] = std::numeric_limits<float>::infinity();
  inputs.push_back(inf);
  std::vector<float> negInf(static_cast<std::size_t>(floats), 0.0f);
  negInf[0] = -std::numeric_limits<float>::infinity();
  inputs.push_back(negInf);
  return inputs;
}

class ForwardKernel256Model : public ::testing::TestWithParam<FusedCase> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no kernel is called whose
    // instructions the processor can't execute.
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

TEST_P(ForwardKernel256Model, PlainAndScaledMatchTheModelBitForBit) {
  const FusedCase& c = GetParam();
  int index = 0;
  for (const auto& in : Inputs(FloatsOf(c))) {
    const std::string what = std::string(c.name) + " input " + std::to_string(index++);
    ExpectSame(RunKernel(c.plain, c.scaled, false, 1.0f, in), RunModel(c, false, 1.0f, in), what);
    // 0.3 has no exact binary form and provokes rounding, 1/64 changes only exponents for ordinary
    // values, and -2.5 also reverses signs, zeros included.
    for (float sg : {0.3f, 1.0f / 64.0f, -2.5f}) {
      ExpectSame(RunKernel(c.plain, c.scaled, true, sg, in), RunModel(c, true, sg, in),
                 what + " scale " + std::to_string(sg));
    }
  }
}

// The model with the other arithmetic must differ somewhere: the cases do tell fused from
// unfused products (a fusion that should not be there, or one that is missing).
TEST_P(ForwardKernel256Model, TheOtherArithmeticIsCaught) {
  const FusedCase& c = GetParam();
  FusedCase other = c;
  // Only the copy's model arithmetic is switched; the kernels called are still those of c.
  other.fused = !c.fused;
  bool differs = false;
  for (const auto& in : Inputs(FloatsOf(c))) {
    const auto got = RunKernel(c.plain, c.scaled, true, 0.3f, in);
    const auto wrong = RunModel(other, true, 0.3f, in);
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Pairs that are NaN on both sides don't count as a difference, matching ExpectSame. One
      // differing float over all inputs is enough to pass.
      differs |= std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(wrong[i]) &&
                 !(std::isnan(got[i]) && std::isnan(wrong[i]));
    }
  }
  EXPECT_TRUE(differs) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Avx, ForwardKernel256Model, ::testing::ValuesIn(kFusedCases),
                         [](const ::testing::TestParamInfo<FusedCase>& p) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and consist of letters, digits and underscores.
                           return std::string(p.param.name);
                         });

// ---- the stated equalities with VariantSse2 ----

struct TwinCase {
  const char* name;
  // Counts floats, not points: a complex case of 16 points has 32 here.
  int floats;
  // Rows that name one function for both plain members tell the variants apart only through their
  // scaled forms.
  KernelFn plain, plainSse2;
  ScaledKernelFn scaled, scaledSse2;  // null: the scaled forms are not twins
  bool zeroSignsMayDiffer;
  int slot;
};
void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const TwinCase kTwinCases[] = {
  {"Real2V5", 2, RealKernelOrder1V5, RealKernelOrder1, RealScaledKernelOrder1V5, RealScaledKernelOrder1, false, kSlotAvx},
  {"Real1ScaledV5", 1, RealKernelOrder0, RealKernelOrder0, RealScaledKernelOrder0V5, RealScaledKernelOrder0, false, kSlotAvx},
  {"Real4V5", 4, RealForwardKernelOrder2V5, RealForwardKernelOrder2, RealForwardScaledKernelOrder2V5, RealForwardScaledKernelOrder2, false, kSlotAvx},
  {"Real8V5", 8, RealForwardKernelOrder3V5, RealForwardKernelOrder3, RealForwardScaledKernelOrder3V5, RealForwardScaledKernelOrder3, false, kSlotAvx},
  {"Real16V5", 16, RealForwardKernelOrder4V5, RealForwardKernelOrder4, RealForwardScaledKernelOrder4V5, RealForwardScaledKernelOrder4, false, kSlotAvx},
  {"Real32V5", 32, RealForwardKernelOrder5V5, RealForwardKernelOrder5, RealForwardScaledKernelOrder5V5, RealForwardScaledKernelOrder5, false, kSlotAvx},
  {"Real8V6", 8, RealForwardKernelOrder3V6, RealForwardKernelOrder3, RealForwardScaledKernelOrder3V6, RealForwardScaledKernelOrder3, false, kSlotAvxFma},
  {"Complex2V5", 4, ComplexKernelOrder1V5, ComplexKernelOrder1, ComplexScaledKernelOrder1V5, ComplexScaledKernelOrder1, false, kSlotAvx},
  {"Complex1ScaledV5", 2, ComplexKernelOrder0, ComplexKernelOrder0, ComplexScaledKernelOrder0V5, ComplexScaledKernelOrder0, false, kSlotAvx},
  {"Complex4V5", 8, ComplexForwardKernelOrder2V5, ComplexForwardKernelOrder2, ComplexForwardScaledKernelOrder2V5, ComplexForwardScaledKernelOrder2, false, kSlotAvx},
  {"Complex8V5", 16, ComplexForwardKernelOrder3V5, ComplexForwardKernelOrder3, ComplexForwardScaledKernelOrder3V5, ComplexForwardScaledKernelOrder3, false, kSlotAvx},
  {"Complex4V6", 8, ComplexForwardKernelOrder2V6, ComplexForwardKernelOrder2, ComplexForwardScaledKernelOrder2V6, ComplexForwardScaledKernelOrder2, false, kSlotAvxFma},
  {"Complex8V6", 16, ComplexForwardKernelOrder3V6, ComplexForwardKernelOrder3, ComplexForwardScaledKernelOrder3V6, ComplexForwardScaledKernelOrder3, false, kSlotAvxFma},
  {"Complex16V5", 32, ComplexForwardKernelOrder4V5, ComplexForwardKernelOrder4, nullptr, nullptr, true, kSlotAvx},
  {"Complex32V5", 64, ComplexForwardKernelOrder5V5, ComplexForwardKernelOrder5, nullptr, nullptr, true, kSlotAvx},
};
// clang-format on

class ForwardKernel256Twins : public ::testing::TestWithParam<TwinCase> {
 protected:
  void SetUp() override {
    // Only the 256-bit variant's slot is checked; the SSE2 partner is called without a check of
    // its own.
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

TEST_P(ForwardKernel256Twins, GiveTheSse2Results) {
  const TwinCase& c = GetParam();
  bool zeroSignsDiffered = false;
  int index = 0;
  for (const auto& in : Inputs(c.floats)) {
    ++index;
    const auto got = RunKernel(c.plain, c.scaled, false, 1.0f, in);
    const auto want = RunKernel(c.plainSse2, c.scaledSse2, false, 1.0f, in);
    if (c.zeroSignsMayDiffer) {
      // With an infinity, an angle-0 rotation (inf times the sine +0) makes a NaN, in other
      // lanes in each member: only finite inputs are twins.
      if (std::any_of(in.begin(), in.end(), [](float v) { return std::isinf(v); })) continue;
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(got[i]) && std::isnan(want[i])) continue;
        EXPECT_EQ(got[i], want[i]) << c.name << " input " << index << " float " << i;  // +0 == -0
        // Value comparison lets +0 equal -0, so differing signs are recorded separately for the
        // check after the loop.
        zeroSignsDiffered |= std::signbit(got[i]) != std::signbit(want[i]);
      }
    } else {
      // Without the zero-sign exception the results must agree bit for bit, and inputs with
      // infinities are compared too.
      ExpectSame(got, want, c.name);
    }
    if (c.scaled != nullptr) {
      ExpectSame(RunKernel(c.plain, c.scaled, true, 0.3f, in),
                 RunKernel(c.plainSse2, c.scaledSse2, true, 0.3f, in),
                 std::string(c.name) + " scaled");
    }
  }
  // The twiddle step rotates another set of angle-0 lanes: some -0 of the SSE2 member turns +0.
  if (c.zeroSignsMayDiffer) {
    // The flag is a claim that gets tested: if the zero signs of a pair came to agree on every
    // finite input, this would fail, and the row should then go over to the strict comparison.
    EXPECT_TRUE(zeroSignsDiffered) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Avx, ForwardKernel256Twins, ::testing::ValuesIn(kTwinCases),
                         [](const ::testing::TestParamInfo<TwinCase>& p) {
                           return std::string(p.param.name);
                         });

// A unit impulse at 0 gives exactly (1, +0) everywhere in every complex member, plain and
// scaled by 1.
TEST(ForwardKernel256, UnitImpulseGivesOneAndPositiveZeros) {
  for (const FusedCase& c : kFusedCases) {
    // Uses continue rather than a skip, so the variants the processor does have are still tested.
    if (c.model != Model::kComplex || !test::VariantRunsHere(c.slot)) continue;
    std::vector<float> in(static_cast<std::size_t>(FloatsOf(c)), 0.0f);
    in[0] = 1.0f;
    for (bool scaled : {false, true}) {
      const auto got = RunKernel(c.plain, c.scaled, scaled, 1.0f, in);
      for (std::size_t i = 0; i < got.size(); ++i) {
        // Even floats are real parts, expected as the bits of 1.0f; odd ones are imaginary parts,
        // where comparing bits also rejects -0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), i % 2 == 0 ? 0x3f800000u : 0u)
            << c.name << " float " << i;
      }
    }
  }
}

// A 64-point input of constant (c, 0) gives (64 c, 0) at 0 and exact +0 elsewhere.
TEST(ForwardKernel64, ConstantInputGivesOneBinAndPositiveZeros) {
  for (const auto fn : {ComplexForwardKernelOrder6V5, ComplexForwardKernelOrder6V6}) {
    // The slot is derived from the function pointer, so a further kernel in the list would need
    // its own slot here.
    if (!test::VariantRunsHere(fn == ComplexForwardKernelOrder6V5 ? kSlotAvx : kSlotAvxFma))
      continue;
    alignas(32) float in[128], out[128];
    for (int i = 0; i < 128; ++i) in[i] = (i % 2 == 0) ? 0.75f : 0.0f;
    fn(in, out);
    // 64 * 0.75 = 48, and the partial sums, such as 8 * 0.75 = 6, are exact in float. Exact
    // equality is therefore fair, and the other bins cancel to zero without residue.
    EXPECT_EQ(out[0], 48.0f);
    for (int i = 1; i < 128; ++i) EXPECT_EQ(std::bit_cast<std::uint32_t>(out[i]), 0u) << i;
  }
}

}  // namespace
}  // namespace qx
