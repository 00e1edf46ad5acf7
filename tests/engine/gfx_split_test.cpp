// Main engine with most stages on: one call equals the same frames cut into uneven calls.
#include <gtest/gtest.h>

#include "engine/gfx_fixture.h"

namespace qx {
namespace {

using namespace test;

// Every stage that runs sample by sample in frame order; the FIR stage (whose transform blocks
// follow the call boundaries) stays off.
BlockBuilder EverythingOn(std::uint32_t code) {
  BlockBuilder b(1);
  b.Add(ModuleConfig, 2, {I(0, code), I(1, 1)});
  b.Add(ModuleFourBandDynamics, 1, {I(32 + 3, 15)});
  b.Add(ModuleMidChain, 1, {F(0, -12.0f), I(1, 1), I(4, 1)});
  b.Add(ModuleMidPeaking, 1, {F(2, 3.0f)});
  b.Add(ModuleMidEq, 1, {I(1, 7), F(4, 2.0f), F(7, -2.0f), F(10, 1.0f)});
  b.Add(ModuleMidShelf, 1, {F(0, 4000.0f), F(1, 2.0f)});
  b.Add(ModuleMidLimiter, 1, {F(4, 80.0f)});
  b.Add(ModuleEcho, 1, {F(1, 0.2f)});
  b.Add(ModuleMainEq, 1, {I(1, 0x3FF), F(4, 2.0f), F(13, -3.0f), F(25, 4.0f)});
  b.Add(ModuleExciter, 1, {});
  b.Add(ModuleTrebleShelf, 1, {F(1, 3.0f)});
  b.Add(ModuleWidening, 1, {F(3, -6.0f), I(4, 1), F(5, 0.1f)});
  b.Add(ModuleWideningPeaking, 1, {});
  b.Add(ModuleWideningEq, 1, {I(1, 7), F(7, 3.0f)});
  b.Add(ModuleWideningShelf, 1, {});
  b.Add(ModuleWideningSpectral, 1, {I(3, 1)});
  b.Add(ModuleWideningLimiter, 1, {F(4, 80.0f)});
  b.Add(ModuleWideningHighPass, 1, {F(0, 300.0f)});
  b.Add(ModuleBass, 1, {I(19, 1), I(20, 1), I(10, 1), I(7, 1)});
  b.Add(ModuleCrossover, 1, {F(0, 40.0f)});
  b.Add(ModuleLowPass, 1, {F(0, 16000.0f)});
  b.Add(ModulePostEq, 1, {I(1, 0x7F), F(4, 1.0f), F(19, -2.0f)});
  b.Add(ModuleAgcCut, 1, {});
  b.Add(ModuleAgcBoost, 1, {I(9, 1)});
  b.Add(ModuleOutputLimiter, 1, {F(3, 85.0f)});
  b.Add(ModuleDelays, 2, {F(0, 2.0f), F(1, 1.0f), F(2, 10.0f)});
  b.Add(ModuleBalance, 2, {F(0, 10.0f), F(1, -20.0f)});
  b.Add(ModuleLfeDerivation, 2, {I(1, 1), I(2, 1)});
  b.Add(ModuleLfeBass, 1, {I(19, 1), I(20, 1), I(23, 1)});
  b.Add(ModuleCentreSpread, 2, {I(0, 1), F(3, -6.0f), F(4, -6.0f)});
  b.Add(ModuleCentreHighPass, 1, {});
  b.Add(ModuleCentreEq, 1, {I(1, 0x7F), F(4, 2.0f)});
  b.Add(ModuleCentreLowPass, 1, {});
  b.Add(ModuleSurroundSynthesis, 2, {I(4, 1), I(7, 1)});
  b.Add(ModuleSurroundSpectral, 1, {I(3, 1)});
  b.Add(ModuleSurroundPeaking, 1, {});
  b.Add(ModuleSurroundHighPass, 1, {});
  b.Add(ModuleSurroundEq, 1, {I(1, 0x7F), F(7, 2.0f)});
  b.Add(ModuleSurroundLowPass, 1, {});
  b.Add(ModuleSurroundInjection, 1, {F(3, -6.0f)});
  b.Add(ModuleBackSynthesis, 2, {I(10, 1)});
  b.Add(ModuleBackSpectral, 1, {});
  b.Add(ModuleBackPeaking, 1, {});
  b.Add(ModuleBackHighPass, 1, {});
  b.Add(ModuleBackEq, 1, {I(1, 0x7F), F(4, -2.0f)});
  b.Add(ModuleBackLowPass, 1, {});
  b.Add(ModuleBackInjection, 1, {F(3, -6.0f)});
  return b;
}

TEST(GfxSplit, OneCallEqualsUnevenCallsOverTheSameFrames) {
  for (int k : {2, 6, 8}) {
    const std::uint32_t code = k == 2 ? 2u : (k == 6 ? 6u : 8u);
    auto whole = MakeGfx(k), split = MakeGfx(k);
    Load(*whole, EverythingOn(code));
    Load(*split, EverythingOn(code));
    const int n = 2000;
    Channels c = Channels::Noise(n, 40 + static_cast<std::uint32_t>(k), 0.4f);
    Channels d = c;
    ProcessBlock(*whole, c);
    int at = 0;
    for (int piece : {813, 1, 4, 700, 482}) {
      float* p[8];
      for (int ch = 0; ch < 8; ++ch) p[ch] = d.p(ch) + at;
      split->Process(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], piece);
      at += piece;
    }
    ASSERT_EQ(at, n);
    for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(c.ch[ch], d.ch[ch]) << k << " channel " << ch;
  }
}

}  // namespace
}  // namespace qx
