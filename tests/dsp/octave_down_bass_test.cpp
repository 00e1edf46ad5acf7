// Octave-down sub-bass: ring length by rate (never 0), the octave shift of a sine, the DC
// blocker's pole bounds, the configure rules for the ring, the whole chain against its
// sample-by-sample definition, block splits and silence.
#include "dsp/octave_down_bass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/filter_design.h"
#include "dsp/fp_mode_guard.h"
#include "support/block_checks.h"

namespace qx {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

TEST(OctaveDownBass, RingLengthFollowsTheRateAndIsNeverEmpty) {
  // The usable rates give a ring of about 61.2 ms cut down to whole samples: 2938 / 48000 = 0.0612
  // s.
  const struct {
    float rate;
    int length;
  } cases[] = {{8000.0f, 489},
               {44100.0f, 2700},
               {48000.0f, 2938},
               {96000.0f, 5877},
               // Too low for a ring: one slot.
               {10.0f, 1},
               {0.0f, 1},
               {-44100.0f, 1},
               {kNan, 1}};
  for (const auto& c : cases) {
    OctaveDownBass sub;
    sub.Configure(70.0f, 1.0f, 90.0f, 2.0f, c.rate);
    EXPECT_EQ(sub.length, c.length) << c.rate;
    std::vector<float> x = test::TestSignal(3000, 3);
    // 3000 samples run past the end of each ring here except the one of 5877 slots, so the wrap is
    // exercised too, even with a single slot.
    sub.Process(x.data(), 3000);
    for (float v : x) ASSERT_FALSE(std::isinf(v)) << c.rate;
  }
}

// Amplitude of the component at freq over v[from, to).
double Magnitude(const std::vector<float>& v, std::size_t from, std::size_t to, double freq,
                 double rate) {
  // The signal is correlated with a cosine and a sine, so the result does not depend on the phase
  // of the component.
  double re = 0, im = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double w = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate;
    re += v[i] * std::cos(w);
    im += v[i] * std::sin(w);
  }
  // A sine of amplitude A sums to about A * N / 2 over N samples, hence the factor 2 / N. This
  // holds best when the window is close to a whole number of periods.
  return std::hypot(re, im) * 2.0 / static_cast<double>(to - from);
}

TEST(OctaveDownBass, SineComesOutAnOctaveLower) {
  OctaveDownBass sub;
  // The low-pass corner of 400 Hz and the blocker corner of 20 Hz lie well to either side of the
  // expected 100 Hz, and the gain is 1, so the tone should keep nearly its full 0.5.
  sub.Configure(400.0f, 0.707f, 20.0f, 1.0f, 48000.0f);
  constexpr int n = 12000;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 200.0 * i / 48000));
  std::vector<float> y = x;
  sub.Process(y.data(), n);
  std::vector<float> added(n);
  // Process adds the sub-bass to its input in place, so subtracting the input leaves only the
  // generated part.
  for (int i = 0; i < n; ++i) added[i] = y[i] - x[i];
  // Between two restarts of the read position (every 2 x 2938 samples), after the first pass.
  const double at100 = Magnitude(added, 5900, 11700, 100.0, 48000.0);
  const double at200 = Magnitude(added, 5900, 11700, 200.0, 48000.0);
  EXPECT_NEAR(at100, 0.5, 0.05);
  // Reading at half speed must move the tone, not add a second one: a 200 Hz remainder would mean
  // part of the ring is read at full speed.
  EXPECT_LT(at200, 0.02);
}

TEST(OctaveDownBass, CornerThatWouldMakeTheBlockerUnstableKeepsThePole) {
  OctaveDownBass sub;
  sub.Configure(70.0f, 1.0f, 100.0f, 2.0f, 48000.0f);
  const float pole = sub.pole;
  EXPECT_FLOAT_EQ(pole, 1.0f - 100.0f * 6.25f / 48000.0f);
  // By the formula above, 20000 would give a pole near -1.6, -50 one just above 1, and 0 exactly
  // 1. The feedback decays only while the pole's magnitude is below 1, so these corners and NaN
  // must leave the earlier value in place.
  for (float corner : {20000.0f, -50.0f, 0.0f, kNan}) {
    sub.Configure(70.0f, 1.0f, corner, 2.0f, 48000.0f);
    EXPECT_EQ(sub.pole, pole) << corner;
  }
  // Running on, the block stays bounded.
  std::vector<float> x = test::TestSignal(96000, 4);
  sub.Process(x.data(), static_cast<int>(x.size()));
  for (float v : x) ASSERT_LT(std::fabs(v), 10.0f);
}

TEST(OctaveDownBass, ConfigureKeepsTheRingUnlessItsLengthChanges) {
  OctaveDownBass sub;
  sub.Configure(70.0f, 1.0f, 90.0f, 2.0f, 48000.0f);
  std::vector<float> x = test::TestSignal(1234, 6);
  sub.Process(x.data(), 1234);
  // A snapshot is needed because the next Configure works on the same object.
  const std::vector<float> ring(sub.buffer.get(), sub.buffer.get() + sub.length);
  sub.Configure(90.0f, 0.8f, 60.0f, 3.0f, 48000.0f);
  EXPECT_EQ(std::memcmp(ring.data(), sub.buffer.get(), ring.size() * sizeof(float)), 0);
  // 1234 samples do not fill the 2938 slots, so the write index has not wrapped, and the read
  // position has moved half as far: 1234 * 0.5 = 617.
  EXPECT_EQ(sub.writeIndex, 1234);
  EXPECT_EQ(sub.readPos, 617.0f);
  sub.Configure(90.0f, 0.8f, 60.0f, 3.0f, 44100.0f);
  EXPECT_EQ(sub.length, 2700);
  // A new length restarts both positions along with a zeroed ring; an index kept from the longer
  // ring could lie past the end of the shorter one.
  EXPECT_EQ(sub.writeIndex, 0);
  EXPECT_EQ(sub.readPos, 0.0f);
  for (int i = 0; i < sub.length; ++i) ASSERT_EQ(sub.buffer[static_cast<std::size_t>(i)], 0.0f);
}

TEST(OctaveDownBass, BlockEqualsItsSampleBySampleDefinition) {
  OctaveDownBass sub;
  sub.Configure(80.0f, 0.9f, 40.0f, 1.5f, 48000.0f);
  // The sections are copied before Process runs, while their histories are still those left by
  // Configure.
  SymmetricBiquad lp1 = sub.lowPass1, lp2 = sub.lowPass2;
  std::vector<float> ring(2938, 0.0f);
  int w = 0;
  float pos = 0.0f, prevIn = 0.0f, prevOut = 0.0f;

  std::vector<float> x = test::TestSignal(7001, 12), expected(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The order is store, advance, wrap, read. On the first sample slot 0 is written, pos becomes
    // 0.5 and slot 0 is read back at once.
    ring[static_cast<std::size_t>(w)] = x[i];
    w = w + 1;
    pos = pos + 0.5f;
    if (w > 2937) w = 0;
    // The two positions wrap independently: w after 2938 samples, pos only at step 5875, when it
    // reaches 2937.5.
    if (pos > 2937.0f) pos = 0.0f;
    // The cast drops the half, so slot 1 is read at steps 2 and 3. Repeating each sample this way
    // halves the frequency.
    const float s = ring[static_cast<std::size_t>(pos)];
    const float z = lp2.Step(lp1.Step(s) * 1.5f);
    // A constant z cancels in the difference, and what is left in prevOut fades by the factor pole
    // per sample, which removes DC.
    const float o = (z - prevIn) + sub.pole * prevOut;
    prevIn = z;
    prevOut = o;
    expected[i] = x[i] + o;
  }
  sub.Process(x.data(), static_cast<int>(x.size()));
  EXPECT_EQ(test::FirstBitDifference(x, expected), -1);
}

TEST(OctaveDownBass, BlockSplitDoesNotChangeTheOutput) {
  test::ExpectSplitInvariant(
      [] {
        auto sub = std::make_shared<OctaveDownBass>();
        sub->Configure(70.0f, 1.0f, 90.0f, 2.0f, 48000.0f);
        // The processor is mono, so the second channel of the pair is left alone. The length of
        // 6500 goes past the first restart of the read position at step 5875.
        return test::PairRun([sub](float* a, float*, int n) { sub->Process(a, n); });
      },
      6500);
}

TEST(OctaveDownBass, SilenceSettlesToZeroUnderTheGuard) {
  // The guard has to be alive while the blocks run, because the decaying feedback would otherwise
  // linger in denormal values before reaching zero.
  FpModeGuard guard;
  OctaveDownBass sub;
  sub.Configure(70.0f, 1.0f, 90.0f, 2.0f, 48000.0f);
  test::ExpectSilenceSettles([&](float* a, float*, int n) { sub.Process(a, n); }, 6000, 96000,
                             4096);
}

}  // namespace
}  // namespace qx
