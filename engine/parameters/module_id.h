// Module identifiers of parameter records and which of them carry an enable word.
#pragma once

#include <cstdint>

namespace qx {

// Numbers the modules that parameter records address and tells which of them have an enable word
// in the main engine. Both engines' parsers switch on these values, and the main engine also uses
// them as indices into its enable words. They are therefore part of the record format: renumbering
// one would send existing records to a different setter.
enum ModuleId : std::uint32_t {
  ModuleConfig = 0,
  ModuleFourBandDynamics = 1,
  ModuleMidChain = 2,
  ModuleMidPeaking = 3,
  ModuleMidEq = 4,
  ModuleMidShelf = 5,
  ModuleMidLimiter = 6,
  ModuleEcho = 7,
  ModuleMainEq = 8,
  ModuleExciter = 9,
  ModuleTrebleShelf = 10,
  ModuleFrontGain = 11,
  ModuleWidening = 12,
  ModuleWideningPeaking = 13,
  ModuleWideningEq = 14,
  ModuleWideningShelf = 15,
  ModuleWideningSpectral = 16,
  ModuleWideningLimiter = 17,
  ModuleBass = 18,
  ModuleCrossover = 19,
  ModuleFir = 20,
  ModuleLowPass = 21,
  ModuleAgcCut = 22,
  ModuleTrims = 23,
  ModuleLevels = 24,
  ModuleOutputLimiter = 25,
  ModulePseudoStereoEqA = 26,
  ModulePseudoStereoEqB = 27,
  ModulePseudoStereo = 28,
  ModuleLfeDerivation = 29,
  ModuleLfeBass = 30,
  ModuleBalance = 31,
  ModuleDelays = 32,
  ModuleAgcBoost = 33,
  ModuleFoldDownGains = 34,
  ModuleBlend = 35,
  ModulePostEq = 36,
  ModuleWideningHighPass = 37,
  ModuleCentreSpread = 38,
  ModuleCentreHighPass = 39,
  ModuleCentreEq = 40,
  ModuleCentreLowPass = 41,
  ModuleCentreExtraction = 42,
  ModuleSurroundSynthesis = 43,
  ModuleSurroundSpectral = 44,
  ModuleSurroundPeaking = 45,
  ModuleSurroundHighPass = 46,
  ModuleSurroundEq = 47,
  ModuleSurroundLowPass = 48,
  ModuleBackSynthesis = 49,
  ModuleBackSpectral = 50,
  ModuleBackPeaking = 51,
  ModuleBackHighPass = 52,
  ModuleBackEq = 53,
  ModuleBackLowPass = 54,
  ModuleSurroundInjection = 55,
  ModuleBackInjection = 56,
  ModuleCopyUpmix = 57,
  ModuleRearFill = 58,
};

// One more than the highest id, 58. It has to grow with the enum, because the main engine's parser
// ignores ids at or above it.
inline constexpr std::uint32_t kModuleCount = 59;

// Whether the main engine keeps an enable word for the module. The levels module takes its
// request too, into a word nothing reads.
constexpr bool GfxModuleHasEnableWord(std::uint32_t id) {
  switch (id) {
    // For the modules listed here the main engine's parser ignores the request field of a record.
    case ModuleConfig:
    case ModuleFrontGain:
    case ModuleTrims:
    case ModulePseudoStereoEqA:
    case ModulePseudoStereoEqB:
    case ModulePseudoStereo:
    case ModuleLfeDerivation:
    case ModuleBalance:
    case ModuleDelays:
    case ModuleFoldDownGains:
    case ModuleBlend:
    case ModuleCentreSpread:
    case ModuleCentreExtraction:
    case ModuleSurroundSynthesis:
    case ModuleBackSynthesis:
      return false;
    default:
      // A module not listed above gets an enable word by default, so a new one without it must be
      // added to the list. Ids past the enum give false, so a true result also means the id is
      // below kModuleCount.
      return id < kModuleCount;
  }
}

}  // namespace qx
