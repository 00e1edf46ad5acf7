// Bass enhancer: the three modes, the boost stage against a double-precision cascade, the
// constructed state, block splits past the scratch size, silence.
#include "dsp/bass_enhancer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/filter_design.h"
#include "dsp/fp_mode_guard.h"
#include "dsp/vector_ops.h"
#include "support/block_checks.h"

namespace qx {
namespace {

// Compares a BassEnhancer bit for bit with references built from other instances, from its own
// filters or from plain vector operations; the boost stage is instead held to a relative error,
// and silence goes to a support check. A test fills Options, hands them to Configure, may then
// overwrite single records such as the right channel's filters, and runs Process in place on two
// buffers. Copies of the enhancer or its filters have to be taken before Process, which advances
// their state. The defaults switch on each stage, with the peak filter after the boost.
struct Options {
  int mixOn = 1, outHpfOn = 1, boostOn = 1, peakOn = 1, peakFirst = 0, limiterOn = 1;
  float boostGain = 0.01f, chainGain = 0.8f, mixGain = 0.9f;
  int mode = 0;
};

void Configure(BassEnhancer& e, const Options& o) {
  // The arguments are positional and many share a type, so a swapped pair would still compile.
  // What Options does not carry, such as the 48 kHz rate, is the same for each test.
  e.Configure(90.0f, 0.707f, o.mixOn, o.outHpfOn, 40.0f, o.boostOn, 60.0f, o.boostGain, o.chainGain,
              o.peakOn, o.peakFirst, 110.0f, 1.6f, o.limiterOn, 20.0f, 63.0f, 3.0f, 0.1f, 20000.0f,
              o.mixGain, o.mode, 48000.0f);
}

TEST(BassEnhancer, StartsInModeZeroWithALimiterFloorAndAddsNothing) {
  BassEnhancer e;
  EXPECT_EQ(e.mode, 0);
  EXPECT_EQ(e.limMinGain, 0.1f);
  EXPECT_EQ(e.limiterL.minGain, 0.1f);
  EXPECT_EQ(e.limiterR.minGain, 0.1f);
  // chainGain 0: only the output high-passes act on the input.
  SymmetricBiquad hpL = e.outHighPassL, hpR = e.outHighPassR;
  std::vector<float> a = test::TestSignal(3000, 1), b = test::TestSignal(3000, 2);
  std::vector<float> ea = a, eb = b;
  // The two copies were taken before e runs, so they start from the same filter state as the ones
  // inside it.
  hpL.Process(ea.data(), 3000);
  hpR.Process(eb.data(), 3000);
  e.Process(a.data(), b.data(), 3000);
  EXPECT_EQ(test::FirstBitDifference(a, ea), -1);
  EXPECT_EQ(test::FirstBitDifference(b, eb), -1);
}

TEST(BassEnhancer, ModeZeroRunsEachChannelOnItsOwn) {
  Options o;
  BassEnhancer both, left, right;
  Configure(both, o);
  // Mode 2 works on the first buffer only, with the left records, so two such instances serve as
  // one-channel references for the two sides of mode 0.
  o.mode = 2;
  Configure(left, o);
  Configure(right, o);
  // Right records of their own, so that each channel must use its own.
  ASSERT_TRUE(DesignLowPass(&both.lowPassR, 150.0f, 0.9f, 48000.0f));
  ASSERT_TRUE(DesignPeaking(&both.peakingR, 70.0f, 0.707f, 1.2f, 48000.0f));
  ASSERT_TRUE(DesignHighPass(&both.outHighPassR, 30.0f, 0.707f, 48000.0f));
  // The right reference runs its signal through left records, so it needs the right-hand designs
  // of the instance under test there.
  right.lowPassL = both.lowPassR;
  right.peakingL = both.peakingR;
  right.outHighPassL = both.outHighPassR;
  std::vector<float> a = test::TestSignal(4000, 3, 0.9f), b = test::TestSignal(4000, 4, 0.9f);
  std::vector<float> a1 = a, b1 = b, junk(4000, 0.0f);
  both.Process(a.data(), b.data(), 4000);
  left.Process(a1.data(), junk.data(), 4000);
  right.Process(b1.data(), junk.data(), 4000);
  EXPECT_EQ(test::FirstBitDifference(a, a1), -1);
  EXPECT_EQ(test::FirstBitDifference(b, b1), -1);
}

TEST(BassEnhancer, ModeOneWritesTheProcessedSumIntoBoth) {
  for (int outHpf : {0, 1}) {
    Options o;
    o.mode = 1;
    // With the mix on, each output would keep its own input under the processed sum and the two
    // could not be equal.
    o.mixOn = 0;
    o.outHpfOn = outHpf;
    BassEnhancer e;
    Configure(e, o);
    std::vector<float> a = test::TestSignal(3000, 5), b = test::TestSignal(3000, 6);
    e.Process(a.data(), b.data(), 3000);
    EXPECT_EQ(test::FirstBitDifference(a, b), -1) << outHpf;
  }
}

TEST(BassEnhancer, OtherModesLeaveTheSecondChannelUntouched) {
  // A mode other than 0 or 1 behaves like 2, so an unknown value and a negative one are tried as
  // well.
  for (int mode : {2, 7, -1}) {
    Options o;
    o.mode = mode;
    BassEnhancer e;
    Configure(e, o);
    std::vector<float> a = test::TestSignal(3000, 5), b = test::TestSignal(3000, 6);
    const std::vector<float> a0 = a, b0 = b;
    e.Process(a.data(), b.data(), 3000);
    EXPECT_EQ(test::FirstBitDifference(b, b0), -1) << mode;
    // Without this check a Process that did nothing at all would pass.
    EXPECT_NE(test::FirstBitDifference(a, a0), -1) << mode;
  }
}

TEST(BassEnhancer, BoostStageAmountsToFourBetweenItsHighPasses) {
  Options o;
  // With these stages off and both gains at 1, only the low-pass and the boost remain. The default
  // boostGain of 0.01 times the fixed 400 gives the factor 4.
  o.peakOn = 0;
  o.limiterOn = 0;
  o.mixOn = 0;
  o.outHpfOn = 0;
  o.chainGain = 1.0f;
  o.mixGain = 1.0f;
  o.mode = 2;
  BassEnhancer e;
  Configure(e, o);
  // The cascade low-pass, high-pass, x4, high-pass in double with the records' coefficients.
  auto section = [](const SymmetricBiquad& f, std::vector<double>& v) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& x : v) {
      const double y = f.b0 * x + f.b1 * x1 + f.b0 * x2 - f.a1 * y1 - f.a2 * y2;
      // The order matters: x1 has to move to x2 before it takes the input, and x is overwritten
      // with y last because x1 still needs the input.
      x2 = x1, x1 = x, y2 = y1, y1 = y, x = y;
    }
  };
  std::vector<float> a = test::TestSignal(6000, 7), junk(6000);
  std::vector<double> ref(a.begin(), a.end());
  section(e.lowPassL, ref);
  section(e.boostHighPass1L, ref);
  for (double& x : ref) x *= 4.0;
  section(e.boostHighPass2L, ref);
  e.Process(a.data(), junk.data(), 6000);
  double err = 0, sig = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    err += (a[i] - ref[i]) * (a[i] - ref[i]);
    sig += ref[i] * ref[i];
  }
  // Enough reference energy must be left after the filters, or the ratio below would mean little.
  EXPECT_GT(sig, 1.0);
  EXPECT_LT(std::sqrt(err / sig), 1e-3);  // float rounding through 90 Hz poles
}

// The enhancer as defined, step by step with the plain vector operations, on a copy of a
// configured block: the left chain whole (source, filters, limiter, gains, mix, output
// high-pass), then the second channel as its mode says.
void ReferenceProcess(BassEnhancer e, float* a, float* b, int n) {
  std::vector<float> t(static_cast<std::size_t>(n));
  auto chain = [&](SymmetricBiquad& lp, SymmetricBiquad& hp1, SymmetricBiquad& hp2,
                   GeneralBiquad& peak, GainRider& lim, SymmetricBiquad& outHp, float* out) {
    // peakOn gates both places and peakFirst picks one, so the peak filter runs at most once.
    if (e.peakOn && e.peakFirst) peak.Process(t.data(), n);
    lp.Process(t.data(), n);
    if (e.boostOn) {
      // The two factors stay separate, one on each side of the first high-pass; merging them would
      // round differently and break the bit-exact comparison.
      ScaleVector(t.data(), 400.0f, n);
      hp1.Process(t.data(), n);
      ScaleVector(t.data(), e.boostGain, n);
      hp2.Process(t.data(), n);
    }
    if (e.peakOn && !e.peakFirst) peak.Process(t.data(), n);
    if (e.limiterOn) lim.Process(t.data(), n);
    ScaleVector(t.data(), e.chainGain, n);
    if (e.mixOn) {
      AccumulateScaledVector(out, t.data(), e.mixGain, n);
    } else {
      // Here t itself is scaled, while the mix branch leaves it unscaled. Mode 1 relies on this
      // below: it applies mixGain again when mixing into b, but copies t as it is otherwise.
      ScaleVector(t.data(), e.mixGain, n);
      CopyVector(out, t.data(), n);
    }
    if (e.outHpfOn) outHp.Process(out, n);
  };
  if (e.mode == 1) {
    // Mode 1 feeds the average of both inputs to one chain: 0.8 and 0.4 give 0.6.
    AddVectors(t.data(), a, b, n);
    ScaleVector(t.data(), 0.5f, n);
  } else {
    CopyVector(t.data(), a, n);
  }
  chain(e.lowPassL, e.boostHighPass1L, e.boostHighPass2L, e.peakingL, e.limiterL, e.outHighPassL,
        a);
  if (e.mode == 1) {
    if (e.mixOn) {
      AccumulateScaledVector(b, t.data(), e.mixGain, n);
    } else {
      CopyVector(b, t.data(), n);
    }
    if (e.outHpfOn) e.outHighPassR.Process(b, n);
    return;
  }
  if (e.mode != 0) return;
  CopyVector(t.data(), b, n);
  chain(e.lowPassR, e.boostHighPass1R, e.boostHighPass2R, e.peakingR, e.limiterR, e.outHighPassR,
        b);
}

TEST(BassEnhancer, EverySwitchAndModeMatchesTheStepByStepDefinition) {
  constexpr int n = 5000;  // past the 2048-frame scratch
  const std::vector<float> a0 = test::TestSignal(n, 41, 0.9f), b0 = test::TestSignal(n, 42, 0.7f);
  for (int mode : {0, 1, 2}) {
    // Each bit is one switch: 13 (binary 01101) means boost on, peak off, peakFirst set, limiter
    // on and output high-pass off.
    for (int bits = 0; bits < 32; ++bits) {
      for (int mixOn : {0, 1}) {
        Options o;
        o.mode = mode;
        o.mixOn = mixOn;
        o.boostOn = bits & 1;
        o.peakOn = (bits >> 1) & 1;
        o.peakFirst = (bits >> 2) & 1;
        o.limiterOn = (bits >> 3) & 1;
        o.outHpfOn = (bits >> 4) & 1;
        o.boostGain = 0.03f;
        o.chainGain = 1.3f;
        o.mixGain = 0.7f;
        BassEnhancer e;
        Configure(e, o);
        // Right records and a right limiter state of their own, so that the channels must
        // not share them.
        ASSERT_TRUE(DesignLowPass(&e.lowPassR, 140.0f, 0.9f, 48000.0f));
        ASSERT_TRUE(DesignHighPass(&e.boostHighPass2R, 45.0f, 0.8f, 48000.0f));
        ASSERT_TRUE(DesignPeaking(&e.peakingR, 70.0f, 0.707f, 1.2f, 48000.0f));
        ASSERT_TRUE(DesignHighPass(&e.outHighPassR, 30.0f, 0.707f, 48000.0f));
        e.limiterR.gain = 0.6f;
        std::vector<float> a = a0, b = b0, ea = a0, eb = b0;
        // The reference takes e by value and has to run first, since Process would already have
        // moved the filter and limiter state on.
        ReferenceProcess(e, ea.data(), eb.data(), n);
        e.Process(a.data(), b.data(), n);
        ASSERT_EQ(test::FirstBitDifference(a, ea), -1)
            << "mode " << mode << " bits " << bits << " mixOn " << mixOn;
        ASSERT_EQ(test::FirstBitDifference(b, eb), -1)
            << "mode " << mode << " bits " << bits << " mixOn " << mixOn;
      }
    }
  }
}

TEST(BassEnhancer, ClearedFiltersRepeatTheOutputOfFreshOnes) {
  // The engine's reset clears the ten filters and keeps the limiters.
  Options o;
  BassEnhancer used, fresh;
  Configure(used, o);
  Configure(fresh, o);
  std::vector<float> a = test::TestSignal(3000, 1, 0.9f), b = test::TestSignal(3000, 2, 0.9f);
  used.Process(a.data(), b.data(), 3000);
  used.ClearFilters();
  // ClearFilters leaves the limiters as the first block left them, so the fresh instance needs the
  // same limiter state for an equal output.
  fresh.limiterL = used.limiterL;
  fresh.limiterR = used.limiterR;
  std::vector<float> a1 = test::TestSignal(2500, 3), b1 = test::TestSignal(2500, 4);
  std::vector<float> a2 = a1, b2 = b1;
  used.Process(a1.data(), b1.data(), 2500);
  fresh.Process(a2.data(), b2.data(), 2500);
  EXPECT_EQ(test::FirstBitDifference(a1, a2), -1);
  EXPECT_EQ(test::FirstBitDifference(b1, b2), -1);
}

TEST(BassEnhancer, BlockSplitDoesNotChangeTheOutput) {
  for (int mode : {0, 1}) {
    test::ExpectSplitInvariant(
        [mode] {
          // The returned callable shares ownership, so the enhancer outlives this factory and
          // keeps its state from one block to the next.
          auto e = std::make_shared<BassEnhancer>();
          Options o;
          o.mode = mode;
          // Mode 0 thus runs with the peak filter last and mode 1 with it first.
          o.peakFirst = mode;
          Configure(*e, o);
          return test::PairRun([e](float* a, float* b, int n) { e->Process(a, b, n); });
        },
        5000);  // past the 2048-frame scratch
  }
}

TEST(BassEnhancer, SilenceSettlesToZeroUnderTheGuard) {
  // The tail of a recursive filter can linger in subnormal floats, so the guard has to stay in
  // scope for the whole run.
  FpModeGuard guard;
  BassEnhancer e;
  Configure(e, Options{});
  test::ExpectSilenceSettles([&](float* a, float* b, int n) { e.Process(a, b, n); }, 6000, 96000,
                             2048);
}

}  // namespace
}  // namespace qx
