// Fast convolution as the FIR convolver runs it (the zero-padded taps forward with hint 2, each
// half-length block forward, the packed-spectrum multiply, the inverse scaled by 1/n, overlap-add
// of the tail) through the dispatch slots 5 and 6: the same output within rounding as slot 0,
// and the direct time-domain convolution, at the convolver's transform orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "support/variant_cpu.h"
#include "transform/dispatch.h"
#include "transform/real_spec.h"

namespace qx {
namespace {

// The convolution of x with taps through one slot, by overlap-add in blocks of 2^(order-1).
std::vector<float> Convolve(int slot, int order, const std::vector<float>& taps,
                            const std::vector<float>& x) {
  const auto& t = kDispatchTables;
  const std::size_t n = std::size_t{1} << order;
  const std::size_t half = n / 2;
  RealSpec* filterSpec = nullptr;
  RealSpec* blockSpec = nullptr;
  EXPECT_EQ(t.createRealSpec[slot](&filterSpec, order, ScaleInverseByN, 2), StatusOk);
  EXPECT_EQ(t.createRealSpec[slot](&blockSpec, order, ScaleInverseByN, 1), StatusOk);
  float* filter = t.allocFloats[slot](static_cast<int>(n));
  float* work = t.allocFloats[slot](static_cast<int>(n));
  std::memset(filter, 0, 4 * n);
  std::memcpy(filter, taps.data(), 4 * taps.size());
  EXPECT_EQ(t.forwardRealInPlace[slot](filter, filterSpec, nullptr), StatusOk);
  std::vector<float> out(x.size() + half, 0.0f);
  for (std::size_t at = 0; at < x.size(); at += half) {
    std::memset(work, 0, 4 * n);
    std::memcpy(work, x.data() + at, 4 * half);
    t.forwardRealInPlace[slot](work, blockSpec, nullptr);
    t.multiplyPackedSpectrum[slot](filter, work, static_cast<int>(n));
    t.inverseRealInPlace[slot](work, blockSpec, nullptr);
    for (std::size_t i = 0; i < n && at + i < out.size(); ++i) out[at + i] += work[i];
  }
  t.freeAligned[slot](filter);
  t.freeAligned[slot](work);
  t.releaseRealSpec[slot](filterSpec);
  t.releaseRealSpec[slot](blockSpec);
  out.resize(x.size());
  return out;
}

double RelativeRms(const std::vector<float>& got, const std::vector<double>& want) {
  double num = 0.0, den = 0.0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const double d = static_cast<double>(got[i]) - want[i];
    num += d * d;
    den += want[i] * want[i];
  }
  return std::sqrt(num / den);
}

TEST(Convolution256, SlotsFiveAndSixConvolveAsSlotZero) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (const int order : {7, 8, 12, 16}) {
    const std::size_t half = std::size_t{1} << (order - 1);
    std::vector<float> taps(half - 1), x(3 * half);
    for (float& v : taps) v = dist(rng);
    for (float& v : x) v = dist(rng);
    const std::vector<float> base = Convolve(kSlotSse2, order, taps, x);
    std::vector<double> want(base.begin(), base.end());
    if (order <= 12) {
      for (std::size_t i = 0; i < x.size(); ++i) {
        double s = 0.0;
        for (std::size_t j = 0; j < taps.size() && j <= i; ++j) {
          s += static_cast<double>(taps[j]) * static_cast<double>(x[i - j]);
        }
        want[i] = s;
      }
    }
    EXPECT_LE(RelativeRms(base, want), 2e-6) << "slot 0, order " << order;
    for (const int slot : {kSlotAvx, kSlotAvxFma}) {
      if (!test::VariantRunsHere(slot)) continue;
      const std::vector<float> got = Convolve(slot, order, taps, x);
      EXPECT_LE(RelativeRms(got, want), 2e-6) << "slot " << slot << " order " << order;
      EXPECT_LE(RelativeRms(got, std::vector<double>(base.begin(), base.end())), 2e-6)
          << "slot " << slot << " against slot 0, order " << order;
    }
  }
}

}  // namespace
}  // namespace qx
