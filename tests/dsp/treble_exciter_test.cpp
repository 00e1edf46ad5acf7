// Treble exciter: the 16-bit wrap of the driven signal against integer arithmetic, the whole
// chain against a sample-by-sample model (also past the scratch size), block splits, silence.
#include "dsp/treble_exciter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/filter_design.h"
#include "dsp/fp_mode_guard.h"
#include "support/block_checks.h"

namespace qx {
namespace {

// Low 16 bits of trunc(x) as a signed value, by 64-bit integer arithmetic; NaN and values
// outside the 32-bit range convert to INT32_MIN, whose low 16 bits are 0.
float Wrap16(float x) {
  if (!(x >= -2147483648.0f && x < 2147483648.0f)) return 0.0f;
  const std::int64_t t = static_cast<std::int64_t>(std::trunc(static_cast<double>(x)));
  std::int64_t r = ((t % 65536) + 65536) % 65536;
  if (r >= 32768) r -= 65536;
  return static_cast<float>(r);
}

TEST(DriveAndWrap16, FoldsTheTruncatedValueIntoSixteenBits) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, drive, expected;
  };
  const Case cases[] = {
      {0.01f, 31623.0f, 316.0f},
      {1.5f, 31623.0f, -18102.0f},
      {-1.5f, 31623.0f, 18102.0f},
      {32767.9f, 1.0f, 32767.0f},
      {32768.0f, 1.0f, -32768.0f},
      {-32769.0f, 1.0f, 32767.0f},
      {65536.0f, 1.0f, 0.0f},
      {0.99f, 1.0f, 0.0f},
      {-0.99f, 1.0f, 0.0f},
      {2147483520.0f, 1.0f, -128.0f},
      {3e9f, 1.0f, 0.0f},
      {-3e9f, 1.0f, 0.0f},
      {inf, 1.0f, 0.0f},
      {-inf, 1.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wrap16(c.x * c.drive), c.expected) << c.x;  // the model agrees with the table
    // Every position of a 7-element run, so the vector body and the scalar tail both see it.
    for (int at = 0; at < 7; ++at) {
      std::vector<float> v(7, 0.25f);
      v[static_cast<std::size_t>(at)] = c.x;
      DriveAndWrap16(v.data(), c.drive, 7);
      EXPECT_EQ(v[static_cast<std::size_t>(at)], c.expected) << c.x << " at " << at;
    }
  }
}

TEST(TrebleExciter, MatchesTheSampleBySampleChainPastTheScratchSize) {
  TrebleExciter ex;
  ex.drive = 20000.0f;
  ex.outputGain = 0.002f;
  ex.sampleRate = 48000.0f;
  ASSERT_TRUE(DesignHighPass(&ex.highPass, 6000.0f, 1.2f, 48000.0f));
  ASSERT_TRUE(DesignLowPass(&ex.lowPass, 14000.0f, 0.9f, 48000.0f));
  SymmetricBiquad hp = ex.highPass, lp = ex.lowPass;

  std::vector<float> x = test::TestSignal(5000, 21, 0.8f);
  std::vector<float> expected(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float t = lp.Step(Wrap16(hp.Step(x[i]) * ex.drive));
    expected[i] = x[i] + t * ex.outputGain;
  }
  ex.Process(x.data(), static_cast<int>(x.size()));
  EXPECT_EQ(test::FirstBitDifference(x, expected), -1);
}

TEST(TrebleExciter, DriveOfOneAddsNothingToQuietTreble) {
  TrebleExciter ex;
  ex.drive = 1.0f;
  const std::vector<float> x = test::TestSignal(3000, 8, 0.3f);
  std::vector<float> y = x;
  ex.Process(y.data(), static_cast<int>(y.size()));
  EXPECT_EQ(test::FirstBitDifference(x, y), -1);
}

TEST(TrebleExciter, BlockSplitDoesNotChangeTheOutput) {
  test::ExpectSplitInvariant(
      [] {
        auto ex = std::make_shared<TrebleExciter>();
        return test::PairRun([ex](float* a, float*, int n) { ex->Process(a, n); });
      },
      4801);
}

TEST(TrebleExciter, SilenceSettlesToZeroUnderTheGuard) {
  FpModeGuard guard;
  TrebleExciter ex;
  test::ExpectSilenceSettles([&](float* a, float*, int n) { ex.Process(a, n); }, 4000, 8000, 2048);
}

}  // namespace
}  // namespace qx
