/*
 * Drives LfxEngine through parameter blocks and compares its output with exact single-precision
 * results. Each test builds an engine, usually loads records through BlockBuilder, runs
 * ProcessBlock in place on eight channels and checks samples, meter words or accessors. The
 * expected values cover the three things that act on a sample here: the channel fold-down, the
 * level control's gain and the output gain. Comparisons use equality, so the order of operations
 * in an expected expression matters as much as its value.
 */
#include "engine/lfx_engine/lfx_engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <ostream>

#include "dsp/dsp_primitives.h"
#include "engine/block_builder.h"
#include "engine/channels.h"
#include "engine/parameters/module_id.h"

namespace qx {
namespace {

using test::BlockBuilder;
using test::Channels;
using test::F;
using test::I;

// The output gain at level 0.75, and also whenever the engine is on or the ramp is disabled. Above
// 0.75 the ramp adds to it: at level 1 that is 0.25 * 0.40433788 * 4 = 0.40433788, which brings
// the sum to 1.
constexpr float kOffGain = 0.5956621f;

void Load(LfxEngine& e, BlockBuilder& b) { e.LoadDSPParams(b.size(), b.data()); }

TEST(LfxEngine, EngineOffAtLevelThreeQuartersScalesEverySampleBy0_5956621) {
  LfxEngine e(2, 2, 3, 3, 48000);
  Channels c = Channels::Noise(813, 1);
  const Channels in = c;
  test::ProcessBlock(e, c, 0.75f);
  for (int ch = 0; ch < 8; ++ch) {
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(c.ch[ch][i], in.ch[ch][i] * kOffGain);
  }
}

TEST(LfxEngine, OutputGainFollowsTheLevelOnlyWhileOffAndNotHeld) {
  struct Case {
    bool on;
    bool rampDisable;
    float level;
    float gain;
  };
  // Level 0.5 lies below the ramp's start and gets the same gain as 0.75, while 1.25 shows that
  // the ramp goes on above unity, to about 1.404. The last two rows repeat level 1 with the engine
  // on, then with the ramp disabled, and the gain stays put.
  const Case cases[] = {
      {false, false, 1.0f, 1.0f},
      {false, false, 0.5f, kOffGain},
      {false, false, 1.25f, ((1.25f - 0.75f) * 0.40433788f) * 4.0f + kOffGain},
      {false, false, 0.875f, ((0.875f - 0.75f) * 0.40433788f) * 4.0f + kOffGain},
      {true, false, 1.0f, kOffGain},
      {false, true, 1.0f, kOffGain},
  };
  for (const Case& k : cases) {
    LfxEngine e(2, 2, 3, 3, 48000);
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(1, k.on ? 1 : 0), I(4, k.rampDisable ? 1 : 0)});
    Load(e, b);
    Channels c = Channels::Constant(64, {0.5f, -0.25f, 0, 0, 0, 0, 0, 0});
    test::ProcessBlock(e, c, k.level);
    EXPECT_EQ(c.ch[0][10], 0.5f * k.gain) << k.level;
    EXPECT_EQ(c.ch[1][63], -0.25f * k.gain) << k.level;
  }
  // Checks the constants themselves: the ramp must reach exactly 1 in float arithmetic, because
  // the fold-down gain test below relies on level 1 leaving samples unscaled.
  EXPECT_EQ(((1.0f - 0.75f) * 0.40433788f) * 4.0f + kOffGain, 1.0f);
}

// One fold-down setup: input and output channel counts, the layout code sent in the config record,
// and whether the rear-fill record asks to keep the rear.
struct FoldCase {
  const char* what;
  int in, out, code;
  bool keepRear;
  float expected[8];  // before the output gain, in single precision in the fold-down's order
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.what; }

class LfxFoldDown : public ::testing::TestWithParam<FoldCase> {};

TEST_P(LfxFoldDown, FoldsByChannelCountsAndLayoutExactly) {
  const FoldCase& k = GetParam();
  LfxEngine e(k.in, k.out, 0, 0, 48000);
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, static_cast<std::uint32_t>(k.code))});
  b.Add(ModuleRearFill, k.keepRear ? 1 : 0, {});
  Load(e, b);
  // Each channel carries a different power of two, so a sum tells which channels went into it: 17
  // can only be 1 + 16, the left front plus channel 4.
  Channels c = Channels::Constant(37, {1, 2, 4, 8, 16, 32, 64, 128});
  test::ProcessBlock(e, c, 0.75f);
  for (int ch = 0; ch < 8; ++ch) {
    for (int i = 0; i < c.n; ++i) {
      ASSERT_EQ(c.ch[ch][i], k.expected[ch] * kOffGain) << k.what << " channel " << ch;
    }
  }
}

// Inputs 1, 2, 4, 8, 16, 32, 64, 128; default gains and blends give factors of exactly 1.
// L += 0.707 C, then 0.5 LFE, then the rear, one rounding per operation.
constexpr float kL6 = 1.0f + 0.707f * 4.0f + 0.5f * 8.0f;
constexpr float kR6 = 2.0f + 0.707f * 4.0f + 0.5f * 8.0f;
// 0.707 * 80 = 56.56 for the left and 0.707 * 160 = 113.12 for the right. The sum inside the
// brackets is exact, so only the multiplication rounds.
constexpr float kLeftRear = 0.707f * (16.0f + 64.0f);
constexpr float kRightRear = 0.707f * (32.0f + 128.0f);

// Channels that a fold reads are not always cleared: 6to2 zeroes channels 4 and 5 after adding
// them to the front, while 4to2 leaves 16 and 32 in place. The names become test names, so they
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LfxFoldDown,
    ::testing::Values(
        FoldCase{"6to2", 6, 2, 2, false, {kL6 + 16.0f, kR6 + 32.0f, 4, 8, 0, 0, 64, 128}},
        FoldCase{"8to6Surround", 8, 6, 6, false, {1, 2, 4, 8, kLeftRear, kRightRear, 64, 128}},
        FoldCase{"8to8Back", 8, 8, 8, false, {1, 2, 4, 8, 16, 32, 64, 128}},
        FoldCase{"8to8BackKeepRear", 8, 8, 8, true,
                 {1, 2, 4, 8, kLeftRear, kRightRear, 64, 128}},
        FoldCase{"8to2", 8, 2, 2, false,
                 {kL6 + kLeftRear, kR6 + kRightRear, 4, 8, 16, 32, 64, 128}},
        FoldCase{"4to4Surround", 4, 4, 4, false, {1, 2, 4, 8, 16, 32, 64, 128}},
        FoldCase{"4to4KeepRear", 4, 4, 4, true, {17, 34, 4, 8, 16, 32, 64, 128}},
        FoldCase{"4to2", 4, 2, 2, false, {17, 34, 4, 8, 16, 32, 64, 128}},
        FoldCase{"6to6NoLfe", 6, 6, 10, false, {5, 6, 4, 8, 16, 32, 64, 128}},
        FoldCase{"6to4NoSurround", 6, 4, 5, false, {kL6 + 16.0f, kR6 + 32.0f, 4, 8, 0, 0, 64, 128}},
        FoldCase{"2to2", 2, 2, 2, false, {1, 2, 4, 8, 16, 32, 64, 128}}),
    [](const ::testing::TestParamInfo<FoldCase>& p) { return std::string(p.param.what); });

TEST(LfxEngine, FoldDownGainsAreBlendedTowardsUnity) {
  LfxEngine e(6, 2, 0, 0, 48000);
  BlockBuilder b;
  b.Add(34, 2, {F(0, -6.0f), F(2, 6.0f)});  // centre -6 dB, surround +6 dB
  b.Add(ModuleBlend, 2, {F(0, 100.0f), F(2, 50.0f)});
  Load(e, b);
  Channels c = Channels::Constant(16, {1, 2, 4, 8, 16, 32, 64, 128});
  test::ProcessBlock(e, c, 1.0f);  // engine off at level 1: output gain exactly 1
  // A blend of 100 applies the whole gain and 50 goes halfway from 1 to the gain; 0 would leave
  // the factor at 1. The blend acts on linear gains, not on decibels.
  const float centre = 4.0f * ((DbToGain(-6.0f) - 1.0f) * (100.0f * 0.01f) + 1.0f);
  const float surround = 16.0f * ((DbToGain(6.0f) - 1.0f) * (50.0f * 0.01f) + 1.0f);
  // The centre channel itself holds the scaled value afterwards, and the fold into the front uses
  // that scaled value, not the original 4.
  EXPECT_EQ(c.ch[test::kC][5], centre);
  EXPECT_EQ(c.ch[test::kL][5], ((1.0f + 0.707f * centre) + 0.5f * 8.0f) + surround);
  EXPECT_EQ(c.ch[test::kSl][5], 0.0f);
}

// One frame over the limit skips the whole block: neither the 6-to-2 fold nor the output gain,
// which would scale by 0.5956621 at this level, may touch a sample.
TEST(LfxEngine, BlocksOfMoreThan2048FramesAreLeftUntouched) {
  LfxEngine e(6, 2, 0, 0, 48000);
  Channels c = Channels::Noise(2049, 3);
  const Channels in = c;
  test::ProcessBlock(e, c, 0.75f);
  for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(c.ch[ch], in.ch[ch]);
}

TEST(LfxEngine, LevelControlScalesEveryChannelFrameByFrameAndFeedsMeterWordZero) {
  LfxEngine e(6, 6, 0, 0, 44100);
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, 6), I(1, 1)});
  // Words 2 and 7 are the two ends between which the maximum gain is blended. Both are 12 dB here,
  // so the blend has no effect and the reference can take DbToGain(12) directly.
  b.Add(ModuleAgcBoost, 1, {F(0, 5.0f), F(2, 12.0f), F(7, 12.0f)});
  Load(e, b);
  // The same level control, configured as the engine's must be, as the reference.
  LevelControl ref;
  ref.Configure(5.0f, 2000.0f, DbToGain(12.0f), 1.0f, 32000.0f, 1.0f, 15.0f, 250.0f, 44100);
  // The reference must start from the state that switching on gives the engine's control, or the
  // two would drift apart from the first frame.
  ref.gain = 1.0f;
  ref.peak = 0.5f;
  ref.detector.ClearState();
  Channels c = Channels::Noise(500, 4, 0.1f);
  const Channels in = c;
  test::ProcessBlock(e, c, 0.75f);
  for (int i = 0; i < c.n; ++i) {
    // Step advances the control's state, so it runs once per frame, outside the channel loop, and
    // on the unprocessed copy. The first three channels drive it, yet its gain applies to all
    // eight.
    const float g = ref.Step(in.ch[0][i], in.ch[1][i], in.ch[2][i], 1);
    // Two separate multiplications, in this order; multiplying the gains together first could
    // round differently.
    for (int ch = 0; ch < 8; ++ch) ASSERT_EQ(c.ch[ch][i], (in.ch[ch][i] * g) * kOffGain);
  }
  MeterBlock m;
  // 9 marks words that GetMeterData leaves alone, as word 1 must be.
  for (float& w : m.words) w = 9.0f;
  e.GetMeterData(&m);
  EXPECT_EQ(m.words[0], ref.gainOut);
  EXPECT_EQ(m.words[1], 9.0f);

  // The skip switch stops both the control and its meter word.
  BlockBuilder skip;
  // Request 2 leaves the module's enable word as it was, so the switch in word 9 alone has to stop
  // the control.
  skip.Add(ModuleAgcBoost, 2, {I(9, 1)});
  Load(e, skip);
  Channels d = Channels::Noise(64, 5, 0.1f);
  const Channels din = d;
  test::ProcessBlock(e, d, 0.75f);
  EXPECT_EQ(d.ch[0][20], din.ch[0][20] * kOffGain);
  m.words[0] = 9.0f;
  e.GetMeterData(&m);
  EXPECT_EQ(m.words[0], 9.0f);

  // Off: the whole block is zeroed.
  BlockBuilder off;
  off.Add(ModuleConfig, 2, {I(1, 0)});
  Load(e, off);
  e.GetMeterData(&m);
  for (float w : m.words) EXPECT_EQ(w, 0.0f);
}

TEST(LfxEngine, BlendRecordReconfiguresTheLevelControlAtOnce) {
  LfxEngine e(2, 2, 0, 0, 48000);
  BlockBuilder b;
  b.Add(ModuleAgcBoost, 2, {F(2, 10.0f), F(3, 90.0f), F(7, 0.0f), F(8, 80.0f)});
  Load(e, b);
  // The target is half of the decibel value turned into a linear gain, and it is blended like the
  // maximum gain: at the initial 50 percent, halfway between the values from words 3 and 8.
  const float a = DbToGain(10.0f), tA = 0.5f * DbToGain(90.0f), tB = 0.5f * DbToGain(80.0f);
  EXPECT_EQ(e.levelControl().maxGain, (a - 1.0f) * 0.5f + 1.0f);
  EXPECT_EQ(e.levelControl().target, (tA - tB) * 0.5f + tB);
  // This block carries no level control words, so the engine has to combine the new blend with
  // those stored by the earlier load. No audio is processed in between.
  BlockBuilder blend;
  blend.Add(ModuleBlend, 2, {F(4, 100.0f)});
  Load(e, blend);
  EXPECT_EQ(e.levelControl().maxGain, a);
  EXPECT_EQ(e.levelControl().target, tA);
}

TEST(LfxEngine, ConfigRecordsConsumeTheirWordsAndSwitchingOnResetsTheControlOnce) {
  LfxEngine e(2, 2, 0, 0, 48000);
  // flags 0x1F: code, on, two ignored words, ramp disable; then a record that must still parse.
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, 8), I(1, 1), I(2, 77), I(3, 88), I(4, 1)});
  b.Add(ModuleRearFill, 1, {});
  Load(e, b);
  EXPECT_EQ(e.speakers().code, 8);
  EXPECT_EQ(e.speakers().hasBack, 1);
  EXPECT_EQ(e.on(), 1);
  // Holds only if the parser stepped over all five config words, including the ignored 77 and 88;
  // otherwise it would look for the rear-fill record at the wrong place.
  EXPECT_EQ(e.keepRear(), 1);
  Channels c = Channels::Constant(8, {1, 0, 0, 0, 0, 0, 0, 0});
  test::ProcessBlock(e, c, 1.0f);
  EXPECT_EQ(c.ch[0][0], kOffGain);  // on (and held): the fixed gain

  // A second switch-on keeps the control's state; only a switch from off resets it.
  const_cast<LevelControl&>(e.levelControl()).gain = 2.5f;
  BlockBuilder again;
  again.Add(ModuleConfig, 2, {I(1, 1)});
  Load(e, again);
  // 2.5 is neither the reset value nor a result of processing, so finding it here proves that the
  // repeated switch-on left the state alone.
  EXPECT_EQ(e.levelControl().gain, 2.5f);
  BlockBuilder off;
  off.Add(ModuleConfig, 2, {I(1, 0)});
  Load(e, off);
  Load(e, again);
  EXPECT_EQ(e.levelControl().gain, 1.0f);
  EXPECT_EQ(e.levelControl().peak, 0.5f);
}

}  // namespace
}  // namespace qx
