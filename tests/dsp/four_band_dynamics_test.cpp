// Four-band dynamics: band switches, the left channel alone driving the riders, the channel
// count, where input gain and weights apply, and silence.
#include "dsp/four_band_dynamics.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// One frame as the dynamics are defined, on copies of a configured block's records: the bands
// summed from zero in the order wide, low, mid, high, input gains only with a compressor, the
// weights after it, and the right channel scaled by the gain its rider has just taken from L.
struct FrameReference {
  FourBandSettings s;
  GainRider wide, high, mid, low;
  SymmetricBiquad hpL, hpR, lpL, lpR;
  BandPassBiquad bpL, bpR;

  explicit FrameReference(const FourBandDynamics& d)
      : s(d.settings),
        wide(d.wideRider),
        high(d.highRider),
        mid(d.midRider),
        low(d.lowRider),
        hpL(d.highPassL),
        hpR(d.highPassR),
        lpL(d.lowPassL),
        lpR(d.lowPassR),
        bpL(d.bandPassL),
        bpR(d.bandPassR) {}

  template <typename Filter>
  void Band(int bit, const BandDynamicsSettings& d, Filter& fl, Filter& fr, GainRider& rider,
            float x, float y, float& a, float& b) const {
    if (!(s.bandBits & bit)) return;
    const bool comp = (s.compressorBits & bit) != 0;
    const float yl = fl.Step(comp ? d.inputGain * x : x);
    const float e = comp ? rider.Step(yl) : yl;
    a = a + e * d.weight;
    if (s.channels != 2) return;
    const float yr = fr.Step(comp ? d.inputGain * y : y);
    b = b + (comp ? yr * rider.gain : yr) * d.weight;
  }

  void Step(float& x, float& y) {
    const bool stereo = s.channels == 2;
    float a = 0.0f, b = 0.0f;
    if (s.bandBits & kFourBandWide) {
      const BandDynamicsSettings& d = s.wide;
      const bool comp = (s.compressorBits & kFourBandWide) != 0;
      a = d.weight * (comp ? wide.Step(d.inputGain * x) : x);
      if (stereo) b = comp ? d.weight * ((d.inputGain * y) * wide.gain) : d.weight * y;
    }
    Band(kFourBandLow, s.low, lpL, lpR, low, x, y, a, b);
    Band(kFourBandMid, s.mid, bpL, bpR, mid, x, y, a, b);
    Band(kFourBandHigh, s.high, hpL, hpR, high, x, y, a, b);
    x = a * s.outputGain;
    if (stereo) y = b * s.outputGain;
  }
};

TEST(FourBandDynamics, EveryBandAndCompressorMixMatchesTheFrameDefinition) {
  // Input gains, weights and thresholds differ per band, so that a gain applied in the wrong
  // place, a band summed out of order or a rider stepped by R shows in the bits.
  FourBandSettings s = DefaultFourBandSettings();
  s.wide.inputGain = 1.3f, s.wide.weight = 0.55f, s.wide.threshold = 9000.0f;
  s.high.inputGain = 0.7f, s.high.weight = 0.9f, s.high.threshold = 1500.0f;
  s.mid.inputGain = 1.9f, s.mid.weight = 0.35f, s.mid.threshold = 3000.0f;
  s.low.inputGain = 1.1f, s.low.weight = 0.8f, s.low.threshold = 5000.0f;
  s.outputGain = 1.7f;
  const std::vector<float> l0 = test::TestSignal(700, 31, 0.9f), r0 = test::TestSignal(700, 32);
  for (std::int32_t channels : {2, 1}) {
    for (std::int32_t bands = 0; bands < 16; ++bands) {
      for (std::int32_t comps : {0, 15, 5, 10}) {
        s.channels = channels;
        s.bandBits = bands;
        s.compressorBits = comps;
        FourBandDynamics d;
        d.Configure(&s);
        FrameReference ref(d);
        std::vector<float> l = l0, r = r0, el = l0, er = r0;
        RunFrames(d, l, r);
        for (std::size_t i = 0; i < el.size(); ++i) ref.Step(el[i], er[i]);
        ASSERT_EQ(test::FirstBitDifference(l, el), -1)
            << "channels " << channels << " bands " << bands << " compressors " << comps;
        ASSERT_EQ(test::FirstBitDifference(r, er), -1)
            << "channels " << channels << " bands " << bands << " compressors " << comps;
      }
    }
  }
}

TEST(FourBandDynamics, ClearedFiltersRepeatTheOutputOfFreshOnes) {
  // The engine's reset clears the band filters and keeps the riders: with the riders where
  // they were, the block then behaves as a fresh one.
  const FourBandSettings s = Compressing();
  FourBandDynamics used;
  used.Configure(&s);
  std::vector<float> l = test::TestSignal(3000, 6, 0.9f), r = test::TestSignal(3000, 7);
  RunFrames(used, l, r);
  used.ClearFilters();
  FourBandDynamics fresh;
  fresh.Configure(&s);
  fresh.wideRider = used.wideRider;
  fresh.highRider = used.highRider;
  fresh.midRider = used.midRider;
  fresh.lowRider = used.lowRider;
  std::vector<float> l1 = test::TestSignal(2000, 8, 0.9f), r1 = test::TestSignal(2000, 9);
  std::vector<float> l2 = l1, r2 = r1;
  RunFrames(used, l1, r1);
  RunFrames(fresh, l2, r2);
  EXPECT_EQ(test::FirstBitDifference(l1, l2), -1);
  EXPECT_EQ(test::FirstBitDifference(r1, r2), -1);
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
