// Four-band dynamics: band switches, the left channel alone driving the riders, the channel
// count, where input gain and weights apply, and silence.
#include "dsp/four_band_dynamics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp/filter_design.h"
#include "dsp/fp_mode_guard.h"
#include "support/block_checks.h"

namespace qx {
namespace {

// Frames in order, as the engine runs the block.
void RunFrames(FourBandDynamics& d, std::vector<float>& l, std::vector<float>& r) {
  for (std::size_t i = 0; i < l.size(); ++i) d.Step(&l[i], &r[i]);
}

// Compressing settings: a threshold well below the test signal's peaks.
FourBandSettings Compressing() {
  FourBandSettings s = DefaultFourBandSettings();
  for (BandDynamicsSettings* b : {&s.wide, &s.high, &s.mid, &s.low}) b->threshold = 4000.0f;
  return s;
}

TEST(FourBandDynamics, RidersTakeMaximumAndMinimumFromTheirWords) {
  FourBandSettings s = DefaultFourBandSettings();
  s.low.minGain = 0.25f;
  s.low.maxGain = 4.0f;
  FourBandDynamics d;
  d.Configure(&s);
  EXPECT_EQ(d.lowRider.minGain, 0.25f);
  EXPECT_EQ(d.lowRider.maxGain, 4.0f);
  EXPECT_EQ(d.wideRider.maxGain, 1.2302687f);
  EXPECT_EQ(d.wideRider.minGain, 0.1f);
  EXPECT_FLOAT_EQ(d.highRider.threshold, 32700.0f / 32767.0f);
}

TEST(FourBandDynamics, NoBandsGiveSilence) {
  FourBandSettings s = Compressing();
  s.bandBits = 0;
  FourBandDynamics d;
  d.Configure(&s);
  std::vector<float> l = test::TestSignal(500, 1), r = test::TestSignal(500, 2);
  RunFrames(d, l, r);
  for (std::size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f) << i;
}

TEST(FourBandDynamics, OneChannelLeavesTheRightChannelAlone) {
  FourBandSettings s = Compressing();
  s.channels = 1;
  FourBandDynamics d;
  d.Configure(&s);
  std::vector<float> l = test::TestSignal(2000, 1), r = test::TestSignal(2000, 2);
  const std::vector<float> r0 = r, l0 = l;
  RunFrames(d, l, r);
  EXPECT_EQ(test::FirstBitDifference(r, r0), -1);
  EXPECT_NE(test::FirstBitDifference(l, l0), -1);
  for (const float* st : {&d.highPassR.x1, &d.bandPassR.x1, &d.lowPassR.x1}) {
    EXPECT_TRUE(st[0] == 0.0f && st[1] == 0.0f && st[2] == 0.0f && st[3] == 0.0f);
  }
}

TEST(FourBandDynamics, OnlyTheLeftChannelDrivesTheRiders) {
  FourBandDynamics d;
  const FourBandSettings s = Compressing();
  d.Configure(&s);
  // Whatever the right channel carries, the riders move exactly as with a silent one.
  FourBandDynamics quiet;
  quiet.Configure(&s);
  const std::vector<float> l = test::TestSignal(4000, 2, 0.2f),
                           loud = test::TestSignal(4000, 3, 0.9f);
  for (std::size_t i = 0; i < l.size(); ++i) {
    float l1 = l[i], r1 = loud[i], l2 = l[i], r2 = 0.0f;
    d.Step(&l1, &r1);
    quiet.Step(&l2, &r2);
    ASSERT_EQ(l1, l2) << i;
    ASSERT_TRUE(d.wideRider.gain == quiet.wideRider.gain &&
                d.highRider.gain == quiet.highRider.gain &&
                d.midRider.gain == quiet.midRider.gain && d.lowRider.gain == quiet.lowRider.gain)
        << i;
  }
  // Equal channels come out equal to the bit while every band compresses: the right channel
  // takes the gains the left one has just produced.
  FourBandDynamics e;
  e.Configure(&s);
  std::vector<float> same = test::TestSignal(4000, 4, 0.9f), r2 = same;
  RunFrames(e, same, r2);
  EXPECT_EQ(test::FirstBitDifference(same, r2), -1);
  EXPECT_LT(e.wideRider.gain, 1.0f);
  EXPECT_LT(e.lowRider.gain, 1.0f);
}

TEST(FourBandDynamics, InputGainActsOnlyWithTheCompressorAndWeightsAfterIt) {
  FourBandSettings s = DefaultFourBandSettings();
  s.bandBits = kFourBandLow;
  s.compressorBits = 0;
  s.low.inputGain = 2.0f;
  s.low.weight = 0.5f;
  s.outputGain = 3.0f;
  FourBandDynamics d;
  d.Configure(&s);
  SymmetricBiquad lp{};
  ASSERT_TRUE(DesignLowPass(&lp, s.lowFreq, s.lowQ, s.sampleRate));
  std::vector<float> l = test::TestSignal(1000, 5), r = l;
  std::vector<float> expected(l.size());
  for (std::size_t i = 0; i < l.size(); ++i) expected[i] = (0.0f + lp.Step(l[i]) * 0.5f) * 3.0f;
  RunFrames(d, l, r);
  EXPECT_EQ(test::FirstBitDifference(l, expected), -1);
  EXPECT_EQ(test::FirstBitDifference(r, expected), -1);
}

TEST(FourBandDynamics, SilenceSettlesToZeroUnderTheGuard) {
  FpModeGuard guard;
  FourBandDynamics d;
  test::ExpectSilenceSettles(
      [&](float* a, float* b, int n) {
        for (int i = 0; i < n; ++i) d.Step(a + i, b + i);
      },
      4000, 96000, 2048);
}

}  // namespace
}  // namespace qx
