// Main engine modules: words, conversions and what each stage audibly does.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"
#include "engine/gfx_fixture.h"
#include "support/section_response.h"

namespace qx {
namespace {

using namespace test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gain in dB of a sine of `freq` through the engine's L channel, measured on the last of
// several blocks of `block` frames.
double SineGainDb(GfxEngine& e, double freq, int block = 1920, int blocks = 4) {
  Channels c(block);
  for (int b = 0; b < blocks; ++b) {
    c.ch[kL] = Sine(block, freq, 48000.0, 0.25);
    c.ch[kR] = c.ch[kL];
    ProcessBlock(e, c);
  }
  return 20.0 * std::log10(Rms(c.ch[kL]) / Rms(Sine(block, freq, 48000.0, 0.25)));
}

bool SameCoefficients(const SymmetricBiquad& a, const SymmetricBiquad& b) {
  return a.a1 == b.a1 && a.a2 == b.a2 && a.b0 == b.b0 && a.b1 == b.b1;
}

SymmetricBiquad HighPass(float f, float q) {
  SymmetricBiquad h{};
  DesignHighPass(&h, f, q, 48000.0f);
  return h;
}

// Magnitude of a section's response at `freq` (48000 Hz), from its coefficients.
double Magnitude(double b0, double b1, double b2, double a1, double a2, double freq) {
  return std::abs(test::SectionResponse(b0, b1, b2, a1, a2, freq, 48000.0));
}
double Magnitude(const SymmetricBiquad& f, double freq) {
  return Magnitude(f.b0, f.b1, f.b0, f.a1, f.a2, freq);
}
double MagnitudeDb(const GeneralBiquad& f, double freq) {
  return 20.0 * std::log10(Magnitude(f.b0, f.b1, f.b2, f.a1, f.a2, freq));
}
double MagnitudeDb(const ShelfBiquad& f, double freq) {
  return 20.0 * std::log10(Magnitude(f.b0, f.b1, f.b2, f.a1, f.a2, freq));
}

TEST(GfxConfig, SpeakerCodesDecodeIntoPresenceFlags) {
  // code: centre, LFE, surround, back
  const int table[][5] = {{2, 0, 0, 0, 0},  {3, 0, 1, 0, 0},  {4, 0, 0, 1, 0},  {5, 1, 0, 0, 0},
                          {6, 1, 1, 1, 0},  {7, 1, 1, 0, 0},  {8, 1, 1, 1, 1},  {9, 0, 1, 1, 0},
                          {10, 1, 0, 1, 0}, {11, 0, 0, 1, 1}, {12, 0, 1, 1, 1}, {13, 1, 0, 1, 1}};
  GfxEngine e;
  for (const auto& row : table) {
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(0, static_cast<std::uint32_t>(row[0]))});
    Load(e, b);
    const SpeakerLayout& s = e.speakers();
    EXPECT_EQ(s.code, row[0]);
    EXPECT_EQ(s.hasCentre, row[1]) << row[0];
    EXPECT_EQ(s.hasLfe, row[2]) << row[0];
    EXPECT_EQ(s.hasSurround, row[3]) << row[0];
    EXPECT_EQ(s.hasBack, row[4]) << row[0];
  }
  for (std::uint32_t bad : {14u, 1u, 0xFFFFFFFFu}) {
    BlockBuilder b;
    b.Add(ModuleConfig, 2, {I(0, bad)});
    Load(e, b);
    EXPECT_EQ(e.speakers().code, 2);
    EXPECT_EQ(e.speakers().hasCentre + e.speakers().hasLfe + e.speakers().hasSurround +
                  e.speakers().hasBack,
              0);
  }
}

TEST(GfxConfig, SwitchingOnFromOffResetsOnceAndAgainDoesNothing) {
  auto e = MakeGfx(2);
  auto& agc = const_cast<LevelControl&>(e->stages().agcCut);
  agc.gain = 3.0f;
  Load(*e, OnWithCode(2));
  EXPECT_EQ(agc.gain, 1.0f);
  agc.gain = 3.0f;
  Load(*e, OnWithCode(2));
  EXPECT_EQ(agc.gain, 3.0f);
}

TEST(GfxRouting, DelayTimesFromOutsideAreSanitised) {
  struct Case {
    float ms;
    float stored;
    int length;
  };
  const Case cases[] = {{10.0f, 10.0f, 481}, {kNaN, 0.0f, 2880}, {-5.0f, 0.0f, 2880},
                        {5000.0f, 1000.0f, 48001}, {std::numeric_limits<float>::infinity(),
                                                    1000.0f, 48001}};
  for (const Case& k : cases) {
    auto e = MakeGfx(2);
    BlockBuilder b;
    b.Add(ModuleDelays, 2, {F(0, k.ms)});
    Load(*e, b);
    EXPECT_EQ(e->words().delays.front, k.stored) << k.ms;
    // A 0 ms time at the constructed rate keeps the constructed line.
    EXPECT_EQ(e->stages().delay[0].length, k.length) << k.ms;
  }
}

TEST(GfxRouting, SwitchWordsTakeAnyNonZeroBitPatternAsOn) {
  // 0x80000000 is -0.0f: non-zero as an integer, so on, though it compares equal to 0.0f.
  for (std::uint32_t word : {0x80000000u, 2u, 0xFFFFFFFFu}) {
    auto e = MakeGfx(8);
    BlockBuilder b;
    b.Add(ModuleRearFill, 2, {I(1, word)});
    b.Add(ModuleTrims, 2, {I(8, word)});
    b.Add(ModuleLfeDerivation, 2, {I(6, word)});
    b.Add(ModuleBass, 2, {I(18, word), I(19, word)});
    Load(*e, b);
    EXPECT_EQ(e->words().rearFill.switchB, 1) << word;
    EXPECT_EQ(e->words().trims.muteCentre, 1) << word;
    EXPECT_EQ(e->words().lfeDerivation.invert, 1) << word;
    EXPECT_EQ(e->words().bass.addSwitch, 0) << word;  // the replace word, inverted
    EXPECT_EQ(e->words().bass.enhancerOn, 1) << word;
  }
}

TEST(GfxRouting, BlendRedesignsBassAndTrebleButNotTheBoostAgc) {
  auto e = MakeGfx(2);
  BlockBuilder b;
  b.Add(ModuleAgcBoost, 1, {F(2, 10.0f), F(7, 0.0f)});
  Load(*e, b);
  EXPECT_NEAR(e->stages().agcBoost.maxGain, 2.0811388f, 1e-4f);
  BlockBuilder blend;
  blend.Add(ModuleBlend, 2, {F(4, 100.0f)});
  Load(*e, blend);
  EXPECT_NEAR(e->stages().agcBoost.maxGain, 2.0811388f, 1e-4f);  // until its next record
  Load(*e, b);
  EXPECT_EQ(e->stages().agcBoost.maxGain, DbToGain(10.0f));
}

TEST(GfxFront, FourBandRecordTakesFlagsThenFlags2Words) {
  auto e = MakeGfx(2);
  BlockBuilder b;
  b.Add(ModuleFourBandDynamics, 1, {F(7, 90.0f), F(31, 77.0f), F(32, -12.0f), I(32 + 3, 9)});
  b.Add(ModuleConfig, 2, {I(1, 1)});
  EXPECT_EQ(Load(*e, b), b.size() + 3);
  EXPECT_EQ(e->fourBandSettings().wide.threshold, 0.5f * DbToGain(90.0f));
  EXPECT_EQ(e->fourBandSettings().low.releaseMs, 77.0f);  // flags bit 31
  // flags2 bit 0: -12 dB through the system's dB factor 0.115127794.
  EXPECT_NEAR(e->fourBandSettings().low.minGain, std::exp(-12.0 * 0.115127794), 1e-6);
  EXPECT_EQ(e->fourBandSettings().bandBits, 9);
  EXPECT_EQ(e->fourBandSettings().compressorBits, 15);
  EXPECT_EQ(e->fourBandSettings().sampleRate, 48000.0f);
  EXPECT_EQ(e->stages().fourBand.settings.bandBits, 9);
  EXPECT_EQ(e->on(), 1);
}

TEST(GfxFront, EqualisersAndPeakingFiltersMeetTheirResponses) {
  // The seven-word block: main equaliser band 0 (60 Hz, Q 1) at +6 dB.
  auto e = MakeGfx(2);
  Load(*e, OnWithCode(2));
  const std::uint32_t example[] = {0x0000000A, 0x00010008, 0x00000013, 0x00000000,
                                   0x00000000, 0x00000001, 0x40C00000};
  ASSERT_EQ(e->LoadDSPParams(7, example), 10u);
  EXPECT_EQ(e->stages().mainEq[0].sectionCount, 1);
  EXPECT_NEAR(SineGainDb(*e, 60.0, 1600, 6), 6.0, 0.05);
  EXPECT_NEAR(SineGainDb(*e, 2000.0), 0.0, 0.1);

  // A main equaliser record with all 32 words: band 9's gain is the word of flags bit 31.
  BlockBuilder all;
  std::vector<Item> items = {F(0, 0.0f), I(1, 1)};
  for (int band = 0; band < 10; ++band) {
    items.push_back(F(2 + 3 * band, 1000.0f + 1000.0f * static_cast<float>(band)));
    items.push_back(F(3 + 3 * band, 2.0f));
    items.push_back(F(4 + 3 * band, band == 9 ? -6.0f : 0.0f));
  }
  all.Raw({ModuleMainEq | (2u << 16), 0xFFFFFFFFu, 0});
  for (const Item& it : items) all.Raw({it.word});
  all.Add(ModuleConfig, 2, {I(5, 1)});
  ASSERT_EQ(Load(*e, all), all.size() + 3);
  EXPECT_EQ(e->words().swapCentreLfe, 1);
  const EqBank& bank = e->stages().mainEq[1];
  ASSERT_EQ(bank.sectionCount, 10);
  for (int i = 0; i < 10; ++i) {
    const float* k = bank.coef[i];
    const double f = 1000.0 + 1000.0 * i;
    EXPECT_NEAR(20.0 * std::log10(Magnitude(k[0], k[1], k[2], k[3], k[4], f)),
                i == 9 ? -6.0 : 0.0, 0.01)
        << i;
  }

  // Mid peaking of 6 dB through the mid chain (replacing L and R) peaks at 12 dB.
  auto m = MakeGfx(2);
  BlockBuilder b = OnWithCode(2, 1);
  b.Add(ModuleMidChain, 1, {F(0, 0.0f), I(7, 1)});
  b.Add(ModuleMidPeaking, 1, {F(0, 2000.0f), F(2, 6.0f)});
  b.Add(ModuleBlend, 2, {F(0, 100.0f)});
  Load(*m, b);
  // Input L = R: the mid signal is twice the input.
  EXPECT_NEAR(SineGainDb(*m, 2000.0), 12.0 + 20.0 * std::log10(2.0), 0.1);
}

TEST(GfxFront, TrebleShelfOfSixDbAtHalfBlendEqualsThreeDbAtFullBlend) {
  auto a = MakeGfx(2), b = MakeGfx(2);
  BlockBuilder ba = OnWithCode(2, 1);
  ba.Add(ModuleTrebleShelf, 1, {F(0, 3000.0f), F(1, 6.0f)});
  BlockBuilder bb = OnWithCode(2, 1);
  bb.Add(ModuleBlend, 2, {F(3, 100.0f)});
  bb.Add(ModuleTrebleShelf, 1, {F(0, 3000.0f), F(1, 3.0f)});
  Load(*a, ba);
  Load(*b, bb);
  Channels ca = Channels::Noise(1000, 20), cb = ca;
  ProcessBlock(*a, ca);
  ProcessBlock(*b, cb);
  EXPECT_EQ(ca.ch[kL], cb.ch[kL]);
  EXPECT_NE(ca.ch[kL], Channels::Noise(1000, 20).ch[kL]);
}

TEST(GfxFront, EchoTapsStartBehindThePreDelay) {
  auto e = MakeGfx(2);
  BlockBuilder b = OnWithCode(2, 1);
  b.Add(ModuleEcho, 1, {});
  Load(*e, b);
  Channels c(1024);
  c.ch[kL][0] = 1.0f;
  ProcessBlock(*e, c);
  int first = -1;
  for (int i = 1; i < c.n && first < 0; ++i) {
    if (c.ch[kL][i] != 0.0f) first = i;
  }
  EXPECT_EQ(c.ch[kL][0], 1.0f);
  EXPECT_EQ(first, 358);  // 5.08 ms: 243 samples, then the first tap's spacing
}

TEST(GfxWidening, InjectedSideSignalReplacesThePairAtTheBlend) {
  auto e = MakeGfx(2);
  BlockBuilder b = OnWithCode(2, 1);
  b.Add(ModuleWidening, 1, {I(1, 1), F(3, 0.0f)});
  Load(*e, b);
  Channels c = Channels::Constant(64, {0.5f, 0.25f, 0, 0, 0, 0, 0, 0});
  ProcessBlock(*e, c);
  EXPECT_EQ(e->stages().wideningInjector.gain, -1.0f);
  EXPECT_NEAR(c.ch[kL][10], (0.5 - 0.25) / 4, 1e-7);
  EXPECT_NEAR(c.ch[kR][10], (0.25 - 0.5) / 4, 1e-7);
}

TEST(GfxWidening, InjectionDelaysAreClampedAndNaNTakesTheUpperEnd) {
  const float in[] = {0.5f, -1.0f, kNaN, 0.1f};
  const float want[] = {0.15f, 0.0f, 0.15f, 0.1f};
  for (int i = 0; i < 4; ++i) {
    auto e = MakeGfx(8);
    BlockBuilder b;
    b.Add(ModuleWidening, 2, {F(5, in[i])});
    b.Add(ModuleSurroundInjection, 2, {F(2, in[i])});
    b.Add(ModuleBackInjection, 2, {F(2, in[i])});
    Load(*e, b);
    EXPECT_EQ(e->stages().wideningInjector.delayMs, want[i]);
    EXPECT_EQ(e->stages().surroundInjection.delayMs, want[i]);
    EXPECT_EQ(e->stages().backInjection.delayMs, want[i]);
  }
}

TEST(GfxWidening, PseudoStereoHoldsAndCrossMixFromTheirWords) {
  struct Case {
    int rate;
    float shortMs, longS;
    std::uint32_t shortHold, longHold;
  };
  const Case cases[] = {{44100, 5.0f, 10.0f, 220, 441000},
                        {48000, 5.0f, 10.0f, 240, 480000},
                        {48000, kNaN, -3.0f, 0, 0},
                        {48000, 1e30f, 1e30f, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const Case& k : cases) {
    auto e = MakeGfx(2, k.rate);
    BlockBuilder b;
    b.Add(ModulePseudoStereo, 2, {F(1, -40.0f), F(3, k.shortMs), F(4, k.longS)});
    Load(*e, b);
    EXPECT_EQ(e->words().shortHold, k.shortHold);
    EXPECT_EQ(e->words().longHold, k.longHold);
  }
  auto e = MakeGfx(2);
  BlockBuilder b;
  b.Add(ModulePseudoStereo, 2, {F(1, -40.0f)});
  b.Add(ModulePseudoStereoEqA, 2, {I(1, 0x100)});
  Load(*e, b);
  EXPECT_EQ(e->stages().pseudoEqA.enabled, 0x100);
  EXPECT_EQ(e->words().longHold, 480000u);  // a record without bit 4 keeps 10 s
}

TEST(GfxWidening, SpectralPathIsForcedOffInModeThreeUntilTheNextRecord) {
  auto e = MakeGfx(2);
  BlockBuilder b(3);
  b.Add(ModuleWideningSpectral, 1, {I(2, 1)});
  Load(*e, b);
  EXPECT_EQ(e->stages().wideningSpectral.enabled, 0);
  BlockBuilder mode0;
  Load(*e, mode0);
  EXPECT_EQ(e->stages().wideningSpectral.enabled, 0);
  BlockBuilder again;
  again.Add(ModuleWideningSpectral, 1, {});
  Load(*e, again);
  EXPECT_EQ(e->stages().wideningSpectral.enabled, 1);
}

TEST(GfxBass, ReplaceWithoutEnhancerPutsTheLowPassedHalfSumInBothChannels) {
  auto e = MakeGfx(2);
  BlockBuilder b = OnWithCode(2, 1);
  b.Add(ModuleBass, 1, {I(18, 1), F(26, 45.0f)});
  Load(*e, b);
  EXPECT_EQ(e->words().bass.subCorner, 90.0f);
  Channels c(1920);
  const auto s = Sine(1920, 10.0, 48000.0, 0.4);
  for (int blk = 0; blk < 3; ++blk) {
    c.ch[kL] = s;
    c.ch[kR].assign(1920, 0.0f);
    ProcessBlock(*e, c);
  }
  EXPECT_EQ(c.ch[kL], c.ch[kR]);
  // 10 Hz lies well inside the 40 Hz low-pass: (L + R) / 2 times the 50 % blend.
  EXPECT_NEAR(Rms(c.ch[kL]) / Rms(s), 0.25, 0.01);
}

// The L/R sub-bass in mode 0: a generator of its own on each front channel, built from the bass
// record's words, where no LFE channel carries the sub-bass. Two generators driven here from
// the same words give the expected fronts over blocks of uneven length that cross the ring
// several times. With an LFE the fronts come out as they do without the sub-bass switch.
TEST(GfxBass, SubBassRunsOneGeneratorPerFrontChannelUnlessAnLfeTakesIt) {
  const struct {
    int channels;
    std::uint32_t code;  // speaker code
    bool runs;
  } cases[] = {{2, 2, true}, {6, 4, true}, {6, 6, false}};
  const int blocks[] = {480, 1001, 2048, 7, 1777, 2039, 1999};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.code);
    auto withSub = MakeGfx(t.channels), without = MakeGfx(t.channels);
    for (bool sub : {true, false}) {
      BlockBuilder b = OnWithCode(t.code);
      // Low-pass 90 Hz, Q 0.8, corner 30 Hz (sent halved), +6 dB. The LFE's words differ, so
      // its generator standing in for a front one shows.
      b.Add(ModuleBass, 1,
            {I(23, sub ? 1u : 0u), F(24, 90.0f), F(25, 0.8f), F(26, 15.0f), F(27, 6.0f)});
      b.Add(ModuleLfeBass, 1, {I(23, 1), F(24, 50.0f), F(27, -3.0f)});
      Load(sub ? *withSub : *without, b);
    }
    OctaveDownBass refL, refR;
    for (OctaveDownBass* r : {&refL, &refR}) {
      r->Configure(90.0f, 0.8f, 30.0f, DbToGain(6.0f) * 0.5f, 48000.0f);  // 50 % bass blend
    }
    std::uint32_t seed = 40;
    for (int n : blocks) {
      // Stereo content with a different low-frequency tone on each front channel.
      Channels c(n);
      Channels noise = Channels::Noise(n, seed++, 0.1f);
      const double offset = seed * 3000.0;
      for (int i = 0; i < n; ++i) {
        const double x = (offset + i) * 2.0 * std::numbers::pi / 48000.0;
        c.ch[kL][i] = static_cast<float>(0.4 * std::sin(160.0 * x)) + noise.ch[kL][i];
        c.ch[kR][i] = static_cast<float>(0.3 * std::sin(230.0 * x)) + noise.ch[kR][i];
      }
      Channels d = c;
      const Channels in = c;
      ProcessBlock(*withSub, c);
      ProcessBlock(*without, d);
      ASSERT_EQ(withSub->contentLayout(), 2);
      if (t.runs) {
        // Nothing else here touches the fronts, so the generators take the input as it came.
        ASSERT_EQ(d.ch[kL], in.ch[kL]) << n;
        ASSERT_EQ(d.ch[kR], in.ch[kR]) << n;
        refL.Process(d.p(kL), n);
        refR.Process(d.p(kR), n);
      }
      ASSERT_EQ(c.ch[kL], d.ch[kL]) << n;
      ASSERT_EQ(c.ch[kR], d.ch[kR]) << n;
    }
  }
}

TEST(GfxChannels, LinkedCentreHighPassEqualsTheUnlinkedOneAtTheCrossover) {
  auto linked = MakeGfx(6), own = MakeGfx(6);
  BlockBuilder a = OnWithCode(6, 1);
  a.Add(ModuleConfig, 2, {I(2, 1)});
  a.Add(ModuleCrossover, 0, {F(0, 120.0f), F(1, 0.8f)});
  a.Add(ModuleCentreHighPass, 1, {});
  a.Add(ModuleLfeDerivation, 2, {I(2, 1)});
  BlockBuilder b = OnWithCode(6, 1);
  b.Add(ModuleCentreHighPass, 1, {F(0, 120.0f), F(1, 0.8f)});
  b.Add(ModuleLfeDerivation, 2, {I(2, 1)});
  Load(*linked, a);
  Load(*own, b);
  Channels ca = Channels::Noise(777, 21), cb = ca;
  ProcessBlock(*linked, ca);
  ProcessBlock(*own, cb);
  EXPECT_EQ(ca.ch[kC], cb.ch[kC]);
  EXPECT_TRUE(SameCoefficients(linked->stages().surroundHighPass[1], HighPass(120.0f, 0.8f)));
  EXPECT_TRUE(SameCoefficients(linked->stages().fillBackHighPass[0], HighPass(120.0f, 0.8f)));

  // While linked, a channel record stores its words and designs from the crossover.
  BlockBuilder s;
  s.Add(ModuleSurroundHighPass, 2, {F(0, 80.0f)});
  Load(*linked, s);
  EXPECT_EQ(linked->words().surroundHighPass.freq, 80.0f);
  EXPECT_TRUE(SameCoefficients(linked->stages().surroundHighPass[0], HighPass(120.0f, 0.8f)));
  Load(*own, s);
  for (const SymmetricBiquad* f :
       {&own->stages().surroundHighPass[0], &own->stages().surroundHighPass[1],
        &own->stages().fillSurroundHighPass[0], &own->stages().fillSurroundHighPass[1]}) {
    EXPECT_TRUE(SameCoefficients(*f, HighPass(80.0f, 1.0f)));
  }
}

TEST(GfxChannels, LinkChangesAndLinkedPostRecordsKeepTheChannelBanksBuilt) {
  auto e = MakeGfx(8);
  BlockBuilder own;
  own.Add(ModuleCentreEq, 1, {I(1, 0x7F), F(4, 3.0f), F(7, -3.0f)});
  Load(*e, own);
  EXPECT_EQ(e->stages().centreEq.sectionCount, 2);
  BlockBuilder link;
  link.Add(ModuleConfig, 2, {I(2, 1)});
  Load(*e, link);
  for (const EqBank* bank : {&e->stages().centreEq, &e->stages().surroundEq[0],
                             &e->stages().backEq[1]}) {
    EXPECT_EQ(bank->sectionCount, 7);
    EXPECT_EQ(bank->enabled, e->words().postEq.onWord);
  }
  BlockBuilder post;
  post.Add(ModulePostEq, 1, {I(1, 0x7F), F(10, 6.0f)});  // band 2 only
  Load(*e, post);
  const EqBank& c = e->stages().centreEq;
  ASSERT_EQ(c.sectionCount, 1);
  EXPECT_EQ(c.enabled, 0x7F);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(c.coef[0][k], e->stages().postEq[0].coef[0][k]);
  // While linked a channel record keeps its own words but builds its mask from the post bands.
  BlockBuilder surround;
  surround.Add(ModuleSurroundEq, 1, {I(1, 0), F(10, -9.0f)});
  Load(*e, surround);
  EXPECT_EQ(e->words().surroundEq.gainDb[2], -9.0f);
  for (const EqBank& bank : e->stages().surroundEq) {
    ASSERT_EQ(bank.sectionCount, 1);
    EXPECT_EQ(bank.enabled, 0x7F);
    const float* k = bank.coef[0];
    EXPECT_NEAR(20.0 * std::log10(Magnitude(k[0], k[1], k[2], k[3], k[4], 250.0)), 6.0, 0.01);
  }
  BlockBuilder unlink;
  unlink.Add(ModuleConfig, 2, {I(2, 0)});
  Load(*e, unlink);
  EXPECT_EQ(e->stages().centreEq.sectionCount, 7);
  EXPECT_EQ(e->stages().centreEq.enabled, 0x7F);
}

TEST(GfxChannels, CentreExtractionRemovesTheMidFromStereoContent) {
  auto e = MakeGfx(6);
  BlockBuilder b = OnWithCode(6, 1);
  b.Add(ModuleCentreExtraction, 2, {F(0, 0.0f)});
  b.Add(ModuleCentreSpread, 2, {F(5, -20.0f)});  // a word with no effect
  Load(*e, b);
  EXPECT_EQ(e->words().centreSpread.unused, DbToGain(-20.0f));
  Channels c = Channels::Constant(32, {0.5f, 0.25f, 0, 0, 0, 0, 0, 0});
  ProcessBlock(*e, c);
  ASSERT_EQ(e->contentLayout(), 2);
  EXPECT_NEAR(c.ch[kL][5], 0.125, 1e-7);
  EXPECT_NEAR(c.ch[kR][5], -0.125, 1e-7);
  EXPECT_NEAR(c.ch[kC][5], 0.75 * 0.707, 1e-6);
}

// A cookbook low- or high-pass has magnitude Q at its corner, so |H(f)| = Q shows that a
// filter got both words of its record; peaking filters show 2g dB at their centre (the gain
// word is the design's amplitude), high shelves their gain at Nyquist, low shelves at DC.
TEST(GfxFilters, EverySetterDesignsItsFiltersFromItsWords) {
  auto e = MakeGfx(8);
  BlockBuilder b;
  b.Add(ModuleMidChain, 2, {F(2, 150.0f), F(3, 2.0f), F(5, 5000.0f), F(6, 1.5f)});
  b.Add(ModuleLfeDerivation, 2, {F(0, 90.0f)});
  b.Add(ModulePseudoStereo, 2, {F(0, 1500.0f)});
  b.Add(ModuleExciter, 2, {F(2, 6000.0f), F(3, 1.9f), F(4, 11000.0f), F(5, 0.6f)});
  b.Add(ModuleEcho, 2, {F(2, 150.0f), F(3, 1.7f), F(4, 3000.0f), F(5, 0.8f)});
  b.Add(ModuleWideningHighPass, 2, {F(0, 700.0f), F(1, 1.8f)});
  b.Add(ModuleCrossover, 2, {F(0, 130.0f), F(1, 1.2f)});
  b.Add(ModuleLowPass, 2, {F(0, 15000.0f), F(1, 0.9f)});
  b.Add(ModuleCentreHighPass, 2, {F(0, 60.0f), F(1, 1.3f)});
  b.Add(ModuleCentreLowPass, 2, {F(0, 12000.0f), F(1, 0.8f)});
  b.Add(ModuleSurroundHighPass, 2, {F(0, 70.0f), F(1, 1.1f)});
  b.Add(ModuleSurroundLowPass, 2, {F(0, 11000.0f), F(1, 0.7f)});
  b.Add(ModuleBackHighPass, 2, {F(0, 80.0f), F(1, 1.4f)});
  b.Add(ModuleBackLowPass, 2, {F(0, 9000.0f), F(1, 1.6f)});
  b.Add(ModuleCentreExtraction, 2, {F(3, 250.0f), F(4, 1.7f), F(6, 7000.0f), F(7, 1.05f)});
  b.Add(ModuleSurroundSynthesis, 2, {F(5, 200.0f), F(6, 1.5f), F(8, 8000.0f), F(9, 1.2f)});
  b.Add(ModuleBackSynthesis, 2, {F(5, 300.0f), F(6, 2.5f), F(8, 6000.0f), F(9, 0.75f)});
  b.Add(ModuleWideningPeaking, 2, {F(0, 300.0f), F(1, 2.0f), F(2, 3.0f)});
  b.Add(ModuleSurroundPeaking, 2, {F(0, 400.0f), F(1, 2.0f), F(2, -3.0f)});
  b.Add(ModuleBackPeaking, 2, {F(0, 500.0f), F(1, 2.0f), F(2, 2.0f)});
  b.Add(ModuleMidShelf, 2, {F(0, 2000.0f), F(1, -6.0f)});
  b.Add(ModuleWideningShelf, 2, {F(0, 2000.0f), F(1, 4.0f)});
  b.Add(ModuleTrebleShelf, 2, {F(0, 2000.0f), F(1, 8.0f)});  // at the 50 % treble blend
  b.Add(ModuleBass, 2, {F(21, 100.0f), F(22, 4.0f)});        // at the 50 % bass blend
  b.Add(ModuleLfeBass, 2, {F(21, 100.0f), F(22, -4.0f)});
  Load(*e, b);
  const GfxEngine::Stages& s = e->stages();

  struct PassCase {
    const char* what;
    std::vector<const SymmetricBiquad*> filters;
    double freq, q;
  };
  const std::vector<PassCase> passes = {
      {"mid high-pass", {&s.midHighPass}, 150, 2.0},
      {"mid low-pass", {&s.midLowPass}, 5000, 1.5},
      {"LFE low-pass (Q 0.707)", {&s.lfeLowPass}, 90, 0.707},
      {"pseudo-stereo high-passes (Q 1)", {&s.pseudoHighPass[0], &s.pseudoHighPass[1]}, 1500, 1},
      {"exciter high-passes", {&s.exciter[0].highPass, &s.exciter[1].highPass}, 6000, 1.9},
      {"exciter low-passes", {&s.exciter[0].lowPass, &s.exciter[1].lowPass}, 11000, 0.6},
      {"echo high-passes", {&s.echo[0].highPass, &s.echo[1].highPass}, 150, 1.7},
      {"echo low-passes", {&s.echo[0].lowPass, &s.echo[1].lowPass}, 3000, 0.8},
      {"widening high-passes", {&s.wideningHighPass[0], &s.wideningHighPass[1]}, 700, 1.8},
      {"crossover and its twins",
       {&s.crossover[0], &s.crossover[1], &s.fillFrontHighPass[0], &s.fillFrontHighPass[1]},
       130, 1.2},
      {"low-pass and its twins",
       {&s.lowPass[0], &s.lowPass[1], &s.fillFrontLowPass[0], &s.fillFrontLowPass[1]}, 15000,
       0.9},
      {"centre high-pass and twin", {&s.centreHighPass, &s.fillCentreHighPass}, 60, 1.3},
      {"centre low-pass and twin", {&s.centreLowPass, &s.fillCentreLowPass}, 12000, 0.8},
      {"surround high-passes and twins",
       {&s.surroundHighPass[0], &s.surroundHighPass[1], &s.fillSurroundHighPass[0],
        &s.fillSurroundHighPass[1]},
       70, 1.1},
      {"surround low-passes and twins",
       {&s.surroundLowPass[0], &s.surroundLowPass[1], &s.fillSurroundLowPass[0],
        &s.fillSurroundLowPass[1]},
       11000, 0.7},
      {"back high-passes and twins",
       {&s.backHighPass[0], &s.backHighPass[1], &s.fillBackHighPass[0], &s.fillBackHighPass[1]},
       80, 1.4},
      {"back low-passes and twins",
       {&s.backLowPass[0], &s.backLowPass[1], &s.fillBackLowPass[0], &s.fillBackLowPass[1]},
       9000, 1.6},
      {"extraction injector high-pass", {&s.centreExtraction.highPass}, 250, 1.7},
      {"extraction injector low-pass", {&s.centreExtraction.lowPass}, 7000, 1.05},
      {"surround synthesis high-pass", {&s.surroundSynthesis.highPass}, 200, 1.5},
      {"surround synthesis low-pass", {&s.surroundSynthesis.lowPass}, 8000, 1.2},
      {"back synthesis high-pass", {&s.backSynthesis.highPass}, 300, 2.5},
      {"back synthesis low-pass", {&s.backSynthesis.lowPass}, 6000, 0.75},
  };
  for (const PassCase& k : passes) {
    for (const SymmetricBiquad* f : k.filters) {
      EXPECT_NEAR(Magnitude(*f, k.freq), k.q, 1e-3) << k.what;
    }
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(MagnitudeDb(s.wideningPeaking[i], 300), 6.0, 0.01);
    EXPECT_NEAR(MagnitudeDb(s.surroundPeaking[i], 400), -6.0, 0.01);
    EXPECT_NEAR(MagnitudeDb(s.backPeaking[i], 500), 4.0, 0.01);
    EXPECT_NEAR(MagnitudeDb(s.wideningShelf[i], 24000), 4.0, 0.01);
    EXPECT_NEAR(MagnitudeDb(s.trebleShelf[i], 24000), 4.0, 0.01);
    EXPECT_NEAR(MagnitudeDb(s.bassShelf[i], 0), 2.0, 0.01);
  }
  EXPECT_NEAR(MagnitudeDb(s.midShelf, 24000), -6.0, 0.01);
  EXPECT_NEAR(MagnitudeDb(s.lfeShelf, 0), -2.0, 0.01);

  // Linked, the channel filters take the crossover and low-pass words, also when those change;
  // unlinked they go back to their own.
  const std::vector<const SymmetricBiquad*> highs = {
      &s.centreHighPass,          &s.fillCentreHighPass, &s.surroundHighPass[0],
      &s.fillSurroundHighPass[1], &s.backHighPass[1],    &s.fillBackHighPass[0]};
  const std::vector<const SymmetricBiquad*> lows = {
      &s.centreLowPass,          &s.fillCentreLowPass, &s.surroundLowPass[1],
      &s.fillSurroundLowPass[0], &s.backLowPass[0],    &s.fillBackLowPass[1]};
  BlockBuilder link;
  link.Add(ModuleConfig, 2, {I(2, 1)});
  link.Add(ModuleLowPass, 2, {F(0, 14000.0f)});
  Load(*e, link);
  for (const SymmetricBiquad* f : highs) EXPECT_NEAR(Magnitude(*f, 130), 1.2, 1e-3);
  for (const SymmetricBiquad* f : lows) EXPECT_NEAR(Magnitude(*f, 14000), 0.9, 1e-3);
  BlockBuilder unlink;
  unlink.Add(ModuleConfig, 2, {I(2, 0)});
  Load(*e, unlink);
  EXPECT_NEAR(Magnitude(s.centreLowPass, 12000), 0.8, 1e-3);
  EXPECT_NEAR(Magnitude(s.fillSurroundHighPass[1], 70), 1.1, 1e-3);
  EXPECT_NEAR(Magnitude(s.backLowPass[0], 9000), 1.6, 1e-3);
}

// The words that the tables leave without a default start from the chosen values: a 0 dB mid
// shelf, the gain rider's constructor settings for the mid and widening limiters, the mid
// equaliser's three flat bands for the widening equaliser and the LFE sub-bass words for the
// L/R sub-bass. A record that sends only some of the words designs from these.
TEST(GfxDefaults, WordsWithoutATableDefaultStartFromDefinedValues) {
  auto e = MakeGfx(2);
  BlockBuilder b;
  b.Add(ModuleMidShelf, 1, {F(0, 3000.0f)});
  b.Add(ModuleMidLimiter, 1, {F(4, 90.0f)});
  b.Add(ModuleWideningLimiter, 1, {F(4, 90.0f)});
  b.Add(ModuleBass, 1, {I(23, 1)});
  Load(*e, b);
  const GfxEngine::Stages& s = e->stages();
  for (double f : {0.0, 3000.0, 24000.0}) EXPECT_NEAR(MagnitudeDb(s.midShelf, f), 0.0, 1e-4) << f;

  const GainRider fresh;  // attack 20 ms, release 55 ms, maximum 1, minimum 0.1
  for (const GainRider* r : {&s.midLimiter, &s.wideningLimiter[0], &s.wideningLimiter[1]}) {
    EXPECT_EQ(r->attackCoef, fresh.attackCoef);
    EXPECT_EQ(r->releaseCoef, fresh.releaseCoef);
    EXPECT_EQ(r->maxGain, 1.0f);
    EXPECT_EQ(r->minGain, 0.1f);
  }

  // Stream initialisation builds the widening banks from three 0 dB bands: each section
  // passes the signal unchanged and the banks stay off.
  for (const EqBank& bank : s.wideningEq) {
    EXPECT_EQ(bank.sectionCount, 3);
    EXPECT_EQ(bank.enabled, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bank.coef[i][0], 1.0f);
      EXPECT_EQ(bank.coef[i][1], bank.coef[i][3]);
      EXPECT_EQ(bank.coef[i][2], bank.coef[i][4]);
    }
  }

  // L/R sub-bass: 70 Hz, Q 1, corner 90, gain 2.0 times the 50 % bass blend.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s.subBass[i].lpfFreq, 70.0f);
    EXPECT_EQ(s.subBass[i].lpfQ, 1.0f);
    EXPECT_EQ(s.subBass[i].corner, 90.0f);
    EXPECT_EQ(s.subBass[i].gain, 1.0f);
    EXPECT_EQ(s.subBass[i].sampleRate, 48000.0f);
  }
}

TEST(GfxDynamics, AgcWordsConvertAndTheLimiterRecordKeepsUnsentWords) {
  auto e = MakeGfx(8);
  BlockBuilder b;
  b.Add(ModuleAgcCut, 1, {F(3, 96.33f)});
  b.Add(ModuleOutputLimiter, 1, {F(3, 80.0f)});
  Load(*e, b);
  EXPECT_NEAR(e->stages().agcCut.target, 32765.0f, 1.0f);
  EXPECT_EQ(e->stages().agcCut.maxGain, 1.0f);
  LookaheadLimiter ref;
  ref.Configure(20.5f, 100.7f, 1.0f, 0.5f * DbToGain(80.0f), 48000);
  for (const LookaheadLimiter& l : e->stages().outputLimiter) {
    EXPECT_EQ(l.threshold, ref.threshold);
    EXPECT_EQ(l.attackCoef, ref.attackCoef);
    EXPECT_EQ(l.releaseCoef, ref.releaseCoef);
  }
}

}  // namespace
}  // namespace qx
