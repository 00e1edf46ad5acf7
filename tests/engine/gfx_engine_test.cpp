// Main engine: lifecycle, meter words, the output stage and the end rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <thread>

#include "dsp/dsp_primitives.h"
#include "dsp/eq_bank.h"
#include "dsp/lookahead_limiter.h"
#include "engine/gfx_fixture.h"
#include "support/guarded_buffer.h"

namespace qx {
namespace {

using namespace test;

// The meter block is the caller's memory, and the engine does not fill all of it. An engine with
// nothing loaded writes zeros to every word, but once it is switched on some words are left as the
// caller had them.
TEST(GfxEngine, MeterBlockIsZeroWhileOffAndKeepsWordZeroWithoutTheActiveBoost) {
  auto e = MakeGfx(2);
  MeterBlock m;
  // Filling with 7 separates a word that was written from one that was skipped, because a zeroed
  // block could not show the difference.
  for (float& w : m.words) w = 7.0f;
  e->GetMeterData(&m);
  for (float w : m.words) EXPECT_EQ(w, 0.0f);

  Load(*e, OnWithCode(2));
  for (float& w : m.words) w = 7.0f;
  e->GetMeterData(&m);
  EXPECT_EQ(m.words[0], 7.0f);   // boost AGC not active: the caller's word stays
  EXPECT_EQ(m.words[1], 1.0f);   // cut AGC
  EXPECT_EQ(m.words[7], 1.0f);   // L output limiter
  EXPECT_EQ(m.words[8], 1.0f);   // pseudo-stereo ramp at rest
  for (int i = 12; i < 20; ++i) EXPECT_EQ(m.words[i], 7.0f);

  BlockBuilder boost;
  boost.Add(ModuleAgcBoost, 1, {I(9, 1)});
  Load(*e, boost);
  // The block is deliberately not refilled: word 0 still holds the 7 from before, so matching the
  // AGC's gain shows that it is now written.
  e->GetMeterData(&m);
  EXPECT_EQ(m.words[0], e->stages().agcBoost.gainOut);
}

TEST(GfxEngine, MeterWordsFollowProcessingAndResets) {
  // The words a host reads are the engine's state at the end of its last call of any kind.
  auto e = MakeGfx(2);
  BlockBuilder b = OnWithCode(2);
  // The threshold sits far below the noise peaks of 0.9, so the limiter has to pull its gain under
  // 1 within the block.
  b.Add(ModuleOutputLimiter, 1, {F(3, -12.0f)});
  Load(*e, b);
  Channels c = Channels::Noise(2048, 3, 0.9f);
  ProcessBlock(*e, c);
  MeterBlock m;
  e->GetMeterData(&m);
  EXPECT_LT(m.words[7], 1.0f);
  EXPECT_EQ(m.words[7], e->stages().outputLimiter[0].gain);
  // No block runs between the reset and the next read, so the 1 can only come from the reset
  // itself and not from the limiter recovering.
  e->Reset(1);
  e->GetMeterData(&m);
  EXPECT_EQ(m.words[7], 1.0f);
}

TEST(GfxEngine, FullResetSetsTheLayoutToTheChannelCountAndPartialKeepsIt) {
  auto e = MakeGfx(8);
  EXPECT_EQ(e->contentLayout(), 8);
  // C and LFE silent: stereo content.
  Channels c = Channels::Noise(256, 1);
  // Only C and LFE are silenced. The surround and back channels still carry noise, yet the layout
  // drops from 8 to 2, so those two channels alone decide this case.
  c.ch[kC].assign(256, 0.0f);
  c.ch[kLfe].assign(256, 0.0f);
  ProcessBlock(*e, c);
  EXPECT_EQ(e->contentLayout(), 2);
  // The argument picks the kind of reset: 0 is partial and keeps the detected layout, 1 is full
  // and returns it to the 8 channels the engine was made with.
  e->Reset(0);
  EXPECT_EQ(e->contentLayout(), 2);
  e->Reset(1);
  EXPECT_EQ(e->contentLayout(), 8);

  GfxEngine fresh;  // before any stream or reset
  EXPECT_EQ(fresh.contentLayout(), 2);
}

TEST(GfxEngine, PartialResetLeavesNoTailInTheStagesItClears) {
  // Each stage holds audio from the block before; after a partial reset the next block comes
  // out as from a fresh engine, without one it carries a tail.
  struct Case {
    const char* what;
    std::uint32_t id, request;
    // An initializer_list does not own its elements. They live as long as the array here because
    // the cases are brace-initialised in place; a Case filled by assignment from a temporary list
    // would dangle.
    std::initializer_list<Item> items;
  };
  const Case cases[] = {
      {"echo", ModuleEcho, 1, {}},
      {"delays", ModuleDelays, 2, {F(0, 3.0f), F(1, 2.0f), F(2, 1.0f), F(3, 4.0f)}},
      {"low-pass", ModuleLowPass, 1, {F(0, 500.0f)}},
      {"post equaliser", ModulePostEq, 1, {I(1, 0x7F), F(4, 6.0f)}},
      {"output limiters", ModuleOutputLimiter, 1, {F(3, -20.0f)}},
      {"surround high-pass", ModuleSurroundHighPass, 1, {F(0, 300.0f)}},
      {"back equaliser", ModuleBackEq, 1, {I(1, 0x7F), F(4, 6.0f)}},
  };
  for (const Case& k : cases) {
    // Builds identically configured engines, so that any difference in output comes from the audio
    // an engine has already processed.
    auto setUp = [&] {
      auto e = MakeGfx(8);
      BlockBuilder b = OnWithCode(8);
      b.Add(k.id, k.request, k.items);
      Load(*e, b);
      return e;
    };
    auto fresh = setUp();
    Channels want = Channels::Noise(256, 21);
    ProcessBlock(*fresh, want);
    // The run without a reset is the control. It must differ from the fresh engine, which proves
    // that the stage holds a tail; otherwise the run with the reset would pass for a stage that
    // keeps no state.
    for (bool reset : {false, true}) {
      auto e = setUp();
      Channels first = Channels::Noise(2048, 20);
      ProcessBlock(*e, first);
      // The seed 20 block fills the stages and the seed 21 block is compared, the same input the
      // fresh engine got as its first block.
      if (reset) e->Reset(0);
      Channels next = Channels::Noise(256, 21);
      ProcessBlock(*e, next);
      EXPECT_EQ(next.ch == want.ch, reset) << k.what;
    }
  }
}

TEST(GfxEngine, NewRateRedesignsTheEqualisersAtOnceAndNothingElse) {
  auto e = MakeGfx(2, 48000);
  BlockBuilder b;
  b.Add(ModuleMainEq, 1, {I(1, 1), F(2, 1000.0f), F(4, 6.0f)});
  b.Add(ModuleCrossover, 1, {F(0, 120.0f)});
  Load(*e, b);
  // This is a copy by value taken before the rate changes; a reference would compare the filter
  // with itself. No audio is processed in between, so the filter's running state cannot cause a
  // difference either.
  const SymmetricBiquad crossover = e->stages().crossover[0];
  e->InitStream(2, 2, 0, 0, 44100);
  // All ten bands at 44100 Hz.
  float coef[11][5] = {};
  const auto& eq = e->words().mainEq;
  // The mask 0x3FF has its low ten bits set, one for each band, which matches the ten sections
  // expected below. The reference takes frequency, Q and gain from the engine's own words, so the
  // bands the block did not set are compared too.
  DesignPeakingBank(0x3FF, eq.freq, 44100.0f, eq.q, coef, eq.gainDb);
  const EqBank& bank = e->stages().mainEq[0];
  ASSERT_EQ(bank.sectionCount, 10);
  for (int s = 0; s < 10; ++s) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(bank.coef[s][k], coef[s][k]);
  }
  EXPECT_EQ(std::memcmp(&e->stages().crossover[0], &crossover, sizeof crossover), 0);
}

// Present channels pass unchanged through an engine that is off; absent ones are cleared.
struct EndCase {
  // The inputs of one run. The channel count goes to the stream setup, the code to item 0 of the
  // configuration record, the mode to the block header and the swap to item 5.
  const char* what;
  int k;
  std::uint32_t code;
  std::uint32_t mode;
  std::uint32_t muteBits;  // ModuleTrims bits 6 ... 10
  bool swap;
  int expectFrom[8];  // input channel each output carries, -1 for zero
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure in
// place of the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

class GfxEndRules : public ::testing::TestWithParam<EndCase> {};

TEST_P(GfxEndRules, ClearAbsentAndMutedChannelsAndSwapCentreAndLfe) {
  const EndCase& k = GetParam();
  auto e = MakeGfx(k.k);
  BlockBuilder b(k.mode);
  b.Add(ModuleConfig, 2, {I(0, k.code), I(5, k.swap ? 1 : 0)});
  if (k.muteBits != 0) {
    std::vector<Item> items;
    // Bit i of the mask becomes item 6 + i. For example, 0x9 sets items 6 and 9, which mute the
    // front pair and LFE; 0x16 sets items 7, 8 and 10, which between them mute the centre,
    // surrounds and backs.
    b.Add(ModuleTrims, 2, {I(6, k.muteBits & 1), I(7, (k.muteBits >> 1) & 1),
                           I(8, (k.muteBits >> 2) & 1), I(9, (k.muteBits >> 3) & 1),
                           I(10, (k.muteBits >> 4) & 1)});
  }
  Load(*e, b);
  Channels c = Channels::Noise(300, 2);
  // Processing is in place, so the input has to be kept to tell which channel each output carries.
  const Channels in = c;
  ProcessBlock(*e, c);
  for (int ch = 0; ch < 8; ++ch) {
    if (k.expectFrom[ch] < 0) {
      EXPECT_EQ(c.ch[ch], std::vector<float>(300, 0.0f)) << k.what << " channel " << ch;
    } else {
      EXPECT_EQ(c.ch[ch], in.ch[k.expectFrom[ch]]) << k.what << " channel " << ch;
    }
  }
}

// Both the channel count and the code limit what survives: eight channels with code 6 lose the
// backs. SwapAfterZeroing fixes the order of the end rules. With code 5 the LFE is cleared first,
// then the swap moves that zero to C and the centre to LFE. Swapping first would leave the LFE
// input in C instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, GfxEndRules,
    ::testing::Values(
        EndCase{"Stereo", 2, 8, 0, 0, false, {0, 1, -1, -1, -1, -1, -1, -1}},
        EndCase{"All8", 8, 8, 0, 0, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        EndCase{"Six51", 6, 6, 1, 0, false, {0, 1, 2, 3, 4, 5, -1, -1}},
        EndCase{"Mode2", 8, 8, 2, 0, false, {0, 1, -1, -1, -1, -1, -1, -1}},
        EndCase{"Mode3", 8, 8, 3, 0, false, {0, 1, -1, -1, -1, -1, -1, -1}},
        EndCase{"Quad", 4, 4, 0, 0, false, {0, 1, -1, -1, 4, 5, -1, -1}},
        EndCase{"NoBackCode", 8, 6, 0, 0, false, {0, 1, 2, 3, 4, 5, -1, -1}},
        EndCase{"MuteFrontAndLfe", 8, 8, 0, 0x9, false, {-1, -1, 2, -1, 4, 5, 6, 7}},
        EndCase{"MuteRearAndCentre", 8, 8, 0, 0x16, false, {0, 1, -1, 3, -1, -1, -1, -1}},
        EndCase{"Swap", 6, 6, 0, 0, true, {0, 1, 3, 2, 4, 5, -1, -1}},
        EndCase{"SwapAfterZeroing", 6, 5, 0, 0, true, {0, 1, -1, 2, -1, -1, -1, -1}},
        EndCase{"SwapNotInMode2", 6, 6, 2, 0, true, {0, 1, -1, -1, -1, -1, -1, -1}}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.what); });

TEST(GfxEngine, OverlongCallsRunOnlyTheEndRulesAndSwapInPlace) {
  auto e = MakeGfx(6);
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, 6), I(1, 1), I(5, 1)});
  b.Add(ModuleLevels, 2, {F(0, 50.0f)});
  Load(*e, b);
  const int n = 3000;
  std::vector<GuardedBuffer> bufs;
  for (int ch = 0; ch < 8; ++ch) {
    bufs.emplace_back(n, static_cast<std::size_t>(ch));
    // The values encode channel and frame: channel 3 at frame 7 is 30007. Frames stay below 10000,
    // so no two samples are equal, and the largest value, 72999, is exact in a float.
    for (int i = 0; i < n; ++i) bufs[ch][i] = static_cast<float>(ch * 10000 + i);
  }
  e->Process(bufs[0].data(), bufs[1].data(), bufs[2].data(), bufs[3].data(), bufs[4].data(),
             bufs[5].data(), bufs[6].data(), bufs[7].data(), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(bufs[0][i], static_cast<float>(i));  // no levels: the stages did not run
    ASSERT_EQ(bufs[2][i], static_cast<float>(30000 + i));
    ASSERT_EQ(bufs[3][i], static_cast<float>(20000 + i));
    ASSERT_EQ(bufs[6][i], 0.0f);
  }
  // Intact guards show that the long call wrote nothing outside the 3000 samples of each buffer.
  for (auto& g : bufs) EXPECT_TRUE(g.GuardsIntact());
}

TEST(GfxEngine, LevelsBalanceAndFadeScaleExactly) {
  struct Case {
    int k;
    float balance, fade;
    // Expected output for an input of 1, in channel order. Channels the stream does not have are
    // cleared, hence the zeros in the two-channel rows.
    double gains[8];
  };
  // The gain is 10^(-|v| / 100), so 50 gives about 0.316 and 100 gives 0.1. Positive balance
  // lowers the left side and negative the right. Positive fade lowers surrounds and backs,
  // negative lowers L, R and C but not LFE. The two multiply: in the last row SR gets q * q = 0.1.
  const double q = std::pow(10.0, -0.5);
  const Case cases[] = {
      {2, 50.0f, 0.0f, {q, 1, 0, 0, 0, 0, 0, 0}},
      {2, -100.0f, 0.0f, {1, 0.1, 0, 0, 0, 0, 0, 0}},
      {2, 0.0f, 100.0f, {1, 1, 0, 0, 0, 0, 0, 0}},  // fade needs more than 2 channels
      {8, 0.0f, 100.0f, {1, 1, 1, 1, 0.1, 0.1, 0.1, 0.1}},
      {8, 0.0f, -100.0f, {0.1, 0.1, 0.1, 1, 1, 1, 1, 1}},
      {8, -50.0f, 50.0f, {1, q, 1, 1, q, q * q, q, q * q}},
  };
  for (const Case& k : cases) {
    auto e = MakeGfx(k.k);
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(0, 8)});
    b.Add(ModuleBalance, 2, {F(0, k.balance), F(1, k.fade)});
    Load(*e, b);
    Channels c = Channels::Constant(16, {1, 1, 1, 1, 1, 1, 1, 1});
    ProcessBlock(*e, c);
    for (int ch = 0; ch < 8; ++ch) {
      EXPECT_NEAR(c.ch[ch][3], k.gains[ch], 1e-6) << k.k << " " << k.balance << " " << ch;
    }
  }
  // Per-channel levels times the master, LFE polarity inverted.
  auto e = MakeGfx(8);
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, 8)});
  // Item 0 is the master and item 2 + channel is that channel's level, in percent. So L is 0.5 *
  // 0.5 = 0.25, R is the master's 0.5 alone, LFE is 0.5 * 0.25 with its sign flipped, and BR is
  // 0.5 * 2 = 1. These factors are powers of two, so exact comparison holds.
  b.Add(ModuleLevels, 2, {F(0, 50.0f), F(2, 50.0f), F(5, 25.0f), F(9, 200.0f)});
  b.Add(ModuleLfeDerivation, 2, {I(6, 1)});
  Load(*e, b);
  Channels c = Channels::Constant(16, {1, 1, 1, 1, 1, 1, 1, 1});
  ProcessBlock(*e, c);
  EXPECT_EQ(c.ch[kL][0], 0.25f);
  EXPECT_EQ(c.ch[kR][0], 0.5f);
  EXPECT_EQ(c.ch[kLfe][0], -0.125f);
  EXPECT_EQ(c.ch[kBr][0], 1.0f);
}

TEST(GfxEngine, DelaysShiftEachGroupWhereItsChannelsExist) {
  for (std::uint32_t k : {4u, 6u, 8u}) {
    auto e = MakeGfx(static_cast<int>(k));
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(0, 8)});
    b.Add(ModuleDelays, 2, {F(0, 10.0f), F(1, 5.0f), F(2, 1.0f), F(3, 2.0f)});
    Load(*e, b);
    // A setting of 10 is 480 samples, 48 per unit, and the line needs one slot more than the
    // delay.
    EXPECT_EQ(e->stages().delay[0].length, 481);
    Channels c(1024);
    // A single impulse per channel makes the delay readable as the index of the first nonzero
    // output; -1 means that the impulse never came out.
    for (auto& v : c.ch) v[0] = 1.0f;
    ProcessBlock(*e, c);
    auto at = [&](int ch) {
      for (int i = 0; i < c.n; ++i) {
        if (c.ch[ch][i] != 0.0f) return i;
      }
      return -1;
    };
    EXPECT_EQ(at(kL), 480);
    EXPECT_EQ(at(kR), 480);
    if (k > 4) {
      EXPECT_EQ(at(kC), 240);
      EXPECT_EQ(at(kSl), 48);
    } else {
      EXPECT_EQ(at(kSl), 0);  // the surround delays need more than 4 channels
    }
    if (k == 8) {
      EXPECT_EQ(at(kBl), 96);
    }
  }
}

TEST(GfxEngine, OutputLimitersOfAPairFollowTheSmallerGainFromTheNextFrame) {
  auto e = MakeGfx(2);
  BlockBuilder b = OnWithCode(2);
  b.Add(ModuleOutputLimiter, 1, {F(3, -12.0f)});
  Load(*e, b);
  // These two limiters are stepped beside the engine as its model, so their settings must match
  // what the loaded block gives the output stage.
  LookaheadLimiter refL, refR;
  const float thr = 0.5f * DbToGain(-12.0f);
  refL.Configure(20.5f, 100.7f, 1.0f, thr, 48000);
  refR.Configure(20.5f, 100.7f, 1.0f, thr, 48000);
  Channels c(2048);
  for (int i = 0; i < c.n; ++i) {
    // Only the left channel has peaks. The right one stays far below the threshold and would never
    // be attenuated by itself, so a drop in its gain can come only from the link.
    c.ch[kL][i] = i % 200 == 0 ? 0.9f : 0.01f;
    c.ch[kR][i] = 0.01f;
  }
  const Channels in = c;
  ProcessBlock(*e, c);
  bool attenuated = false;
  for (int i = 0; i < c.n; ++i) {
    const float wl = refL.Step(in.ch[kL][i]);
    const float wr = refR.Step(in.ch[kR][i]);
    const float g = refL.gain < refR.gain ? refL.gain : refR.gain;
    // The shared gain is stored after both steps have returned their samples, so it takes effect
    // from the next frame. Linking before the outputs are taken would shift the result by one
    // frame.
    refL.gain = refR.gain = g;
    ASSERT_EQ(c.ch[kL][i], wl) << i;
    ASSERT_EQ(c.ch[kR][i], wr) << i;
    attenuated = attenuated || g < 1.0f;
  }
  // Guards against an empty pass: if the gain had stayed at 1, the comparison above would say
  // nothing about the link.
  EXPECT_TRUE(attenuated);
}

TEST(GfxEngine, OffWithOutputWhileOffRunsTheOutputStageWithoutTheAgcsAndPostGain) {
  for (bool whileOff : {false, true}) {
    auto e = MakeGfx(2);
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(3, whileOff ? 1 : 0)});
    // Two opposite gains are set, and only the -6 dB one may show in the result. If the +6 dB post
    // gain ran as well, the two would nearly cancel and the output would be close to the plain
    // 0.5.
    b.Add(ModuleTrims, 2, {F(0, -6.0f), F(5, 6.0f)});
    b.Add(ModuleAgcCut, 1, {});
    Load(*e, b);
    Channels c = Channels::Constant(32, {0.5f, 0.5f, 0, 0, 0, 0, 0, 0});
    ProcessBlock(*e, c);
    EXPECT_EQ(c.ch[kL][31], whileOff ? 0.5f * DbToGain(-6.0f) : 0.5f);
  }
}

TEST(GfxEngine, OneSidedBlocksTakeOnlyTheFillAndReducedPaths) {
  auto e = MakeGfx(4);
  BlockBuilder b = OnWithCode(4);
  b.Add(ModuleLowPass, 1, {F(0, 200.0f)});
  b.Add(ModuleTrims, 2, {F(0, -6.0f)});
  b.Add(ModuleLevels, 2, {F(0, 50.0f)});
  Load(*e, b);
  Channels c = Channels::Noise(512, 3);
  c.ch[kR].assign(512, 0.0f);
  const Channels in = c;
  ProcessBlock(*e, c);
  // The level of 50 still applies on this path, while the low-pass and the -6 dB trim leave no
  // trace: the output is exactly half the input.
  for (int i = 0; i < c.n; ++i) ASSERT_EQ(c.ch[kL][i], in.ch[kL][i] * 0.5f);
  // A two-sided block goes through the low-pass and the trim.
  Channels d = Channels::Noise(512, 4);
  const Channels din = d;
  ProcessBlock(*e, d);
  // The level alone would give exactly half the input's RMS, so falling below that needs the
  // stages that the one-sided block skipped.
  EXPECT_LT(Rms(d.ch[kL]), 0.5 * Rms(din.ch[kL]));
}

TEST(GfxEngine, ReducedPathHighPassesFollowTheLfeDerivationSwitches) {
  for (bool switches : {false, true}) {
    auto e = MakeGfx(6);
    BlockBuilder b = OnWithCode(6);
    b.Add(ModuleLfeDerivation, 2, {I(1, switches ? 1 : 0), I(2, switches ? 1 : 0)});
    b.Add(ModuleCrossover, 2, {F(0, 150.0f)});  // designed, not enabled
    Load(*e, b);
    // Copies taken before any audio runs have the engine's coefficients and the same starting
    // state, so stepping them along with the input reproduces the expected samples exactly.
    SymmetricBiquad crossover = e->stages().crossover[0];
    SymmetricBiquad centre = e->stages().centreHighPass;
    Channels c = Channels::Noise(400, 30);
    c.ch[kR].assign(400, 0.0f);  // one-sided
    const Channels in = c;
    ProcessBlock(*e, c);
    for (int i = 0; i < c.n; ++i) {
      ASSERT_EQ(c.ch[kL][i], switches ? crossover.Step(in.ch[kL][i]) : in.ch[kL][i]) << i;
      ASSERT_EQ(c.ch[kC][i], switches ? centre.Step(in.ch[kC][i]) : in.ch[kC][i]) << i;
    }
  }
}

TEST(GfxEngine, EnginesOnTwoThreadsGiveTheResultsOfOneThread) {
  // Four engines get the same setup: two run on threads and two provide the single-threaded
  // results. State shared between engines would make the concurrent runs differ.
  auto setUp = [] {
    auto e = MakeGfx(8);
    BlockBuilder b = OnWithCode(8);
    b.Add(ModuleWidening, 1, {F(3, -6.0f)});
    b.Add(ModuleMidChain, 1, {F(0, -6.0f)});
    b.Add(ModuleSurroundInjection, 1, {F(3, -3.0f)});
    Load(*e, b);
    return e;
  };
  auto runMany = [](GfxEngine& e, std::uint32_t seed) {
    std::vector<float> out;
    for (int blk = 0; blk < 60; ++blk) {
      // Each block has its own seed. The runs use 100 to 159 and 900 to 959, which do not overlap,
      // so audio leaking from one engine to the other would not match.
      Channels c = Channels::Noise(480, seed + static_cast<std::uint32_t>(blk));
      ProcessBlock(e, c);
      for (auto& v : c.ch) out.insert(out.end(), v.begin(), v.end());
    }
    return out;
  };
  auto a = setUp(), b = setUp(), ra = setUp(), rb = setUp();
  const auto wantA = runMany(*ra, 100);
  const auto wantB = runMany(*rb, 900);
  std::vector<float> gotA, gotB;
  std::thread ta([&] { gotA = runMany(*a, 100); });
  std::thread tb([&] { gotB = runMany(*b, 900); });
  // Both joins must come before the comparison, since the threads write the result vectors through
  // references.
  ta.join();
  tb.join();
  EXPECT_EQ(gotA, wantA);
  EXPECT_EQ(gotB, wantB);
}

}  // namespace
}  // namespace qx
