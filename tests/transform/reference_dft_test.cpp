// The test reference itself: the radix-2 FFT and the packed real forms agree with a naive DFT.
#include <gtest/gtest.h>

#include <random>

#include "support/reference_dft.h"

namespace qx::test {
namespace {

// Orders 0 to 9 give lengths 1 to 512, so the one-point transform is covered too. The fixed seed
// makes each run use the same input.
TEST(ReferenceDft, RadixTwoMatchesNaiveDftInBothDirections) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int order = 0; order <= 9; ++order) {
    std::vector<Complex> x(std::size_t{1} << order);
    for (auto& v : x) v = Complex(dist(rng), dist(rng));
    for (int sign : {-1, +1}) {
      // Fft overwrites its argument, so each direction starts from a fresh copy and x stays intact
      // for NaiveDft.
      auto fast = x;
      Fft(fast, sign);
      const auto slow = NaiveDft(x, sign);
      for (std::size_t m = 0; m < x.size(); ++m) {
        EXPECT_NEAR(std::abs(fast[m] - slow[m]), 0.0, 1e-12) << "order " << order << " m " << m;
      }
    }
  }
}

// Neither direction scales by 1/n, so the round trip multiplies by the length: at order 10 each
// sample returns 1024 times as large.
TEST(ReferenceDft, PackedRealRoundTripGivesNTimesTheInput) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int order = 0; order <= 10; ++order) {
    std::vector<double> x(std::size_t{1} << order);
    for (auto& v : x) v = dist(rng);
    const auto back = RealInversePacked(RealForwardPacked(x));
    for (std::size_t j = 0; j < x.size(); ++j) {
      EXPECT_NEAR(back[j], x[j] * static_cast<double>(x.size()), 1e-9) << "order " << order;
    }
  }
}

}  // namespace
}  // namespace qx::test
