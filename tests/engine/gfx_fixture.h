// A main engine set up for a stream, for the engine tests.
#pragma once

#include <memory>

#include "engine/block_builder.h"
#include "engine/channels.h"
#include "engine/gfx_engine/gfx_engine.h"
#include "engine/parameters/module_id.h"

namespace qx::test {

// Runs InitStream before Reset and passes the same count for both channel arguments. The engine
// comes back still switched off: a test must load a ModuleConfig record with word 1 set, such as
// OnWithCode builds, before blocks are processed.
inline std::unique_ptr<GfxEngine> MakeGfx(int channels, int rate = 48000) {
  auto e = std::make_unique<GfxEngine>();
  e->InitStream(channels, channels, 0, 0, rate);
  e->Reset(1);
  return e;
}

// Passes back the engine's own count. For a block read to its end the tests expect its size plus
// 3, so seven words give 10.
inline std::uint32_t Load(GfxEngine& e, const BlockBuilder& b) {
  return e.LoadDSPParams(b.size(), b.data());
}

// Speaker code and the engine switched on.
inline BlockBuilder OnWithCode(std::uint32_t code, std::uint32_t mode = 0) {
  BlockBuilder b(mode);
  // Word 0 is the speaker code and word 1 the engine switch. Codes 2 to 13 are decoded; others,
  // such as 14, fall back to 2.
  b.Add(ModuleConfig, 2, {I(0, code), I(1, 1)});
  return b;
}

// Most stages on (mode 1 unless given): every stage that runs sample by sample in frame order;
// the FIR stage (whose transform blocks follow the call boundaries) stays off.
inline BlockBuilder EverythingOn(std::uint32_t code, std::uint32_t mode = 1) {
  // The mode matters to the records below: mode 3, for instance, forces the widening spectral path
  // off.
  BlockBuilder b(mode);
  b.Add(ModuleConfig, 2, {I(0, code), I(1, 1)});
  // Items from 32 up are flagged in the record's second flag word, so 32 + 3 is its bit 3. The
  // value 15 sets all four band bits.
  b.Add(ModuleFourBandDynamics, 1, {I(32 + 3, 15)});
  b.Add(ModuleMidChain, 1, {F(0, -12.0f), I(1, 1), I(4, 1)});
  b.Add(ModuleMidPeaking, 1, {F(2, 3.0f)});
  b.Add(ModuleMidEq, 1, {I(1, 7), F(4, 2.0f), F(7, -2.0f), F(10, 1.0f)});
  b.Add(ModuleMidShelf, 1, {F(0, 4000.0f), F(1, 2.0f)});
  b.Add(ModuleMidLimiter, 1, {F(4, 80.0f)});
  b.Add(ModuleEcho, 1, {F(1, 0.2f)});
  // Word 1 is the band mask, ten bits here. Band n has its gain at word 4 + 3n, so 4, 13 and 25
  // are bands 0, 3 and 7.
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
  // Times are in ms: at 48000 Hz, 2 ms gives a line of 96 + 1 samples.
  b.Add(ModuleDelays, 2, {F(0, 2.0f), F(1, 1.0f), F(2, 10.0f)});
  b.Add(ModuleBalance, 2, {F(0, 10.0f), F(1, -20.0f)});
  b.Add(ModuleLfeDerivation, 2, {I(1, 1), I(2, 1)});
  // Word 23 turns on the sub-bass.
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

}  // namespace qx::test
