// Six-tap echo: tap places by rate and pre-delay against a plain delay-line model, the bounds
// of the pre-delay and of the ring, configure rules for the echo tail, block-split invariance
// and silence.
#include "dsp/tap_echo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/filter_design.h"
#include "dsp/fp_mode_guard.h"
#include "support/block_checks.h"

namespace qx {
namespace {

constexpr float kGains[6] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.01552f};

// The echo written as a linear history: out[i] = (1 - wet) x[i] + wet (x[i] + sum_j g_j y[i - D_j])
// with y the band-limited input and D_j the delay of tap j in samples.
std::vector<float> Model(const std::vector<float>& x, const int (&delays)[6], float wet, float hpf,
                         float hpfQ, float lpf, float lpfQ, float rate) {
  SymmetricBiquad lp{}, hp{};
  EXPECT_TRUE(DesignLowPass(&lp, lpf, lpfQ, rate));
  EXPECT_TRUE(DesignHighPass(&hp, hpf, hpfQ, rate));
  std::vector<float> y(x.size()), out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    y[i] = hp.Step(lp.Step(x[i]));
    float s = x[i];
    for (int j = 0; j < 6; ++j) {
      const long k = static_cast<long>(i) - delays[j];
      s = s + (k >= 0 ? y[static_cast<std::size_t>(k)] : 0.0f) * kGains[j];
    }
    out[i] = (1.0f - wet) * x[i] + wet * s;
  }
  return out;
}

struct PlacementCase {
  std::string name;
  bool configure;  // false: left as constructed
  float rate;
  float preDelayMs;
  int length;
  int preDelaySamples;
  int delays[6];
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class TapPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(TapPlacement, EchoesComeBackAtTheTapDelaysWithHalvingGains) {
  const PlacementCase& c = GetParam();
  TapEcho echo;
  float wet = echo.wet;
  if (c.configure) {
    wet = 0.6f;
    echo.Configure(c.preDelayMs, wet, 150.0f, 0.8f, 3000.0f, 1.1f, c.rate);
  }
  EXPECT_EQ(echo.length, c.length);
  EXPECT_EQ(echo.preDelaySamples, c.preDelaySamples);
  // Longer than the ring, so the taps wrap several times.
  std::vector<float> x = test::TestSignal(3 * c.length + 517, 11);
  const std::vector<float> expected =
      c.configure ? Model(x, c.delays, wet, 150.0f, 0.8f, 3000.0f, 1.1f, c.rate)
                  : Model(x, c.delays, wet, 100.0f, 1.0f, 2000.0f, 1.0f, 48000.0f);
  echo.Process(x.data(), static_cast<int>(x.size()));
  EXPECT_EQ(test::FirstBitDifference(x, expected), -1);
}

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    ByRateAndPreDelay, TapPlacement,
    ::testing::Values(
        // 5.08 ms at 48000 Hz is 243 samples: taps 358 ... 733 back.
        PlacementCase{
            "Default48k", true, 48000.0f, 5.08f, 4500, 243, {358, 430, 519, 598, 664, 733}},
        // 44100 Hz: ring 4134, offsets 106 ... 451, minus one.
        PlacementCase{
            "NoPreDelay44k1", true, 44100.0f, 0.0f, 4134, 0, {105, 171, 253, 326, 386, 450}},
        PlacementCase{
            "Constructed", false, 48000.0f, 0.0f, 4500, 0, {115, 187, 276, 355, 421, 490}},
        // Pre-delays the ring cannot hold are held at its bounds: 0 and 4500 - 491.
        PlacementCase{"LongPreDelayHeldAtRingEnd",
                      true,
                      48000.0f,
                      200.0f,
                      4500,
                      4009,
                      {4124, 4196, 4285, 4364, 4430, 4499}},
        PlacementCase{"NegativePreDelayHeldAtZero",
                      true,
                      48000.0f,
                      -20.0f,
                      4500,
                      0,
                      {115, 187, 276, 355, 421, 490}},
        PlacementCase{"NanPreDelayHeldAtZero",
                      true,
                      44100.0f,
                      kNan,
                      4134,
                      0,
                      {105, 171, 253, 326, 386, 450}}),
    [](const ::testing::TestParamInfo<PlacementCase>& p) { return p.param.name; });

TEST(TapEcho, RatesTooLowForARingStillGetOneSlot) {
  for (float rate : {5.0f, 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
    TapEcho echo;
    echo.Configure(5.0f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, rate);
    EXPECT_EQ(echo.length, 1) << rate;
    for (int j = 0; j < echo.tapCount; ++j) {
      EXPECT_TRUE(echo.readIndex[j] >= 0 && echo.readIndex[j] < echo.length) << rate;
    }
    std::vector<float> x = test::TestSignal(300, 2);
    echo.Process(x.data(), static_cast<int>(x.size()));
    for (float v : x) ASSERT_TRUE(std::isfinite(v)) << rate;
  }
}

TEST(TapEcho, TinyRingKeepsTapsThatReadTheSampleJustWritten) {
  // At 600 Hz the ring is 56 slots and the offsets 1 ... 6: with no pre-delay the first tap
  // reads the sample written in the same step; at the longest pre-delay the last tap reads
  // the oldest slot.
  const struct {
    float preDelayMs;
    int preDelaySamples;
    int delays[6];
  } cases[] = {{0.0f, 0, {0, 1, 2, 3, 4, 5}}, {1000.0f, 50, {50, 51, 52, 53, 54, 55}}};
  for (const auto& c : cases) {
    TapEcho echo;
    echo.Configure(c.preDelayMs, 0.8f, 20.0f, 0.8f, 200.0f, 1.1f, 600.0f);
    ASSERT_EQ(echo.length, 56);
    EXPECT_EQ(echo.preDelaySamples, c.preDelaySamples);
    std::vector<float> x = test::TestSignal(1001, 13, 0.5f, 600.0f);
    const std::vector<float> expected = Model(x, c.delays, 0.8f, 20.0f, 0.8f, 200.0f, 1.1f, 600.0f);
    echo.Process(x.data(), 700);
    echo.Process(x.data() + 700, 301);
    EXPECT_EQ(test::FirstBitDifference(x, expected), -1) << c.preDelayMs;
  }
}

TEST(TapEcho, WetZeroReturnsTheInput) {
  TapEcho echo;
  echo.Configure(5.08f, 0.0f, 100.0f, 1.0f, 2000.0f, 1.0f, 48000.0f);
  const std::vector<float> x = test::TestSignal(6000, 5);
  std::vector<float> y = x;
  echo.Process(y.data(), static_cast<int>(y.size()));
  EXPECT_EQ(test::FirstBitDifference(x, y), -1);
}

TEST(TapEcho, TailSurvivesConfiguresThatKeepLengthAndPreDelay) {
  TapEcho echo;
  echo.Configure(5.08f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, 48000.0f);
  std::vector<float> x = test::TestSignal(1000, 9);
  echo.Process(x.data(), static_cast<int>(x.size()));
  const std::vector<float> ring(echo.ring.get(), echo.ring.get() + echo.length);
  const int w = echo.writeIndex, r0 = echo.readIndex[0];

  // Same pre-delay and rate; other wet and filters.
  echo.Configure(5.08f, 0.9f, 200.0f, 0.7f, 5000.0f, 0.7f, 48000.0f);
  EXPECT_EQ(std::memcmp(ring.data(), echo.ring.get(), ring.size() * sizeof(float)), 0);
  EXPECT_EQ(echo.writeIndex, w);
  EXPECT_EQ(echo.readIndex[0], r0);
  // A pre-delay beyond the ring twice: the held value is the same, so the second keeps the tail.
  echo.Configure(500.0f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, 48000.0f);
  echo.Process(x.data(), static_cast<int>(x.size()));
  const std::vector<float> ring2(echo.ring.get(), echo.ring.get() + echo.length);
  echo.Configure(900.0f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, 48000.0f);
  EXPECT_EQ(std::memcmp(ring2.data(), echo.ring.get(), ring2.size() * sizeof(float)), 0);

  // A new rate re-places the taps on a silent ring.
  echo.Configure(5.08f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, 44100.0f);
  EXPECT_EQ(echo.length, 4134);
  EXPECT_EQ(echo.writeIndex, 4133);
  EXPECT_EQ(echo.readIndex[0], 4134 - 106 - 224);
  for (int i = 0; i < echo.length; ++i) ASSERT_EQ(echo.ring[static_cast<std::size_t>(i)], 0.0f);
}

TEST(TapEcho, BlockSplitDoesNotChangeTheOutput) {
  // The default pre-delay, and one near the ring's end, where the taps leave little room.
  for (float preDelayMs : {5.08f, 83.0f}) {
    test::ExpectSplitInvariant(
        [preDelayMs] {
          auto echo = std::make_shared<TapEcho>();
          echo->Configure(preDelayMs, 0.7f, 120.0f, 1.0f, 2500.0f, 1.0f, 48000.0f);
          return test::PairRun([echo](float* a, float*, int n) { echo->Process(a, n); });
        },
        12001);
  }
}

TEST(TapEcho, ClearAndReconfigureReproduceTheOutput) {
  TapEcho echo;
  echo.Configure(5.08f, 0.7f, 120.0f, 1.0f, 2500.0f, 1.0f, 48000.0f);
  const std::vector<float> x = test::TestSignal(7000, 4);
  std::vector<float> first = x, second = x;
  echo.Process(first.data(), 7000);
  echo.Clear();
  echo.Configure(20.0f, 0.7f, 120.0f, 1.0f, 2500.0f, 1.0f, 48000.0f);
  echo.Configure(5.08f, 0.7f, 120.0f, 1.0f, 2500.0f, 1.0f, 48000.0f);
  echo.Process(second.data(), 7000);
  EXPECT_EQ(test::FirstBitDifference(first, second), -1);
}

TEST(TapEcho, SilenceSettlesToZeroUnderTheGuard) {
  FpModeGuard guard;
  TapEcho echo;
  echo.Configure(5.08f, 0.7f, 100.0f, 1.0f, 2000.0f, 1.0f, 48000.0f);
  test::ExpectSilenceSettles([&](float* a, float*, int n) { echo.Process(a, n); }, 9000, 48000,
                             2048);
}

}  // namespace
}  // namespace qx
