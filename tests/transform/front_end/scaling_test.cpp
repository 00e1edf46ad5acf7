// ApplyScale's short cuts and the packed-spectrum multiply.
#include "transform/front_end/scaling.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace qx {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ApplyScale, ChecksNullBeforeLength) {
  float f = 1.0f;
  EXPECT_EQ(ApplyScale(2.0f, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(ApplyScale(2.0f, nullptr, 4), StatusNullPointer);
  EXPECT_EQ(ApplyScale(2.0f, &f, 0), StatusBadSize);
  EXPECT_EQ(ApplyScale(2.0f, &f, -1), StatusBadSize);
  EXPECT_EQ(f, 1.0f);
}

TEST(ApplyScale, OneTouchesNothingZeroClearsNaNPoisons) {
  std::vector<float> v = {kNaN, kInf, -kInf, -0.0f, 3.0f};
  ASSERT_EQ(ApplyScale(1.0f, v.data(), 5), StatusOk);
  EXPECT_TRUE(std::isnan(v[0]));
  EXPECT_EQ(v[1], kInf);
  EXPECT_TRUE(std::signbit(v[3]));
  for (float zero : {0.0f, -0.0f}) {
    std::vector<float> w = {kNaN, kInf, -kInf, -0.0f, 3.0f};
    ASSERT_EQ(ApplyScale(zero, w.data(), 5), StatusOk);
    for (float x : w) EXPECT_EQ(std::bit_cast<std::uint32_t>(x), 0u);  // +0 exactly
  }
  std::vector<float> u(17, 2.0f);
  ASSERT_EQ(ApplyScale(kNaN, u.data(), 17), StatusOk);
  for (float x : u) EXPECT_TRUE(std::isnan(x));
  std::vector<float> s(19, 3.0f);
  ASSERT_EQ(ApplyScale(0.5f, s.data(), 19), StatusOk);
  for (float x : s) EXPECT_EQ(x, 1.5f);
}

TEST(MultiplyPackedSpectrum, Checks) {
  float a[2] = {1, 2};
  float b[2] = {3, 4};
  EXPECT_EQ(MultiplyPackedSpectrumImpl(nullptr, b, 0), StatusNullPointer);
  EXPECT_EQ(MultiplyPackedSpectrumImpl(a, nullptr, 2), StatusNullPointer);
  EXPECT_EQ(MultiplyPackedSpectrumImpl(a, b, 0), StatusBadSize);
  EXPECT_EQ(b[0], 3.0f);
}

// Against a complex multiply in double: DC and (even lengths) Nyquist real, pairs complex;
// odd lengths end with the imaginary part of the last pair.
TEST(MultiplyPackedSpectrum, MatchesBinByBinComplexProducts) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
  for (int len : {1, 2, 3, 4, 5, 6, 7, 8, 9, 64, 813}) {
    std::vector<float> a(static_cast<std::size_t>(len)), c(a.size());
    for (auto& x : a) x = dist(rng);
    for (auto& x : c) x = dist(rng);
    std::vector<float> got = c;
    ASSERT_EQ(MultiplyPackedSpectrumImpl(a.data(), got.data(), len), StatusOk);
    EXPECT_EQ(got[0], a[0] * c[0]);
    int pairs = (len - 1) / 2;
    if (len % 2 == 0) {
      EXPECT_EQ(got[len - 1], a[len - 1] * c[len - 1]);
      pairs = (len - 2) / 2;
    }
    for (int k = 1; k <= pairs; ++k) {
      const std::complex<double> x(a[2 * k - 1], a[2 * k]);
      const std::complex<double> y(c[2 * k - 1], c[2 * k]);
      const auto z = x * y;
      EXPECT_NEAR(got[2 * k - 1], z.real(), 1e-6) << len << " " << k;
      EXPECT_NEAR(got[2 * k], z.imag(), 1e-6) << len << " " << k;
      // One rounding per product, then one for the difference or sum, in every lane.
      const float ar = a[2 * k - 1], ai = a[2 * k], cr = c[2 * k - 1], ci = c[2 * k];
      EXPECT_EQ(got[2 * k - 1], (ar * cr) - (ai * ci)) << len << " " << k;
      EXPECT_EQ(got[2 * k], (ar * ci) + (ai * cr)) << len << " " << k;
    }
  }
}

// NaNs, infinities and signed zeros come out as the defined products, difference and sum give
// them, bit for bit (a NaN keeps the sign the subtraction gives it), in the vector steps and in
// the single pairs at the end alike. (Pairs whose two parts are both NaN are left out: which
// NaN a sum of two returns is not fixed by the arithmetic.)
TEST(MultiplyPackedSpectrum, SpecialValuesFollowTheDefinedDifferenceAndSum) {
  const float values[] = {kNaN, -kNaN, kInf, -kInf, 0.0f, -0.0f, 1.5f, -2.0f};
  std::vector<float> a = {1.0f}, c = {1.0f};
  for (float ar : values) {
    for (float ai : values) {
      if (std::isnan(ar) && std::isnan(ai)) continue;
      a.insert(a.end(), {ar, ai});
      c.insert(c.end(), {-0.75f, 3.0f});
    }
  }
  const int all = static_cast<int>(a.size());  // odd: pairs only, no Nyquist value
  for (int len : {all, all - 6}) {
    std::vector<float> got = c;
    ASSERT_EQ(MultiplyPackedSpectrumImpl(a.data(), got.data(), len), StatusOk);
    for (int k = 1; k <= (len - 1) / 2; ++k) {
      const float ar = a[2 * k - 1], ai = a[2 * k], cr = c[2 * k - 1], ci = c[2 * k];
      const float re = (ar * cr) - (ai * ci);
      const float im = (ar * ci) + (ai * cr);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got[2 * k - 1]), std::bit_cast<std::uint32_t>(re))
          << len << " pair " << k;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got[2 * k]), std::bit_cast<std::uint32_t>(im))
          << len << " pair " << k;
    }
  }
}

TEST(MultiplyPackedSpectrum, UnitImpulseSpectrumLeavesASpectrumUnchanged) {
  std::vector<float> one(16, 0.0f);
  one[0] = 1.0f;
  for (int k = 1; k < 8; ++k) one[2 * k - 1] = 1.0f;
  one[15] = 1.0f;
  std::vector<float> s(16);
  for (int i = 0; i < 16; ++i) s[i] = static_cast<float>(i) * 0.37f - 1.0f;
  std::vector<float> got = s;
  ASSERT_EQ(MultiplyPackedSpectrumImpl(one.data(), got.data(), 16), StatusOk);
  EXPECT_EQ(got, s);
}

}  // namespace
}  // namespace qx
