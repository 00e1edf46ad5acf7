// Mid injection: mid removal with a negative gain, the delay switch, the filters, any length.
#include "dsp/mid_injector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/filter_design.h"
#include "support/block_checks.h"

namespace qx {
namespace {

TEST(MidInjector, NegativeGainRemovesTheMid) {
  MidInjector m;
  m.gain = -1.0f;
  // Process works in place, so the inputs are kept in a0 and b0 to build the expected output from.
  std::vector<float> a = test::TestSignal(813, 1), b = test::TestSignal(813, 2);
  const std::vector<float> a0 = a, b0 = b;
  m.Process(a.data(), b.data(), 813);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The mid is (a + b) * (-1 * 0.5), so a becomes a - (a + b) / 2 = (a - b) / 2. Inputs 0.6 and
    // 0.2 give a mid of -0.4 and outputs 0.2 and -0.2.
    ASSERT_NEAR(a[i], (a0[i] - b0[i]) / 2.0, 1e-6) << i;
    ASSERT_NEAR(b[i], (b0[i] - a0[i]) / 2.0, 1e-6) << i;
  }
}

TEST(MidInjector, DelayRunsOnlyWithItsSwitchAndATimeAboveZero) {
  struct Case {
    int delayOn;
    float ms;
    int arrival;  // sample at which the mid of an impulse at 5 arrives
  };
  // 1 ms at 48000 Hz is a short delay of 48 slots, 47 samples.
  for (const Case c : {Case{1, 1.0f, 52}, Case{1, 0.0f, 5}, Case{0, 1.0f, 5}}) {
    MidInjector m;
    m.gain = 2.0f;
    m.delayOn = c.delayOn;
    m.delayMs = c.ms;
    // The line is set up in each case, even with the switch off, so the third case shows that
    // delayOn alone keeps a ready delay out of the path.
    m.delay.SetDelay(c.ms, 48000.0f);
    std::vector<float> a(100, 0.0f), b(100, 0.0f);
    a[5] = 1.0f;
    m.Process(a.data(), b.data(), 100);
    for (int i = 0; i < 100; ++i) {
      const float mid = i == c.arrival ? 1.0f : 0.0f;  // (1 + 0) * (2 * 0.5)
      // The direct impulse is never delayed. With the delay running, a holds 1 at samples 5 and
      // 52; without it both land on sample 5 and add up to 2.
      ASSERT_EQ(a[static_cast<std::size_t>(i)], (i == 5 ? 1.0f : 0.0f) + mid) << c.ms << " " << i;
      ASSERT_EQ(b[static_cast<std::size_t>(i)], mid) << c.ms << " " << i;
    }
  }
}

TEST(MidInjector, FiltersShapeTheMidBeforeItIsAdded) {
  MidInjector m;
  m.gain = 0.6f;
  m.lowPassOn = 1;
  m.highPassOn = 1;
  ASSERT_TRUE(DesignLowPass(&m.lowPass, 3000.0f, 0.8f, 48000.0f));
  ASSERT_TRUE(DesignHighPass(&m.highPass, 200.0f, 0.7f, 48000.0f));
  // The copies are taken after the design and before Process, so they start with the same
  // coefficients and history.
  SymmetricBiquad lp = m.lowPass, hp = m.highPass;
  std::vector<float> a = test::TestSignal(3000, 3), b = test::TestSignal(3000, 4);
  std::vector<float> ea(a.size()), eb(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Low-pass comes before high-pass, and the gain is folded into one factor first. Another
    // grouping could round differently and fail the bit comparison.
    const float mid = hp.Step(lp.Step((a[i] + b[i]) * (0.6f * 0.5f)));
    ea[i] = a[i] + mid;
    eb[i] = b[i] + mid;
  }
  m.Process(a.data(), b.data(), 3000);
  EXPECT_EQ(test::FirstBitDifference(a, ea), -1);
  EXPECT_EQ(test::FirstBitDifference(b, eb), -1);
}

TEST(MidInjector, BlockSplitDoesNotChangeTheOutput) {
  test::ExpectSplitInvariant(
      [] {
        // The run captures the pointer by value, which keeps this injector and its filter history
        // alive from block to block.
        auto m = std::make_shared<MidInjector>();
        m->gain = -0.7f;
        m->delayOn = 1;
        m->delayMs = 0.9f;
        m->delay.SetDelay(0.9f, 48000.0f);
        m->lowPassOn = 1;
        return test::PairRun([m](float* a, float* b, int n) { m->Process(a, b, n); });
      },
      5000);  // past the 2048-frame scratch
}

}  // namespace
}  // namespace qx
