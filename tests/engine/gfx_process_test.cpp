// Main engine: content layout, mono detection and the pseudo-stereo ramp, the branch into the
// fill path and the gates of the main chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"
#include "engine/gfx_fixture.h"

namespace qx {
namespace {

using namespace test;

// Every sample +0.0, bit for bit.
bool AllPositiveZero(const std::vector<float>& v) {
  for (float x : v) {
    if (std::bit_cast<std::uint32_t>(x) != 0) return false;
  }
  return true;
}

TEST(GfxLayout, DetectsStereoContentAndTradesSurroundForBack) {
  struct Case {
    const char* what;
    bool silentCentre, silentSurround, silentBack;
    int layout;
    bool traded;
  };
  const Case cases[] = {
      {"all channels", false, false, false, 8, false},
      {"silent C and LFE", true, false, false, 2, false},
      {"silent SL", false, true, false, 6, true},
      {"silent SL and BL", false, true, true, 6, false},
      {"silent BL", false, false, true, 6, false},
  };
  for (const Case& k : cases) {
    auto e = MakeGfx(8);
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(0, 6)});  // no back pair: the end rules clear what is taken as back
    Load(*e, b);
    Channels c = Channels::Noise(400, 5);
    if (k.silentCentre) c.ch[kC].assign(400, 0.0f), c.ch[kLfe].assign(400, 0.0f);
    if (k.silentSurround) c.ch[kSl].assign(400, 0.0f);
    if (k.silentBack) c.ch[kBl].assign(400, 0.0f);
    const Channels in = c;
    ProcessBlock(*e, c);
    EXPECT_EQ(e->contentLayout(), k.layout) << k.what;
    // Traded: the buffers passed as BL, BR carry the surround content and survive.
    EXPECT_EQ(c.ch[kBr] == in.ch[kBr], k.traded) << k.what;
    EXPECT_EQ(c.ch[kSr] == in.ch[kSr], !k.traded) << k.what;
  }
}

TEST(GfxLayout, SurroundSynthesisOfStereoContentAndRearFillOfMultichannelContent) {
  // Layout 2: SL, SR from the side signal of L and R, times the surround gain.
  auto e = MakeGfx(6);
  BlockBuilder b = OnWithCode(6, 1);
  b.Add(ModuleSurroundSynthesis, 2, {F(0, 0.0f), F(1, -6.0f)});
  Load(*e, b);
  Channels c = Channels::Constant(32, {0.5f, 0.25f, 0, 0, 0, 0, 0, 0});
  ProcessBlock(*e, c);
  ASSERT_EQ(e->contentLayout(), 2);
  EXPECT_NEAR(c.ch[kSl][9], 0.125 * DbToGain(-6.0f), 1e-7);
  EXPECT_NEAR(c.ch[kSr][9], -0.125 * DbToGain(-6.0f), 1e-7);

  // Layout 6 with the engine off: the fill path feeds the surround pair from the front and
  // the centre.
  auto f = MakeGfx(6);
  BlockBuilder r;
  r.Add(ModuleConfig, 2, {I(0, 6)});
  r.Add(ModuleRearFill, 1, {F(2, -6.0f), F(3, 0.0f)});
  Load(*f, r);
  Channels d = Channels::Constant(32, {0.5f, 0.25f, 0.125f, 0.0625f, 0.25f, 0.5f, 0, 0});
  ProcessBlock(*f, d);
  ASSERT_EQ(f->contentLayout(), 6);
  const double centre = 0.125 * (DbToGain(-6.0f) * 0.707);
  EXPECT_NEAR(d.ch[kSl][3], 0.25 + 0.5 + centre, 1e-6);
  EXPECT_NEAR(d.ch[kSr][3], 0.5 + 0.25 + centre, 1e-6);
  EXPECT_EQ(d.ch[kL][3], 0.5f);
}

TEST(GfxLayout, ALayoutChangeReselectsTheSynthesisInjectionGains) {
  auto e = MakeGfx(8);
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, 8)});
  b.Add(ModuleSurroundSynthesis, 2, {F(0, -6.0f), F(2, -12.0f)});
  b.Add(ModuleBackSynthesis, 2, {F(0, -6.0f), F(2, -12.0f)});
  Load(*e, b);
  Channels c = Channels::Noise(64, 6);
  c.ch[kSl].assign(64, 0.0f);  // layout 6
  ProcessBlock(*e, c);
  ASSERT_EQ(e->contentLayout(), 6);
  EXPECT_EQ(e->stages().surroundSynthesis.gain, -DbToGain(-12.0f));
  EXPECT_EQ(e->stages().backSynthesis.gain, -DbToGain(-6.0f));
  // Calls without frames carry no content to judge by: the layout and the gains stay.
  for (int frames : {0, -5}) {
    e->Process(c.p(0), c.p(1), c.p(2), c.p(3), c.p(4), c.p(5), c.p(6), c.p(7), frames);
    ASSERT_EQ(e->contentLayout(), 6);
    EXPECT_EQ(e->stages().backSynthesis.gain, -DbToGain(-6.0f));
  }
  Channels d = Channels::Noise(64, 7);
  ProcessBlock(*e, d);
  ASSERT_EQ(e->contentLayout(), 8);
  EXPECT_EQ(e->stages().surroundSynthesis.gain, -DbToGain(-12.0f));
  EXPECT_EQ(e->stages().backSynthesis.gain, -DbToGain(-12.0f));
  Channels s = Channels::Noise(64, 8);
  s.ch[kC].assign(64, 0.0f);
  s.ch[kLfe].assign(64, 0.0f);
  ProcessBlock(*e, s);
  ASSERT_EQ(e->contentLayout(), 2);
  EXPECT_EQ(e->stages().surroundSynthesis.gain, -DbToGain(-6.0f));
}

TEST(GfxMono, DeclaresMonoAfterTheShortHoldAndWaitsTheLongHoldAfterAPeriodEnds) {
  auto e = MakeGfx(2);
  BlockBuilder b;
  b.Add(ModulePseudoStereo, 2, {F(3, 1.0f), F(4, 1.0f)});  // 48 and 48000 samples
  Load(*e, b);
  ASSERT_EQ(e->words().shortHold, 48u);
  ASSERT_EQ(e->words().longHold, 48000u);
  for (int i = 1; i <= 60; ++i) {
    ASSERT_EQ(e->DetectMono(0.1f, 0.1f), i >= 48 ? 1 : 0) << i;
  }
  // A strong side signal ends the period once the side envelope has risen.
  int ended = 0;
  for (int i = 1; i < 5000 && ended == 0; ++i) {
    if (e->DetectMono(0.1f, -0.1f) == 0) ended = i;
  }
  ASSERT_GT(ended, 0);
  EXPECT_EQ(e->DetectMono(0.1f, -0.1f), 0);
  // Mono again: accepted only once more than the long hold has passed since the end.
  int frames = 1;  // the frame that ended the period counts from 0, the one above was 1
  int first = 0;
  for (int i = 0; i < 60000 && first == 0; ++i) {
    ++frames;
    if (e->DetectMono(0.1f, 0.1f) == 1) first = frames;
  }
  EXPECT_EQ(first, 48001);
}

TEST(GfxMono, AFreshEngineIsArmedAndLetsAStereoSignalGo) {
  // Before any stream or reset: counter 0 and the long hold already passed, so mono content
  // is declared after the short hold (5 ms at 48000 Hz).
  GfxEngine fresh;
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(fresh.DetectMono(0.1f, 0.1f), i >= 240 ? 1 : 0) << i;
  // A stereo signal from the start: the side envelope rises from its floor, so the detector
  // may report mono only briefly and then lets go for good.
  GfxEngine stereo;
  int last = 0;
  for (int i = 1; i <= 20000; ++i) {
    if (stereo.DetectMono(0.1f, 0.05f) == 1) last = i;
  }
  EXPECT_LT(last, 2000);
}

TEST(GfxMono, PseudoStereoRampRisesWhileMonoAndDecaysAfter) {
  auto e = MakeGfx(2);
  Load(*e, OnWithCode(2));
  auto frame = [&](float l, float r) {
    Channels c = Channels::Constant(1, {l, r, 0, 0, 0, 0, 0, 0});
    ProcessBlock(*e, c);
    return c;
  };
  for (int i = 1; i < 240; ++i) {
    const Channels c = frame(0.3f, 0.3f);
    ASSERT_EQ(c.ch[kL][0], c.ch[kR][0]);  // silent until the detector reports mono
  }
  EXPECT_EQ(e->words().pseudoStereoRamp, 1e-5f);
  int steps = 0;
  while (e->words().pseudoStereoRamp < 1.0f && steps < 5000) {
    frame(0.3f, 0.3f);
    ++steps;
  }
  EXPECT_EQ(steps, 1158);
  EXPECT_GT(e->words().pseudoStereoRamp, 1.0f);
  EXPECT_LT(e->words().pseudoStereoRamp, 1.01f);
  frame(0.3f, 0.3f);
  EXPECT_EQ(e->words().pseudoStereoRamp, 1.0f);
  MeterBlock m;
  e->GetMeterData(&m);
  EXPECT_EQ(m.words[8], 2.0f);

  // Stereo content: once the detector lets go, the ramp decays by 0.99 per frame.
  int leave = 0;
  while (e->words().pseudoStereoRamp == 1.0f && leave < 5000) {
    frame(0.3f, -0.3f);
    ++leave;
  }
  int decay = 1;
  while (e->words().pseudoStereoRamp > 1e-5f && decay < 5000) {
    frame(0.3f, -0.3f);
    ++decay;
  }
  EXPECT_EQ(decay, 1146);
  e->GetMeterData(&m);
  EXPECT_EQ(m.words[8], 1.0f);
}

// An envelope that overflowed starts over from where a fresh detector starts. A mid envelope
// stuck at infinity would hold every later block as mono, a side envelope stuck there would
// never let a block be mono again; after the reset the detector follows the content after the
// overflow as a fresh engine does.
TEST(GfxMono, AnOverflowedEnvelopeStartsOverAsInAFreshDetector) {
  struct Case {
    const char* what;
    float l, r;  // huge samples whose sum or difference overflows
    int frames;  // how many of them, in blocks of 2000 at most
    bool monoAfter;
  };
  const Case cases[] = {
      // The mid envelope takes |l + r| at once.
      {"mid envelope", 2e38f, 2e38f, 1, false},
      // The side envelope rises by 1 % a frame: about 11100 frames from its floor.
      {"side envelope", 3e38f, -3e38f, 12000, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    auto hit = MakeGfx(2), fresh = MakeGfx(2);
    Load(*hit, OnWithCode(2));
    Load(*fresh, OnWithCode(2));
    for (int done = 0; done < t.frames; done += 2000) {
      Channels c =
          Channels::Constant(std::min(2000, t.frames - done), {t.l, t.r, 0, 0, 0, 0, 0, 0});
      ProcessBlock(*hit, c);
      ASSERT_EQ(c.ch[kL][0], t.l);  // nothing else here overflows
    }
    // Stereo content then goes mono briefly and is let go; mono content is declared mono.
    for (int blk = 0; blk < 30; ++blk) {
      Channels a = Channels::Noise(480, 70 + static_cast<std::uint32_t>(blk), 0.4f);
      if (t.monoAfter) a.ch[kR] = a.ch[kL];
      Channels b = a;
      ProcessBlock(*hit, a);
      ProcessBlock(*fresh, b);
      ASSERT_EQ(a.ch[kL], b.ch[kL]) << blk;
      ASSERT_EQ(a.ch[kR], b.ch[kR]) << blk;
    }
    EXPECT_EQ(hit->words().pseudoStereoRamp, fresh->words().pseudoStereoRamp);
    EXPECT_EQ(fresh->words().pseudoStereoRamp > 1e-5f, t.monoAfter);
  }
}

TEST(GfxChain, MidChainReplaceEndsTheBlockBeforeTheOutputStage) {
  auto e = MakeGfx(2);
  BlockBuilder b = OnWithCode(2);
  b.Add(ModuleMidChain, 1, {I(7, 1)});
  b.Add(ModuleTrims, 2, {F(0, -6.0f)});
  b.Add(ModuleLowPass, 1, {F(0, 100.0f)});
  Load(*e, b);
  Channels c = Channels::Noise(300, 9);
  const Channels in = c;
  ProcessBlock(*e, c);
  for (int i = 0; i < c.n; ++i) {
    const float mid = ((in.ch[kL][i] + in.ch[kR][i]) * 0.1f) * 0.5f;
    ASSERT_EQ(c.ch[kL][i], mid);
    ASSERT_EQ(c.ch[kR][i], mid);
  }
}

TEST(GfxChain, CentreOfStereoContentIsTheSumTimes0_707ThenTimesItsGain) {
  auto e = MakeGfx(6);
  BlockBuilder b = OnWithCode(6, 1);  // mode 1: no pseudo-stereo on the front pair
  b.Add(ModuleCentreSpread, 2, {F(1, -5.0f)});
  Load(*e, b);
  Channels c = Channels::Noise(1000, 12);
  c.ch[kC].assign(1000, 0.0f);
  c.ch[kLfe].assign(1000, 0.0f);
  const Channels in = c;
  ProcessBlock(*e, c);
  ASSERT_EQ(e->contentLayout(), 2);
  const float g = DbToGain(-5.0f);
  for (int i = 0; i < c.n; ++i) {
    const float sum = in.ch[kL][i] + in.ch[kR][i];
    ASSERT_EQ(c.ch[kC][i], (sum * 0.707f) * g) << i;  // two roundings, in this order
  }
}

TEST(GfxChain, ModeThreeAlwaysRunsTheBassShelves) {
  for (std::uint32_t mode : {0u, 3u}) {
    auto e = MakeGfx(2);
    BlockBuilder b = OnWithCode(2, mode);
    b.Add(ModuleBass, 1, {});
    Load(*e, b);
    // Blocks of two whole periods; the last one is measured.
    Channels c(1920);
    for (int blk = 0; blk < 3; ++blk) {
      c.ch[kL] = Sine(1920, 50.0, 48000.0);
      ProcessBlock(*e, c);
    }
    const double gainDb = 20.0 * std::log10(Rms(c.ch[kL]) / Rms(Sine(1920, 50.0, 48000.0)));
    // Defaults: a 1 dB shelf at half the bass blend.
    EXPECT_NEAR(gainDb, mode == 3 ? 0.5 : 0.0, 0.01) << mode;
  }
}

TEST(GfxChain, LfeDerivationFromTheCentreAloneLowPassesTheScaledCentre) {
  auto e = MakeGfx(6);
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, 6)});
  b.Add(ModuleLfeDerivation, 2, {F(0, 120.0f), I(2, 1), F(5, -6.0f)});
  Load(*e, b);
  SymmetricBiquad ref{};
  DesignLowPass(&ref, 120.0f, 0.707f, 48000.0f);
  for (int blk = 0; blk < 3; ++blk) {
    Channels c = Channels::Noise(256, 10 + static_cast<std::uint32_t>(blk));
    c.ch[kLfe].assign(256, 0.0f);
    const Channels in = c;
    ProcessBlock(*e, c);
    ASSERT_EQ(e->contentLayout(), 6);
    for (int i = 0; i < c.n; ++i) {
      ASSERT_EQ(c.ch[kLfe][i], ref.Step(in.ch[kC][i] * DbToGain(-6.0f)) + 0.0f) << i;
    }
  }
}

TEST(GfxChain, MuteAllSilencesEveryChannelAndKeepsTheLayout) {
  struct Case {
    const char* what;
    bool on;
  };
  const Case cases[] = {{"engine on, every stage on", true},
                        {"engine off, fill path and output stage", false}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    auto e = MakeGfx(8);
    BlockBuilder b = EverythingOn(8, 0);
    // Off: rear fill and copy upmix, with the output stage run while off.
    if (!t.on) b.Add(ModuleConfig, 2, {I(1, 0), I(3, 1)});
    b.Add(ModuleRearFill, 1, {F(2, -3.0f), F(3, -3.0f)});
    b.Add(ModuleCopyUpmix, 1, {});
    b.Add(ModuleConfig, 2, {I(5, 1)});  // the centre/LFE swap too
    b.Add(ModuleLevels, 2, {I(1, 1)});
    Load(*e, b);
    ASSERT_EQ(e->on(), t.on ? 1 : 0);
    ASSERT_EQ(e->contentLayout(), 8);
    for (int blk = 0; blk < 3; ++blk) {
      // Stereo content, which would set layout 2.
      Channels c = Channels::Noise(500, 60 + static_cast<std::uint32_t>(blk));
      c.ch[kC].assign(500, 0.0f);
      c.ch[kLfe].assign(500, 0.0f);
      ProcessBlock(*e, c);
      for (int ch = 0; ch < 8; ++ch) ASSERT_TRUE(AllPositiveZero(c.ch[ch])) << "channel " << ch;
      EXPECT_EQ(e->contentLayout(), 8);
    }
    BlockBuilder unmute;
    unmute.Add(ModuleLevels, 2, {I(1, 0)});
    Load(*e, unmute);
    // Unmuted, the layout follows the content and sound comes out (after the limiters'
    // look-ahead).
    Channels c(500);
    for (int blk = 0; blk < 4; ++blk) {
      c = Channels::Noise(500, 63 + static_cast<std::uint32_t>(blk));
      c.ch[kC].assign(500, 0.0f);
      c.ch[kLfe].assign(500, 0.0f);
      ProcessBlock(*e, c);
    }
    EXPECT_EQ(e->contentLayout(), 2);
    EXPECT_FALSE(AllPositiveZero(c.ch[kL]));
  }
}

// The mid chain's replace switch with multichannel content: where a centre is present the
// processed centre replaces C and the block ends there (the fronts pass, no output stage);
// without one the mid of L and R replaces both.
TEST(GfxChain, MidChainReplaceOfMultichannelContentEndsTheBlock) {
  struct Case {
    const char* what;
    std::uint32_t code;
    bool centre;
  };
  const Case cases[] = {{"centre present", 6, true}, {"no centre", 4, false}};
  const float input = DbToGain(-12.0f), multi = DbToGain(-5.0f);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    auto e = MakeGfx(6);
    BlockBuilder b = OnWithCode(t.code, 1);
    b.Add(ModuleMidChain, 1, {F(0, -12.0f), I(1, 1), F(2, 150.0f), I(7, 1)});
    b.Add(ModuleCentreSpread, 2, {F(2, -5.0f)});
    // Output-stage work that must not happen.
    b.Add(ModuleTrims, 2, {F(0, -6.0f), F(1, -6.0f), F(2, -6.0f)});
    b.Add(ModuleLowPass, 1, {F(0, 100.0f)});
    b.Add(ModuleLevels, 2, {F(0, 50.0f)});
    Load(*e, b);
    SymmetricBiquad hp{};
    DesignHighPass(&hp, 150.0f, 0.707f, 48000.0f);
    for (int n : {300, 517}) {
      Channels c = Channels::Noise(n, 80 + static_cast<std::uint32_t>(n));
      const Channels in = c;
      ProcessBlock(*e, c);
      ASSERT_EQ(e->contentLayout(), 6);
      for (int ch : {kSl, kSr}) ASSERT_EQ(c.ch[ch], in.ch[ch]);
      for (int i = 0; i < n; ++i) {
        if (t.centre) {
          ASSERT_EQ(c.ch[kC][i], hp.Step((in.ch[kC][i] * multi) * input)) << i;
          ASSERT_EQ(c.ch[kL][i], in.ch[kL][i]) << i;
          ASSERT_EQ(c.ch[kR][i], in.ch[kR][i]) << i;
          ASSERT_EQ(c.ch[kLfe][i], in.ch[kLfe][i]) << i;
        } else {
          const float mid = hp.Step((in.ch[kL][i] + in.ch[kR][i]) * input) * 0.5f;
          ASSERT_EQ(c.ch[kL][i], mid) << i;
          ASSERT_EQ(c.ch[kR][i], mid) << i;
        }
      }
      if (!t.centre) {
        EXPECT_TRUE(AllPositiveZero(c.ch[kC]));
        EXPECT_TRUE(AllPositiveZero(c.ch[kLfe]));
      }
    }
  }
}

// Stereo content on eight channels: each rear pair is the fronts with the mid taken out by
// its own injection gain, times its own pair gain; without a back pair BL, BR stay silent.
TEST(GfxChain, RearPairsOfStereoContentAreTheFrontsSynthesisTimesTheirGains) {
  struct Case {
    const char* what;
    std::uint32_t code;
    bool back;
  };
  const Case cases[] = {{"back pair", 8, true}, {"no back pair", 6, false}};
  const float surroundMid = -DbToGain(-4.0f) * 0.5f, surroundGain = DbToGain(-6.0f);
  const float backMid = -DbToGain(-8.0f) * 0.5f, backGain = DbToGain(-3.0f);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    auto e = MakeGfx(8);
    BlockBuilder b = OnWithCode(t.code, 1);
    // The second injection gains (multichannel cases) must not be taken.
    b.Add(ModuleSurroundSynthesis, 2, {F(0, -4.0f), F(1, -6.0f), F(2, -20.0f)});
    b.Add(ModuleBackSynthesis, 2, {F(0, -8.0f), F(1, -3.0f), F(2, -20.0f)});
    Load(*e, b);
    for (int n : {256, 411}) {
      Channels c = Channels::Noise(n, 90 + static_cast<std::uint32_t>(n));
      c.ch[kC].assign(static_cast<std::size_t>(n), 0.0f);
      c.ch[kLfe].assign(static_cast<std::size_t>(n), 0.0f);
      const Channels in = c;
      ProcessBlock(*e, c);
      ASSERT_EQ(e->contentLayout(), 2);
      for (int i = 0; i < n; ++i) {
        const float l = in.ch[kL][i], r = in.ch[kR][i];
        ASSERT_EQ(c.ch[kSl][i], ((l + r) * surroundMid + l) * surroundGain) << i;
        ASSERT_EQ(c.ch[kSr][i], ((l + r) * surroundMid + r) * surroundGain) << i;
        ASSERT_EQ(c.ch[kBl][i], t.back ? ((l + r) * backMid + l) * backGain : 0.0f) << i;
        ASSERT_EQ(c.ch[kBr][i], t.back ? ((l + r) * backMid + r) * backGain : 0.0f) << i;
      }
    }
  }
}

// 6-channel content on eight channels with the engine on: the surround pair (as traded) times
// 0.707 is copied into the back pair, then each pair takes its own synthesis of the fronts at
// its mix gain (the surround's second injection gain, the back's first, for layout 6).
TEST(GfxChain, SixChannelContentOnEightChannelsSharesTheSurroundWithTheBackPair) {
  struct Case {
    const char* what;
    int silent;
    int surround, back;  // the channels carrying each pair
  };
  const Case cases[] = {{"BL silent", kBl, kSl, kBl}, {"SL silent, pairs traded", kSl, kBl, kSl}};
  const float surroundMid = -DbToGain(-4.0f) * 0.5f, surroundMix = DbToGain(-6.0f);
  const float backMid = -DbToGain(-8.0f) * 0.5f, backMix = DbToGain(-2.0f);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    auto e = MakeGfx(8);
    BlockBuilder b = OnWithCode(8, 1);
    b.Add(ModuleSurroundSynthesis, 2, {F(0, -20.0f), F(2, -4.0f), F(3, -6.0f)});
    b.Add(ModuleBackSynthesis, 2, {F(0, -8.0f), F(2, -20.0f), F(3, -2.0f)});
    Load(*e, b);
    for (int n : {256, 333}) {
      Channels c = Channels::Noise(n, 120 + static_cast<std::uint32_t>(n));
      c.ch[t.silent].assign(static_cast<std::size_t>(n), 0.0f);
      const Channels in = c;
      ProcessBlock(*e, c);
      ASSERT_EQ(e->contentLayout(), 6);
      for (int ch : {kL, kR, kC, kLfe}) ASSERT_EQ(c.ch[ch], in.ch[ch]);
      for (int i = 0; i < n; ++i) {
        const float l = in.ch[kL][i], r = in.ch[kR][i];
        const float sl = in.ch[t.surround][i] * 0.707f, sr = in.ch[t.surround + 1][i] * 0.707f;
        ASSERT_EQ(c.ch[t.surround][i], surroundMix * ((l + r) * surroundMid + l) + sl) << i;
        ASSERT_EQ(c.ch[t.surround + 1][i], surroundMix * ((l + r) * surroundMid + r) + sr) << i;
        ASSERT_EQ(c.ch[t.back][i], backMix * ((l + r) * backMid + l) + sl) << i;
        ASSERT_EQ(c.ch[t.back + 1][i], backMix * ((l + r) * backMid + r) + sr) << i;
      }
    }
  }
}

TEST(GfxFill, RearFillOfAnEngineThatIsOffFeedsTheRearByLayout) {
  // Constant channels 1, 2, 4, 8, 16, 32, 64, 128 (some silenced to select the layout);
  // centre-to-rear -6 dB, front-to-rear -3 dB; levels 1, so the fill is all that changes.
  const float cr = DbToGain(-6.0f), fr = DbToGain(-3.0f);
  const float crk = cr * 0.707f, frk = fr * 0.707f;
  struct Case {
    const char* what;
    int k;
    std::uint32_t code;
    bool silentCentre, silentBack;
    int layout;
    float out[8];
  };
  const Case cases[] = {
      {"back pair, layout 8", 8, 8, false, false, 8,
       {1, 2, 4, 8, 16, 32, ((64.0f * fr + 1.0f) + 4.0f * crk) + 16.0f * frk,
        ((128.0f * fr + 2.0f) + 4.0f * crk) + 32.0f * frk}},
      {"back pair, layout 6", 8, 8, false, true, 6,
       {1, 2, 4, 8, 16, 32, (1.0f + 4.0f * crk) + 16.0f * frk, (2.0f + 4.0f * crk) + 32.0f * frk}},
      {"back pair, layout 2", 8, 8, true, false, 2, {1, 2, 0, 0, 16, 32, 1, 2}},
      {"surround pair, layout 8", 8, 6, false, false, 8,
       {1, 2, 4, 8, ((16.0f * frk + 64.0f * frk) + 1.0f) + 4.0f * crk,
        ((32.0f * frk + 128.0f * frk) + 2.0f) + 4.0f * crk, 0, 0}},
      {"surround pair, layout 6", 6, 6, false, false, 6,
       {1, 2, 4, 8, (16.0f * fr + 1.0f) + 4.0f * crk, (32.0f * fr + 2.0f) + 4.0f * crk, 0, 0}},
      {"surround pair, layout 2", 6, 6, true, false, 2, {1, 2, 0, 0, 1, 2, 0, 0}},
  };
  for (const Case& k : cases) {
    auto e = MakeGfx(k.k);
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(0, k.code)});
    b.Add(ModuleRearFill, 1, {F(2, -6.0f), F(3, -3.0f)});
    Load(*e, b);
    Channels c = Channels::Constant(20, {1, 2, 4, 8, 16, 32, 64, 128});
    if (k.silentCentre) c.ch[kC].assign(20, 0.0f), c.ch[kLfe].assign(20, 0.0f);
    if (k.silentBack) c.ch[kBl].assign(20, 0.0f);
    ProcessBlock(*e, c);
    ASSERT_EQ(e->contentLayout(), k.layout) << k.what;
    for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(c.ch[ch][7], k.out[ch]) << k.what << " channel " << ch;
  }
}

TEST(GfxFill, CopyUpmixSpreadsStereoContentOverThePresentChannels) {
  auto e = MakeGfx(8);
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, 6)});
  b.Add(ModuleCopyUpmix, 1, {F(0, -3.0f), F(2, -6.0f)});
  Load(*e, b);
  Channels c = Channels::Noise(128, 11);
  for (int ch = kC; ch <= kBr; ++ch) c.ch[ch].assign(128, 0.0f);
  const Channels in = c;
  ProcessBlock(*e, c);
  ASSERT_EQ(e->contentLayout(), 2);
  const double front = DbToGain(-3.0f), rear = DbToGain(-6.0f);
  for (int i = 0; i < c.n; i += 7) {
    const double l = in.ch[kL][i], r = in.ch[kR][i];
    EXPECT_NEAR(c.ch[kL][i], l * front, 1e-6);
    EXPECT_NEAR(c.ch[kSl][i], l * rear * front, 1e-6);
    EXPECT_NEAR(c.ch[kSr][i], r * rear * front, 1e-6);
    EXPECT_NEAR(c.ch[kC][i], (l + r) * 0.707 * front, 1e-6);
    EXPECT_EQ(c.ch[kBl][i], 0.0f);  // no back pair in code 6
  }
}

// The rear copies of the fronts, taken before the bass stage (switch B 0) or after it (switch
// B 1), and with switch A 0 and B 1 the bass stage acting on the copies instead of the fronts.
// The copies go to the back pair where there is one, else on to the surround pair. The bass
// stage (low shelves, then the enhancer) is driven here from a copy of the engine's own.
TEST(GfxFill, RearFillCopiesTheFrontsAroundTheBassStageOrGivesTheCopiesTheBass) {
  struct Layout {
    int k;
    std::uint32_t code;
    int rear;  // the channel of the pair that takes the copies
  };
  const Layout layouts[] = {{6, 6, kSl}, {8, 8, kBl}};
  struct Switches {
    const char* what;
    std::uint32_t a, b;
    bool frontsBassed, rearBassed;
  };
  const Switches switches[] = {{"copy before the bass", 0, 0, true, false},
                               {"copy after the bass", 1, 1, true, true},
                               {"bass on the copies", 0, 1, false, true}};
  for (const Layout& lay : layouts) {
    for (const Switches& sw : switches) {
      SCOPED_TRACE(std::to_string(lay.k) + " channels, " + sw.what);
      auto e = MakeGfx(lay.k);
      BlockBuilder b = OnWithCode(lay.code, 1);
      b.Add(ModuleBass, 1, {I(19, 1), I(20, 1), F(21, 200.0f), F(22, 6.0f)});
      b.Add(ModuleRearFill, 1, {I(0, sw.a), I(1, sw.b)});
      Load(*e, b);
      GeneralBiquad shelf[2] = {};
      for (GeneralBiquad& s : shelf) DesignLowShelf(&s, 200.0f, 6.0f * 0.5f, 48000.0f);
      BassEnhancer enhancer = e->stages().bassEnhancer;
      for (int n : {480, 1001, 77}) {
        Channels c = Channels::Noise(n, 100 + static_cast<std::uint32_t>(n));
        const Channels in = c;
        ProcessBlock(*e, c);
        ASSERT_EQ(e->contentLayout(), lay.k);
        std::vector<float> l = in.ch[kL], r = in.ch[kR];
        shelf[0].Process(l.data(), n);
        shelf[1].Process(r.data(), n);
        enhancer.Process(l.data(), r.data(), n);
        ASSERT_NE(l, in.ch[kL]);
        EXPECT_EQ(c.ch[kL], sw.frontsBassed ? l : in.ch[kL]);
        EXPECT_EQ(c.ch[kR], sw.frontsBassed ? r : in.ch[kR]);
        EXPECT_EQ(c.ch[lay.rear], sw.rearBassed ? l : in.ch[kL]);
        EXPECT_EQ(c.ch[lay.rear + 1], sw.rearBassed ? r : in.ch[kR]);
      }
    }
  }
}

// Copy upmix of 6-channel content on eight channels: the surround pair (as traded) times
// 0.707, copied into the back pair; the stereo-content levels play no part. Without a back
// pair nothing is copied. One-sided blocks of an engine that is on take the same path.
TEST(GfxFill, CopyUpmixOfSixChannelContentCopiesTheScaledSurroundIntoTheBackPair) {
  struct Case {
    const char* what;
    std::uint32_t code;
    bool on;
    int silent;  // the channel silenced to select layout 6 (or the one-sided block)
    // SL, SR, BL and BR are the input channel `from` times `gain`; the others pass.
    int from[4];
    float gain[4];
  };
  const float s = 0.707f;
  const Case cases[] = {
      {"BL silent", 8, false, kBl, {kSl, kSr, kSl, kSr}, {s, s, s, s}},
      {"SL silent, pairs traded", 8, false, kSl, {kBl, kBr, kBl, kBr}, {s, s, s, s}},
      {"no back pair", 6, false, kBl, {kSl, kSr, kBl, kBr}, {1, 1, 0, 0}},
      {"one-sided, engine on", 8, true, kR, {kSl, kSr, kSl, kSr}, {s, s, s, s}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    auto e = MakeGfx(8);
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(0, t.code), I(1, t.on ? 1u : 0u)});
    b.Add(ModuleCopyUpmix, 1, {F(0, -3.0f), F(1, -4.0f), F(2, -6.0f)});
    Load(*e, b);
    Channels c = Channels::Noise(300, 110);
    c.ch[t.silent].assign(300, 0.0f);
    if (t.on) c.ch[kBl].assign(300, 0.0f);  // layout 6 as well
    const Channels in = c;
    ProcessBlock(*e, c);
    ASSERT_EQ(e->contentLayout(), 6);
    for (int ch = 0; ch < 8; ++ch) {
      for (int i = 0; i < c.n; ++i) {
        const float want = ch < kSl ? in.ch[ch][i] : in.ch[t.from[ch - kSl]][i] * t.gain[ch - kSl];
        ASSERT_EQ(c.ch[ch][i], want) << "channel " << ch << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qx
