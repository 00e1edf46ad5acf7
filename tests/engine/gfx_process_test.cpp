// Main engine: content layout, mono detection and the pseudo-stereo ramp, the branch into the
// fill path and the gates of the main chain.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"
#include "engine/gfx_fixture.h"

namespace qx {
namespace {

using namespace test;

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

}  // namespace
}  // namespace qx
