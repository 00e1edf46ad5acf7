// Spectral filter: the disabled and dry paths, the rate clamp, the cut table by type against
// the closed-form section response, the delayed copy, block splits, reset and silence.
#include "dsp/spectral_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/filter_design.h"
#include "dsp/fp_mode_guard.h"
#include "support/block_checks.h"
#include "support/section_response.h"

namespace qx {
namespace {

// Level in dB of section record c = {b0, b1, b2, a1, a2} at freq.
double SectionDb(const float* c, double freq, double rate) {
  const std::complex<double> h = test::SectionResponse(c[0], c[1], c[2], c[3], c[4], freq, rate);
  // The response is an amplitude ratio, hence the factor 20: a magnitude of 0.5 is about -6.02 dB.
  return 20.0 * std::log10(std::abs(h));
}

TEST(SpectralFilter, DisabledFilterOnlyLowPassesAndHoldsItsBank) {
  SpectralFilter f;
  f.Configure(0, 1, 0.5f, 0.7f, 6000.0f, 0.9f, 0.6f, 2, 48000.0f);
  // Process advances the filter histories, so the reference copies are taken first.
  SymmetricBiquad lpL = f.lowPassL, lpR = f.lowPassR;
  std::vector<float> l = test::TestSignal(3000, 1), r = test::TestSignal(3000, 2);
  std::vector<float> el = l, er = r;
  lpL.Process(el.data(), 3000);
  lpR.Process(er.data(), 3000);
  f.Process(l.data(), r.data(), 3000);
  EXPECT_EQ(test::FirstBitDifference(l, el), -1);
  EXPECT_EQ(test::FirstBitDifference(r, er), -1);
  // The first and last bands still have a zero output history, which shows that the bank was
  // skipped and not merely left out of the mix.
  EXPECT_EQ(f.eqL.y1[0], 0.0f);
  EXPECT_EQ(f.eqR.y1[6], 0.0f);
}

TEST(SpectralFilter, NoWetShareGivesTheLowPassedInputWhileTheBankRuns) {
  SpectralFilter f;
  // With a wet share of 0 and an output gain of 1 the mix is (x * 1 + 0 * t) * 1 = x, so the
  // result can be compared bit for bit with the low-passed input.
  f.Configure(1, 1, 0.5f, 1.0f, 6000.0f, 0.9f, 0.0f, 3, 48000.0f);
  SymmetricBiquad lpL = f.lowPassL;
  std::vector<float> l = test::TestSignal(3000, 3), r = test::TestSignal(3000, 4);
  std::vector<float> el = l;
  lpL.Process(el.data(), 3000);
  f.Process(l.data(), r.data(), 3000);
  EXPECT_EQ(test::FirstBitDifference(l, el), -1);
  // The bank keeps running at zero share, so its history follows the signal and is current if the
  // share is raised later.
  EXPECT_NE(f.eqL.y1[0], 0.0f);
}

TEST(SpectralFilter, RateIsHeldWithinTheDesignRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Rates below 44100 and NaN go to 44100, rates above 96000 go to 96000, and 88200 passes
  // unchanged.
  const struct {
    float rate, designRate;
  } cases[] = {{32000.0f, 44100.0f},
               {nan, 44100.0f},
               {-1.0f, 44100.0f},
               {192000.0f, 96000.0f},
               {88200.0f, 88200.0f}};
  for (const auto& c : cases) {
    SpectralFilter f, g;
    f.Configure(1, 1, 0.5f, 0.9f, 9000.0f, 0.8f, 0.5f, 0, c.rate);
    g.Configure(1, 1, 0.5f, 0.9f, 9000.0f, 0.8f, 0.5f, 0, c.designRate);
    EXPECT_EQ(f.sampleRate, c.designRate);
    // Both filters are freshly configured, so equal bytes mean equal designs. The stored rate
    // alone would not show that the coefficients and delay length were derived from the held
    // value.
    EXPECT_EQ(std::memcmp(f.eqL.coef, g.eqL.coef, sizeof f.eqL.coef), 0) << c.rate;
    EXPECT_EQ(std::memcmp(&f.lowPassR, &g.lowPassR, sizeof f.lowPassR), 0) << c.rate;
    EXPECT_EQ(f.delayL.length, g.delayL.length) << c.rate;
  }
}

TEST(SpectralFilter, TypeSelectsTheCutOfEachBand) {
  const struct {
    int type;
    float at2k, at14k;
  } cases[] = {{2, -6.5f, 0.0f}, {3, -5.0f, -10.5f}, {5, -10.0f, -3.5f}, {0, -10.0f, -3.5f}};
  // Type 0 has the same expected cuts as type 5, while 2 and 3 each select their own.
  for (const auto& c : cases) {
    SpectralFilter f;
    f.Configure(1, 0, 0.0f, 1.0f, 7000.0f, 1.0f, 0.5f, c.type, 48000.0f);
    ASSERT_EQ(f.eqL.sectionCount, 7);
    EXPECT_EQ(f.eqR.enabled, 1);
    const float* gains = SpectralCutGains(c.type);
    EXPECT_EQ(gains[0], c.at2k);
    EXPECT_EQ(gains[6], c.at14k);
    for (int i = 0; i < 7; ++i) {
      // Band i is centred at 2000 * (i + 1) Hz, from 2000 up to 14000. A peaking section reaches
      // its set gain exactly at its centre, and measuring each section alone keeps the
      // neighbouring bands out of the result.
      EXPECT_NEAR(SectionDb(f.eqL.coef[i], 2000.0 * (i + 1), 48000.0), gains[i], 0.01)
          << "type " << c.type << " band " << i;
    }
  }
}

TEST(SpectralFilter, ConstructedFilterDelaysItsColouredCopyByFourteenSamples) {
  SpectralFilter f;
  f.delayEnabled = 1;
  // The copies take over the constructed coefficients and empty histories; no Configure call is
  // made, so the expected chain rests on the constructor's values.
  EqBank eq = f.eqL;
  SymmetricBiquad lp = f.lowPassL;
  constexpr int n = 200;
  std::vector<float> l(n, 0.0f), r(n, 0.0f);
  l[3] = 1.0f;  // the first sample after a delay change never comes out of a short delay
  std::vector<float> coloured = l;
  eq.Process(coloured.data(), n);
  std::vector<float> expected(n);
  for (int i = 0; i < n; ++i) {
    // The impulse at sample 3 first shows up in the delayed copy at 3 + 14 = 17, scaled by 0.7 and
    // then by the wet half, so by 0.35 in total.
    const float t = i >= 14 ? coloured[static_cast<std::size_t>(i - 14)] * 0.7f : 0.0f;
    expected[static_cast<std::size_t>(i)] = (l[static_cast<std::size_t>(i)] * 0.5f + 0.5f * t);
  }
  // The low-pass runs last, over the finished mix, so it shapes the direct and the delayed part
  // alike.
  lp.Process(expected.data(), n);
  f.Process(l.data(), r.data(), n);
  EXPECT_EQ(test::FirstBitDifference(l, expected), -1);
}

TEST(SpectralFilter, EachChannelFollowsItsOwnChain) {
  // With and without the delay: the 0.7 share belongs to the delayed copy only.
  for (int delayOn : {1, 0}) {
    SpectralFilter f;
    f.Configure(1, delayOn, 0.6f, 1.1f, 9000.0f, 0.8f, 0.4f, 2, 48000.0f);
    // A right bank and low-pass of their own, so that each channel must use its own records.
    float table[kEqMaxSections][5] = {};
    // Only three bands are given values; aggregate initialisation sets the remaining entries of
    // the three arrays to zero.
    const float freq[kEqMaxSections] = {500, 3000, 7000};
    const float q[kEqMaxSections] = {1, 2, 1};
    const float gain[kEqMaxSections] = {4, -6, 3};
    DesignPeakingBank(7, freq, 48000.0f, q, table, gain);
    // The right channel's own records must be installed after Configure, which sets up both
    // channels and would replace them.
    EqBank::Build(&f.eqR, 1, 7, table);
    ASSERT_TRUE(DesignLowPass(&f.lowPassR, 5000.0f, 1.3f, 48000.0f));
    std::vector<float> l = test::TestSignal(3000, 9), r = test::TestSignal(3000, 10);

    struct Chain {
      EqBank eq;
      ShortDelayLine delay;
      SymmetricBiquad lp;
    };
    // Chain and signal come in by value, so a run advances copies and leaves the filter's own
    // records untouched. Only the mix and output gain are read from f.
    auto run = [&f, delayOn](Chain c, std::vector<float> v) {
      std::vector<float> t = v;
      c.eq.Process(t.data(), 3000);
      if (delayOn) c.delay.Process(t.data(), 3000);
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (delayOn) t[i] = t[i] * 0.7f;
        // With a wet share of 0.4 and an output gain of 1.1, a dry 1 and a delayed 1 scaled to 0.7
        // give (0.6 + 0.28) * 1.1 = 0.968. The grouping matters, as the comparison is bitwise.
        v[i] = ((v[i] * (1.0f - f.wetMix)) + f.wetMix * t[i]) * f.outputGain;
      }
      c.lp.Process(v.data(), 3000);
      return v;
    };
    // Both expected outputs are computed before f.Process, which would otherwise have moved the
    // histories that the chains start from.
    const std::vector<float> el = run({f.eqL, f.delayL, f.lowPassL}, l);
    const std::vector<float> er = run({f.eqR, f.delayR, f.lowPassR}, r);
    f.Process(l.data(), r.data(), 3000);
    EXPECT_EQ(test::FirstBitDifference(l, el), -1) << delayOn;
    EXPECT_EQ(test::FirstBitDifference(r, er), -1) << delayOn;
  }
}

std::shared_ptr<SpectralFilter> Coloured() {
  auto f = std::make_shared<SpectralFilter>();
  f->Configure(1, 1, 0.8f, 1.2f, 8000.0f, 0.9f, 0.6f, 3, 48000.0f);
  return f;
}

TEST(SpectralFilter, BlockSplitDoesNotChangeTheOutput) {
  test::ExpectSplitInvariant(
      [] {
        // Each call of the factory builds a new filter, so no run inherits history from another.
        auto f = Coloured();
        return test::PairRun([f](float* a, float* b, int n) { f->Process(a, b, n); });
      },
      5000);  // past the 2048-frame scratch
}

TEST(SpectralFilter, ResetReproducesTheOutput) {
  auto f = Coloured();
  const std::vector<float> l0 = test::TestSignal(3000, 7), r0 = test::TestSignal(3000, 8);
  std::vector<float> l1 = l0, r1 = r0, l2 = l0, r2 = r0;
  // From the second run on: right after a delay change, a short delay drops its first sample.
  std::vector<float> warm = l0, warm2 = r0;
  f->Process(warm.data(), warm2.data(), 3000);
  f->Reset();
  f->Process(l1.data(), r1.data(), 3000);
  // Without this reset the second measured run would begin with the filter and delay tails of the
  // first, and the outputs would differ.
  f->Reset();
  f->Process(l2.data(), r2.data(), 3000);
  EXPECT_EQ(test::FirstBitDifference(l1, l2), -1);
  EXPECT_EQ(test::FirstBitDifference(r1, r2), -1);
}

TEST(SpectralFilter, SilenceSettlesToZeroUnderTheGuard) {
  // Entered before any processing, so that the decaying tails of the bank and the low-pass flush
  // to zero and do not stay in the denormal range.
  FpModeGuard guard;
  auto f = Coloured();
  test::ExpectSilenceSettles([&](float* a, float* b, int n) { f->Process(a, b, n); }, 4000, 24000,
                             2048);
}

}  // namespace
}  // namespace qx
