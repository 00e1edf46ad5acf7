// Automatic level control: boost and cut over time, the detector mix, the peak bounds, and
// recovery from a non-finite input.
#include "dsp/level_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qx {
namespace {

float Sine(int i, float amplitude) {
  return amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0));
}

TEST(LevelControl, FirstStepClampsTheConstructedGainToMaximum) {
  LevelControl lc;
  EXPECT_EQ(lc.Step(0, 0, 0, 0), 3.1622777f);
}

TEST(LevelControl, SilenceRaisesTheGainByReleaseEachFrameUpToMaximum) {
  LevelControl lc;
  lc.gain = 1.0f;
  lc.peak = 0.5f;
  float last = lc.gain;
  int frames = 0;
  while (lc.gain < lc.maxGain && frames < 200000) {
    const float expected = std::min(last * lc.releaseMul, lc.maxGain);
    ASSERT_EQ(lc.Step(0, 0, 0, 1), expected) << frames;
    EXPECT_EQ(lc.peak, 0.5f);
    last = lc.gain;
    ++frames;
  }
  EXPECT_EQ(lc.gain, 3.1622777f);
  // ln(3.1622777) / ln(releaseMul) frames at 2000 ms release, 48000 Hz.
  EXPECT_NEAR(frames, std::log(3.1622777) * 96000.0, 1000.0);
}

TEST(LevelControl, LoudInputCutsTheGainTowardsTheTarget) {
  LevelControl cut;
  cut.Configure(20, 2000, 1.0f, 0.31622776f, 16000, 1, 15, 250, 48000);
  cut.gain = 1.0f;
  for (int i = 0; i < 48000; ++i) cut.Step(Sine(i, 0.9f), Sine(i, 0.9f), 0, 0);
  // Peak about 0.9 * 32767 = 29490: the gain settles near 16000 / 29490.
  EXPECT_NEAR(cut.gain, 16000.0f / 29490.0f, 0.03f);
  EXPECT_EQ(cut.gainOut, cut.gain);
}

TEST(LevelControl, CentreWeightingAndUseCentreOff) {
  LevelControl a, b;
  for (int i = 0; i < 500; ++i) {
    const float x = Sine(i, 0.5f);
    // Without centre the c input is ignored.
    ASSERT_EQ(a.Step(x, -x, 0.7f, 0), b.Step(x, -x, -0.2f, 0)) << i;
  }
  // With centre, c weighs 0.4: the same detector signal as l = r = 0.4 c without centre.
  LevelControl withCentre, without;
  for (int i = 0; i < 500; ++i) {
    const float x = Sine(i, 0.5f);
    EXPECT_EQ(withCentre.Step(0, 0, x, 1), without.Step(x * 0.4f, x * 0.4f, 0, 0)) << i;
  }
  EXPECT_EQ(withCentre.peak, without.peak);
}

TEST(LevelControl, OnlyABoostingControlCapsThePeakAtFullScale) {
  LevelControl boost, cut;
  cut.Configure(20, 2000, 1.0f, 0.31622776f, 32000, 1, 15, 250, 48000);
  for (LevelControl* lc : {&boost, &cut}) {
    lc->Step(0, 0, 0, 0);
    lc->Step(4.0f, 4.0f, 0, 0);  // a step of 131068 in 16-bit units
  }
  EXPECT_EQ(boost.peak, 32767.0f);
  EXPECT_GT(cut.peak, 32767.0f);
}

TEST(LevelControl, GainTimesPeakEqualToTargetTakesTheAttackBranch) {
  LevelControl lc;
  lc.gain = 1.0f;
  lc.peak = 16384.0f;
  lc.peakDecay = 1.0f;
  lc.target = 16384.0f;
  lc.Step(0, 0, 0, 0);
  EXPECT_EQ(lc.gain, lc.attackMul);
}

TEST(LevelControl, NonFiniteInputRestartsTheDetectorAndKeepsThePeak) {
  for (float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    LevelControl lc;
    for (int i = 0; i < 1000; ++i) lc.Step(Sine(i, 0.9f), Sine(i, 0.9f), 0, 0);
    const float peak = lc.peak;
    lc.Step(bad, 0.1f, 0, 0);
    EXPECT_EQ(lc.peak, peak);
    EXPECT_EQ(lc.detector.x1, 0.0f);
    EXPECT_EQ(lc.detector.y1, 0.0f);
    // Loud audio afterwards is still detected: the boost comes down instead of sticking at max.
    for (int i = 0; i < 48000; ++i) lc.Step(Sine(i, 0.9f), Sine(i, 0.9f), 0, 0);
    EXPECT_TRUE(std::isfinite(lc.peak));
    EXPECT_LT(lc.gain, 1.2f);
  }
}

}  // namespace
}  // namespace qx
