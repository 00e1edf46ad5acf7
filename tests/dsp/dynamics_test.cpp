// Gain riders and look-ahead limiters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/gain_rider.h"
#include "dsp/lookahead_limiter.h"

namespace qx {
namespace {

// Drives a gain rider and a look-ahead limiter sample by sample and reads their public fields
// between calls. In both, a decaying peak envelope steers a gain that moves by multiplication and
// stays between a minimum and a maximum; the limiter also sends the signal through a ring.
// Configure derives coefficients and ring length but leaves gain and envelope running, so what a
// test sees depends on the steps before it. Bit-exact comparisons hold stepping and block
// processing to the same arithmetic.
const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

TEST(GainRider, ConfigureTurnsTimesAndLevelIntoMultipliers) {
  GainRider r;
  EXPECT_NEAR(r.attackCoef, std::exp(-1.0 / (48000 * 0.020)), 1e-7);
  // The release multiplier is the reciprocal of a decay factor, so it is above 1 and multiplying
  // by it raises the gain.
  EXPECT_NEAR(r.releaseCoef, 1.0 / std::exp(-1.0 / (48000 * 0.055)), 1e-7);
  EXPECT_GT(r.releaseCoef, 1.0f);
  EXPECT_NEAR(r.envDecayCoef, std::exp(-1.0 / (48000 * 0.208)), 1e-7);
  EXPECT_EQ(r.threshold, 0.9765923f);
  r.gain = 0.5f;
  r.envelope = 0.25f;
  r.Configure(5, 100, 4, 0.25f, 16384, 44100);
  EXPECT_EQ(r.sampleRate, 44100.0f);
  EXPECT_NEAR(r.attackCoef, std::exp(-1.0 / (44100 * 0.005)), 1e-7);
  EXPECT_NEAR(r.threshold, 16384.0 / 32767.0, 1e-7);
  EXPECT_EQ(r.gain, 0.5f);  // gain and envelope carry over
  EXPECT_EQ(r.envelope, 0.25f);
}

TEST(GainRider, AttacksOverThresholdAndReleasesBackToMaximum) {
  GainRider r;
  r.envelope = 0.0f;
  // The output equals attackCoef because Step lowers the gain first and then scales the sample
  // with the lowered value.
  EXPECT_EQ(r.Step(1.0f), r.attackCoef);  // gain 1 * envelope 1 > 0.9765923
  EXPECT_EQ(r.envelope, 1.0f);
  EXPECT_EQ(r.gain, r.attackCoef);
  // Silence: the attack goes on until gain * envelope falls to the threshold, then the gain
  // is released and clamped back to maxGain.
  float lowest = r.gain;
  for (int i = 0; i < 48000; ++i) {
    r.Step(0.0f);
    lowest = std::min(lowest, r.gain);
  }
  EXPECT_LT(lowest, r.attackCoef);
  EXPECT_EQ(r.gain, 1.0f);
  // A long loud passage pulls the gain down to minGain and holds it there.
  for (int i = 0; i < 48000; ++i) r.Step(100.0f);
  // Even at the floor, 100 * 0.1 = 10 is far over the threshold, so the gain cannot release.
  // Falling from 1 to 0.1 takes about 960 * ln 10, or 2210 samples.
  EXPECT_EQ(r.gain, 0.1f);
}

TEST(GainRider, StepFlushesTheEnvelopeBelowTwoToTheMinus63AndProcessOnlyDecays) {
  GainRider stepped, block;
  for (GainRider* r : {&stepped, &block}) {
    r->envDecayMs = 1.0f;  // fast decay, so the floor is reached within a few thousand samples
    r->Configure(20, 55, 1, 0.1f, 32000, 48000);
    r->envelope = 1.0f;
  }
  std::vector<float> silence(4000, 0.0f);
  for (float& x : silence) stepped.Step(x);
  block.Process(silence.data(), 4000);
  // At 1 ms and 48000 Hz the envelope falls by a factor e every 48 samples, so it passes 2^-63
  // after about 2100. Without the flush it ends near 2^-120, still a normal float and not zero.
  EXPECT_EQ(stepped.envelope, 0.0f);
  EXPECT_GT(block.envelope, 0.0f);
  EXPECT_LT(block.envelope, 0x1p-63f);
}

TEST(GainRider, ProcessEqualsStepsWhileTheEnvelopeStaysAboveTheFloor) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> dist(-1.5f, 1.5f);
  std::vector<float> in(813);
  for (float& x : in) x = dist(rng);
  GainRider a, b, c;
  std::vector<float> va(in), vb(in), vc(in);
  for (float& x : va) x = a.Step(x);
  b.Process(vb.data(), 813);
  int at = 0;
  // The positive lengths add up to 813. Zero and negative lengths must change neither samples nor
  // state, so the offset stays put for them.
  for (int len : {3, 1, 4, 0, -2, 5, 800}) {
    c.Process(vc.data() + at, len);
    at += len > 0 ? len : 0;
  }
  EXPECT_EQ(std::memcmp(va.data(), vb.data(), 813 * 4), 0);
  EXPECT_EQ(std::memcmp(va.data(), vc.data(), 813 * 4), 0);
  // Comparing the whole objects also catches a gain or envelope that Process failed to write back
  // after its last sample.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
}

// A non-finite sample is no peak: the envelope decays, the gain moves as for a quiet sample,
// and the sample itself comes out times the gain.
TEST(GainRider, NonFiniteSampleCountsAsNoPeak) {
  for (float bad : {kNan, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    GainRider stepped, block;
    stepped.envelope = block.envelope = 0.5f;
    const float out = stepped.Step(bad);
    float v[5] = {bad, 0.1f, 0.1f, 0.1f, 0.1f};
    block.Process(v, 5);
    EXPECT_EQ(stepped.envelope, 0.5f * stepped.envDecayCoef);
    EXPECT_EQ(stepped.gain, 1.0f);
    EXPECT_EQ(std::isnan(out), std::isnan(bad));
    EXPECT_TRUE(std::isfinite(block.envelope));
    EXPECT_EQ(block.gain, 1.0f);
    // Only a gain of exactly 1 returns 0.1f unchanged, so the bad sample left no trace on the
    // later ones.
    EXPECT_EQ(v[4], 0.1f);
  }
}

TEST(LookaheadLimiter, RingLengthFollowsTheRateAndIsNeverEmpty) {
  struct Case {
    int rate, length;
  };
  // The expected length is rate / 50 - 1, raised to at least 1: 48000 gives 960 - 1 = 959, while
  // 99 gives 1 - 1 = 0 and so 1.
  const Case cases[] = {{8000, 159}, {44100, 881}, {48000, 959}, {96000, 1919}, {192000, 3839},
                        {99, 1},     {50, 1},      {0, 1},       {-48000, 1}};
  for (const Case& c : cases) {
    LookaheadLimiter lim;
    lim.Configure(20.5f, 100.7f, 1, 23713, c.rate);
    EXPECT_EQ(lim.delayLength, c.length) << c.rate;
    EXPECT_EQ(lim.capacity, c.length);
    EXPECT_EQ(lim.writeIndex, c.length - 1);
    EXPECT_EQ(lim.readIndex, 0);
    for (int i = 0; i < 2 * c.length + 3; ++i) lim.Step(0.25f);  // stays inside its ring
  }
}

TEST(LookaheadLimiter, ImpulseComesOutDelayedByTheRingLessOne) {
  for (int rate : {48000, 44100}) {
    LookaheadLimiter lim;
    lim.Configure(20.5f, 100.7f, 1, 23713, rate);
    // The first sample goes into the last slot while reading starts at slot 0, so it is read
    // length - 1 steps later: 959 - 1 = 958 and 881 - 1 = 880.
    const int expectAt = rate == 48000 ? 958 : 880;
    int at = -1;
    for (int i = 0; i < 2000; ++i) {
      const float y = lim.Step(i == 0 ? 0.5f : 0.0f);
      if (y != 0.0f) {
        EXPECT_EQ(at, -1) << "second non-zero output at " << i;
        at = i;
        EXPECT_EQ(y, 0.5f * lim.gain);
      }
    }
    EXPECT_EQ(at, expectAt) << rate;
  }
}

TEST(LookaheadLimiter, GainFloorIsOneTenthWhateverMaxGain) {
  // With a maximum of 0.05 the two limits contradict each other, and the floor of 0.1 has to win.
  for (float maxGain : {1.0f, 0.05f}) {
    LookaheadLimiter lim;
    lim.Configure(0.5f, 100.7f, maxGain, 23713, 48000);
    for (int i = 0; i < 4800; ++i) lim.Step(10.0f);
    EXPECT_EQ(lim.gain, 0.1f) << maxGain;
  }
}

TEST(LookaheadLimiter, SameLengthKeepsTheRingAndANewLengthClearsIt) {
  LookaheadLimiter lim;
  for (int i = 0; i < 100; ++i) lim.Step(0.125f);
  lim.Step(1.0f);
  lim.Step(0.125f);
  const int w = lim.writeIndex, r = lim.readIndex;
  lim.Configure(5, 50, 1, 30000, 48000);
  EXPECT_EQ(lim.writeIndex, w);
  EXPECT_EQ(lim.readIndex, r);
  // Writing started at slot 958 and wrapped once, so after 102 steps the next slot is 101 and the
  // newest sample sits in slot 100. Finding it there shows the contents survived, not just the
  // indices.
  EXPECT_EQ(lim.buffer[w - 1], 0.125f);
  lim.Configure(5, 50, 1, 30000, 44100);
  EXPECT_EQ(lim.writeIndex, 880);
  EXPECT_EQ(lim.readIndex, 0);
  for (int i = 0; i < lim.capacity; ++i) ASSERT_EQ(lim.buffer[i], 0.0f);
  EXPECT_NE(lim.gain, 1.0f);  // gain survives a configure ...
  lim.Reset();                // ... and only a reset restores it
  EXPECT_EQ(lim.gain, 1.0f);
  EXPECT_EQ(lim.envelope, 0.50001526f);
  EXPECT_EQ(lim.writeIndex, 880);
}

// An infinite envelope would stay infinite under any decay factor and keep the gain at its floor
// for good.
TEST(LookaheadLimiter, NonFiniteSampleDoesNotHoldTheGainDown) {
  LookaheadLimiter lim;
  lim.Step(kInf);
  EXPECT_TRUE(std::isfinite(lim.envelope));
  for (int i = 0; i < 2000; ++i) lim.Step(0.01f);
  EXPECT_EQ(lim.gain, 1.0f);
}

}  // namespace
}  // namespace qx
