// The main engine's parameter parser, defaults and the helpers its setters share.
#include "engine/gfx_engine/gfx_engine.h"

namespace qx {

// Routes parameter records to the setters of their modules and supplies the defaults that those
// setters later overwrite. LoadDSPParams runs a short-lived Parser over the block; the walker base
// class calls back through OnModeChange and OnRecord. OnRecord first settles the module's enable
// word, then passes flags and values to the engine. The parser holds only the engine pointer, so
// what a block changes lives on in GfxEngine. DesignAndBuild is the common last step of equaliser
// setters.
class GfxEngine::Parser final : public ParameterBlockWalker {
 public:
  explicit Parser(GfxEngine* engine) : e_(engine) {}

  // Leaves the engine off with its enable words cleared, so modules stay disabled until later
  // records ask for them. Because on_ is 0 afterwards, the next config record that switches the
  // engine on takes the Reset path in SetConfig.
  void OnModeChange() override {
    e_->on_ = 0;
    e_->outputWhileOff_ = 0;
    e_->reservedWords_[0] = e_->reservedWords_[1] = 0;
    e_->ClearEnableWords();
  }

  // The result is false in one case only, a variable-length FIR record whose path does not lie
  // inside the block; ignored records still return true.
  bool OnRecord(const ModuleRecordView& rec, std::uint64_t* remembered) override {
    // Ids outside the enum are dropped before they can index enable_. Fold-down gains belong to
    // the downmix engine, so they are skipped here without being treated as an error.
    if (rec.id >= kModuleCount || rec.id == ModuleFoldDownGains) return true;
    // This test comes before any change, so a refused record leaves the enable word as it was, and
    // the path length below is read only after it has passed.
    if (rec.id == ModuleFir && (rec.flags2 & kVariableLengthFlag) != 0 && !PathInsideBlock(rec)) {
      return false;
    }
    if (GfxModuleHasEnableWord(rec.id)) {
      // A request other than 0 or 1 leaves the enable word alone, which lets a record change
      // values without switching the module.
      if (rec.request == 0) e_->enable_[rec.id] = 0;
      if (rec.request == 1) e_->enable_[rec.id] = 1;
    }
    const std::uint32_t f = rec.flags;
    const std::uint32_t* v = rec.values;
    switch (rec.id) {
      case ModuleConfig: e_->SetConfig(f, v); break;
      case ModuleFourBandDynamics: e_->SetFourBandDynamics(f, rec.flags2, v); break;
      case ModuleMidChain: e_->SetMidChain(f, v); break;
      case ModuleMidPeaking: e_->SetMidPeaking(f, v); break;
      case ModuleMidEq: e_->SetMidEq(f, v); break;
      case ModuleMidShelf: e_->SetMidShelf(f, v); break;
      case ModuleMidLimiter: e_->SetMidLimiter(f, v); break;
      case ModuleEcho: e_->SetEcho(f, v); break;
      case ModuleMainEq: e_->SetMainEq(f, v); break;
      case ModuleExciter: e_->SetExciter(f, v); break;
      case ModuleTrebleShelf: e_->SetTrebleShelf(f, v); break;
      case ModuleFrontGain: e_->SetFrontGain(f, v); break;
      case ModuleWidening: e_->SetWidening(f, v); break;
      case ModuleWideningPeaking: e_->SetWideningPeaking(f, v); break;
      case ModuleWideningEq: e_->SetWideningEq(f, v); break;
      case ModuleWideningShelf: e_->SetWideningShelf(f, v); break;
      case ModuleWideningSpectral: e_->SetWideningSpectral(f, v); break;
      case ModuleWideningLimiter: e_->SetWideningLimiter(f, v); break;
      case ModuleBass: e_->SetBass(f, v); break;
      case ModuleCrossover: e_->SetCrossover(f, v); break;
      // Without the variable-length flag, a FIR record affects nothing but the enable word handled
      // above.
      case ModuleFir:
        // The first value is the path length and the path starts at the next word. The length is
        // widened to 64 bits before 4 is added, so the remembered sum cannot wrap; a length of 20
        // gives 24.
        if ((rec.flags2 & kVariableLengthFlag) != 0) {
          *remembered = static_cast<std::uint64_t>(v[0]) + 4;
          // The 32-bit sum saturates instead of wrapping: a length of 0xFFFFFFFE plus 4 would come
          // out as 2, which is below the length, so 0xFFFFFFFF is passed.
          e_->LoadImpulseResponseFile(v[0] + 4u < v[0] ? 0xFFFFFFFFu : v[0] + 4u, v + 1);
        }
        break;
      case ModuleLowPass: e_->SetLowPass(f, v); break;
      case ModuleAgcCut: e_->SetAgcCut(f, v); break;
      case ModuleTrims: e_->SetTrims(f, v); break;
      case ModuleLevels: e_->SetLevels(f, v); break;
      case ModuleOutputLimiter: e_->SetOutputLimiter(f, v); break;
      case ModulePseudoStereoEqA: e_->SetPseudoStereoEqA(f, v); break;
      case ModulePseudoStereoEqB: e_->SetPseudoStereoEqB(f, v); break;
      case ModulePseudoStereo: e_->SetPseudoStereo(f, v); break;
      case ModuleLfeDerivation: e_->SetLfeDerivation(f, v); break;
      case ModuleLfeBass: e_->SetLfeBass(f, v); break;
      case ModuleBalance: e_->SetBalance(f, v); break;
      case ModuleDelays: e_->SetDelays(f, v); break;
      case ModuleAgcBoost: e_->SetAgcBoost(f, v); break;
      case ModuleBlend: e_->SetBlend(f, v); break;
      case ModulePostEq: e_->SetPostEq(f, v); break;
      case ModuleWideningHighPass: e_->SetWideningHighPass(f, v); break;
      case ModuleCentreSpread: e_->SetCentreSpread(f, v); break;
      case ModuleCentreHighPass: e_->SetCentreHighPass(f, v); break;
      case ModuleCentreEq: e_->SetCentreEq(f, v); break;
      case ModuleCentreLowPass: e_->SetCentreLowPass(f, v); break;
      case ModuleCentreExtraction: e_->SetCentreExtraction(f, v); break;
      case ModuleSurroundSynthesis: e_->SetSurroundSynthesis(f, v); break;
      case ModuleSurroundSpectral: e_->SetSurroundSpectral(f, v); break;
      case ModuleSurroundPeaking: e_->SetSurroundPeaking(f, v); break;
      case ModuleSurroundHighPass: e_->SetSurroundHighPass(f, v); break;
      case ModuleSurroundEq: e_->SetSurroundEq(f, v); break;
      case ModuleSurroundLowPass: e_->SetSurroundLowPass(f, v); break;
      case ModuleBackSynthesis: e_->SetBackSynthesis(f, v); break;
      case ModuleBackSpectral: e_->SetBackSpectral(f, v); break;
      case ModuleBackPeaking: e_->SetBackPeaking(f, v); break;
      case ModuleBackHighPass: e_->SetBackHighPass(f, v); break;
      case ModuleBackEq: e_->SetBackEq(f, v); break;
      case ModuleBackLowPass: e_->SetBackLowPass(f, v); break;
      case ModuleSurroundInjection: e_->SetSurroundInjection(f, v); break;
      case ModuleBackInjection: e_->SetBackInjection(f, v); break;
      case ModuleCopyUpmix: e_->SetCopyUpmix(f, v); break;
      case ModuleRearFill: e_->SetRearFill(f, v); break;
      default: break;
    }
    return true;
  }

 private:
  GfxEngine* e_;
};

std::uint32_t GfxEngine::LoadDSPParams(std::uint32_t wordCount, const std::uint32_t* words) {
  // This object is here for its destructor, which runs after Walk has produced the result, so it
  // covers the block as a whole and not each record.
  const PublishMetersOnReturn publish(this);
  Parser parser(this);
  // Walk gets the address of processingMode_, so the mode is kept in the engine between calls
  // although the parser is not.
  return parser.Walk(wordCount, words, &processingMode_);
}

void GfxEngine::LoadDefaults() {
  // The reset has to come first, because it would wipe the equaliser defaults written below it.
  w_ = ModuleWords{};
  static constexpr float kMainBands[10] = {60,   120,  250,  500,  1000,
                                           2000, 4000, 6000, 8000, 10000};
  LoadEqualiserDefaults(&w_.midEq, 3, 0x7, kMainBands);
  LoadEqualiserDefaults(&w_.mainEq, 10, 0x3FF, kMainBands);
  LoadEqualiserDefaults(&w_.wideningEq, 3, 0x1F, kMainBands);
  LoadEqualiserDefaults(&w_.pseudoStereoEqA, 4, 0xFFFFFFFFu, kMainBands);
  LoadEqualiserDefaults(&w_.pseudoStereoEqB, 4, 0xFFFFFFFFu, kMainBands);
  LoadEqualiserDefaults(&w_.postEq, 7, 0x7F, kMainBands);
  LoadEqualiserDefaults(&w_.centreEq, 7, 0x7F, kMainBands);
  LoadEqualiserDefaults(&w_.surroundEq, 7, 0x7F, kMainBands);
  LoadEqualiserDefaults(&w_.backEq, 7, 0x7F, kMainBands);
  LoadDefaultFourBand();
}

// Expects the new bands to be in eq already, with mask being what Store returned for them.
// Coefficients are designed once into eq->coef and every bank is built from that set, so paired
// channels stay identical. banks must hold at least bankCount entries.
void GfxEngine::DesignAndBuild(EqualiserWords* eq, std::uint32_t mask, EqBank* banks,
                               int bankCount) {
  DesignPeakingBank(mask, eq->freq, Rate(), eq->q, eq->coef, eq->gainDb);
  for (int i = 0; i < bankCount; ++i) EqBank::Build(&banks[i], eq->onWord, mask, eq->coef);
}

}  // namespace qx
