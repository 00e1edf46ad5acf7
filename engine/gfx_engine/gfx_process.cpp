// The main engine's processing order: entry, content layout, LFE derivation, mono detection and
// the main chain up to the output stage.
#include <cmath>

#include "dsp/cross_mix.h"
#include "dsp/fp_mode_guard.h"
#include "dsp/vector_ops.h"
#include "engine/gfx_engine/gfx_block.h"

namespace qx {
namespace {

// Content layout of a block: 2 (stereo content), 6 or 8. Sets *trade when the back pair
// carries the surround content.
std::int32_t DetectLayout(const float* l, const float* r, const float* c, const float* lfe,
                          const float* sl, const float* bl, std::int32_t n, std::uint32_t k,
                          bool* oneSided, bool* trade) {
  *oneSided = false;
  *trade = false;
  if (k < 4) return 2;
  std::int32_t c1 = 0, c2 = 0, c3 = 0, zeroL = 0, zeroR = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const bool lz = l[i] == 0.0f;
    const bool rz = r[i] == 0.0f;
    if ((!lz && !rz && k < 6) || (c[i] == 0.0f && lfe[i] == 0.0f)) ++c1;
    if (k < 6 || sl[i] == 0.0f) ++c2;
    if (k < 8 || bl[i] == 0.0f) ++c3;
    zeroL += lz ? 1 : 0;
    zeroR += rz ? 1 : 0;
  }
  *oneSided = zeroL == n || zeroR == n;
  const std::int32_t half = n / 2;
  if (c1 > half) return 2;
  if (c2 > half) {
    *trade = c3 <= half;
    return 6;
  }
  return c3 > half ? 6 : 8;
}

// A rear pair (surround or back) and the stages that synthesise it from the fronts.
struct RearPair {
  float* a;
  float* b;
  MidInjector& synthesis;
  MidInjector& injection;
  GeneralBiquad* peaking;  // two, one per channel
  SpectralFilter& spectral;
  const SynthesisWords& words;
  float injectionMix;
  bool injectionOn, peakingOn, spectralOn;
};

// The pair's peaking filters, then its spectral filter, each when its module is on.
void ShapeRearPair(const RearPair& p, std::int32_t n) {
  if (p.peakingOn) ProcessPair(p.peaking, p.a, p.b, n);
  if (p.spectralOn) p.spectral.Process(p.a, p.b, n);
}

// Stereo content: the pair is the fronts' synthesis at the pair gain, then shaped.
void SynthesiseRearPair(const RearPair& p, const float* l, const float* r, std::int32_t n) {
  CopyVector(p.a, l, n);
  CopyVector(p.b, r, n);
  p.synthesis.Process(p.a, p.b, n);
  ScalePair(p.a, p.b, p.words.pairGain, n);
  ShapeRearPair(p, n);
}

// Multichannel content: the pair's own injection, added to it.
void InjectRearPair(const RearPair& p, float* w0, float* w1, std::int32_t n) {
  if (!p.injectionOn) return;
  CopyVector(w0, p.a, n);
  CopyVector(w1, p.b, n);
  p.injection.Process(w0, w1, n);
  AccumulateScaledVector(p.a, w0, p.injectionMix, n);
  AccumulateScaledVector(p.b, w1, p.injectionMix, n);
}

// Multichannel content: the fronts' synthesis, mixed in before or after the pair is shaped.
void MixRearSynthesis(const RearPair& p, const float* l, const float* r, float* w0, float* w1,
                      std::int32_t n) {
  CopyVector(w0, l, n);
  CopyVector(w1, r, n);
  p.synthesis.Process(w0, w1, n);
  if (p.words.mixFirst != 0) {
    AccumulateScaledVector(p.a, w0, p.words.mixGain, n);
    AccumulateScaledVector(p.b, w1, p.words.mixGain, n);
  }
  ShapeRearPair(p, n);
  if (p.words.mixFirst == 0) {
    AccumulateScaledVector(p.a, w0, p.words.mixGain, n);
    AccumulateScaledVector(p.b, w1, p.words.mixGain, n);
  }
}

}  // namespace

std::int32_t GfxEngine::DetectMono(float l, float r) {
  samplesSinceMono_ += 1;
  monoPrevious_ = monoCounter_;
  const float side = std::fabs(l - r);
  if (side > sideEnvelope_) {
    sideEnvelope_ = sideEnvelope_ * 1.01f;
  } else if (sideEnvelope_ > 3.051851e-10f) {
    sideEnvelope_ = sideEnvelope_ * 0.9999f;
  }
  const float mid = std::fabs(l + r);
  if (mid > midEnvelope_) {
    midEnvelope_ = mid;
  } else if (midEnvelope_ > 3.051851e-10f) {
    midEnvelope_ = midEnvelope_ * 0.9999f;
  }
  const std::uint32_t shortHold = w_.shortHold;
  const std::uint32_t longHold = w_.longHold;
  if (sideEnvelope_ < midEnvelope_ * 0.025f) {
    if (midEnvelope_ > 0.03051851f && monoPrevious_ < shortHold) monoCounter_ = monoPrevious_ + 1;
  } else if (sideEnvelope_ > 0.0076296274f && sideEnvelope_ > midEnvelope_ * 0.1f) {
    monoCounter_ = 0;
  }
  if (monoCounter_ == shortHold && monoPrevious_ < shortHold && samplesSinceMono_ < longHold) {
    return 0;
  }
  if (monoCounter_ == 0 && monoPrevious_ == shortHold) samplesSinceMono_ = 0;
  return monoCounter_ == shortHold && samplesSinceMono_ > longHold ? 1 : 0;
}

void GfxEngine::Process(float* l, float* r, float* c, float* lfe, float* sl, float* sr,
                        float* bl, float* br, std::int32_t frames) {
  const PublishMetersOnReturn publish(this);
  FpModeGuard guard;
  Block b{l, r, c, lfe, sl, sr, bl, br, frames, static_cast<std::uint32_t>(channels_),
          processingMode_, contentLayout_, false, false};
  if (frames > kMaxBlockFrames) {
    EndRules(b);
    return;
  }
  // A NaN or infinity from the host counts as silence: no stage may take it into its state.
  for (float* ch : {l, r, c, lfe, sl, sr, bl, br}) ZeroNonFinite(ch, frames);
  if (w_.levels.muteAll != 0) {
    for (float* ch : {l, r, c, lfe, sl, sr, bl, br}) FillVector(ch, 0.0f, frames);
    EndRules(b);
    return;
  }

  // Step 1: content layout.
  const std::int32_t previous = contentLayout_;
  bool trade = false;
  // An empty call carries no content to judge by: it keeps the layout.
  if (frames > 0) {
    contentLayout_ = DetectLayout(l, r, c, lfe, sl, bl, frames, b.k, &b.oneSided, &trade);
  }
  b.layout = contentLayout_;
  if (trade) {
    b.sl = bl;
    b.sr = br;
    b.bl = sl;
    b.br = sr;
  }
  if (contentLayout_ != previous) {
    SetSurroundSynthesis(0, nullptr);
    SetBackSynthesis(0, nullptr);
  }

  // Step 2: LFE derivation, whether the engine is on or not.
  const SpeakerLayout& spk = w_.speakers;
  const auto& der = w_.lfeDerivation;
  const std::int32_t n = frames;
  if (b.mode <= 1 && b.k > 4 && spk.hasLfe != 0) {
    if (b.layout != 2) {
      if (der.frontOn != 0 || (der.centreOn != 0 && spk.hasCentre != 0)) {
        FillVector(w0_, 0.0f, n);
        if (der.frontOn != 0) {
          AddVectors(w0_, l, r, n);
          ScaleVector(w0_, der.multiGain * 0.5f, n);
        }
        if (der.centreOn != 0) AccumulateScaledVector(w0_, c, der.centreGain, n);
        s_.lfeLowPass.Process(w0_, n);
        AccumulateVector(b.lfe, w0_, n);
      }
    } else if (der.frontOn != 0) {
      AddVectors(b.lfe, l, r, n);
      ScaleVector(b.lfe, der.stereoGain * 0.5f, n);
      s_.lfeLowPass.Process(b.lfe, n);
    }
  }

  // Step 3: mono detection of stereo content.
  if (b.mode == 0 && b.layout == 2) {
    std::int32_t flag = 0;
    for (std::int32_t i = 0; i < n; ++i) flag = DetectMono(l[i], r[i]);
    b.mono = flag != 0;
  }

  // Step 4: branch.
  if (b.oneSided || on_ == 0) {
    FillPath(b);
  } else if (MainChain(b)) {
    OutputStage(b);
  }
  EndRules(b);
  RecoverFromOverflow(l, r, c, lfe, sl, sr, bl, br, frames);
}

// A huge finite input sample can still overflow inside a stage. What reaches the output of
// such a block is silenced and every stage starts over from silence, so nothing of it lasts;
// the detector states that never reach the output are checked on their own. None of this
// changes a block whose samples and states are all finite.
void GfxEngine::RecoverFromOverflow(float* l, float* r, float* c, float* lfe, float* sl, float* sr,
                                    float* bl, float* br, std::int32_t n) {
  bool overflowed = false;
  for (float* ch : {l, r, c, lfe, sl, sr, bl, br}) overflowed = ZeroNonFinite(ch, n) || overflowed;
  if (overflowed) ClearAllStageStates();
  if (!std::isfinite(sideEnvelope_) || !std::isfinite(midEnvelope_)) {
    sideEnvelope_ = 3.051851e-10f;
    midEnvelope_ = 0.0f;
  }
}

// Steps 5 to 23. Returns false when a replace switch ends the block before the output stage.
bool GfxEngine::MainChain(Block& b) {
  const std::int32_t n = b.n;
  const std::uint32_t k = b.k;
  const SpeakerLayout& spk = w_.speakers;
  const bool multichannel = b.layout == 6 || b.layout == 8;
  float* const l = b.l;
  float* const r = b.r;
  auto en = [this](ModuleId id) { return enable_[id] != 0; };

  // 5. Pseudo-stereo of sustained mono content.
  if (b.mode == 0 && b.layout == 2) {
    float ramp = w_.pseudoStereoRamp;
    for (std::int32_t i = 0; i < n; ++i) {
      if (b.mono) {
        ramp = ramp >= 1.0f ? 1.0f : ramp * 1.01f;
      } else if (ramp > 1e-5f) {
        ramp = ramp * 0.99f;
      }
    }
    w_.pseudoStereoRamp = ramp;
    if (ramp > 1e-5f) {
      CopyVector(w0_, l, n);
      s_.pseudoHighPass[0].Process(w0_, n);
      s_.pseudoHighPass[1].Process(w0_, n);
      CopyVector(w1_, w0_, n);
      s_.pseudoEqA.Process(w0_, n);
      ScaleVector(w0_, w_.pseudoStereoEqA.bankGain, n);
      s_.pseudoEqB.Process(w1_, n);
      ScaleVector(w1_, w_.pseudoStereoEqB.bankGain, n);
      CrossMix(&crossMixCoef_, w0_, w1_, n);
      const float g = w_.pseudoStereo.mixGain * ramp;
      AccumulateScaledVector(l, w0_, g, n);
      AccumulateScaledVector(r, w1_, g, n);
    }
  }

  // 6. Four-band dynamics, frame by frame.
  if (en(ModuleFourBandDynamics)) {
    for (std::int32_t i = 0; i < n; ++i) s_.fourBand.Step(&l[i], &r[i]);
  }

  // 7. Mid chain on L + R.
  const auto& mid = w_.midChain;
  const bool midAllowed = en(ModuleMidChain) && w_.frontGain.bypass == 0;
  if (midAllowed && (b.layout == 2 || spk.hasCentre == 0)) {
    AddVectors(w0_, l, r, n);
    ScaleVector(w0_, mid.inputGain, n);
    if (en(ModuleMidShelf)) s_.midShelf.Process(w0_, n);
    if (mid.highPassOn != 0) s_.midHighPass.Process(w0_, n);
    if (en(ModuleMidPeaking)) s_.midPeaking.Process(w0_, n);
    if (en(ModuleMidEq)) {
      s_.midEq.Process(w0_, n);
      ScaleVector(w0_, w_.midEq.bankGain, n);
    }
    if (mid.lowPassOn != 0) s_.midLowPass.Process(w0_, n);
    if (en(ModuleMidLimiter)) s_.midLimiter.Process(w0_, n);
    ScaleVector(w0_, w_.blend.mid, n);
    if (mid.replace != 0) {
      CopyVector(l, w0_, n);
      CopyVector(r, w0_, n);
      return false;
    }
    AccumulateVector(l, w0_, n);
    AccumulateVector(r, w0_, n);
  }

  // 8 to 10. Echo, exciter, treble shelf.
  if (en(ModuleEcho)) ProcessPair(s_.echo, l, r, n);
  if (en(ModuleExciter)) ProcessPair(s_.exciter, l, r, n);
  if (en(ModuleTrebleShelf)) ProcessPair(s_.trebleShelf, l, r, n);

  // 11. Widening.
  if (en(ModuleWidening) && w_.frontGain.bypass == 0) {
    const auto& wid = w_.widening;
    CopyVector(w0_, l, n);
    ScaleVector(w0_, wid.inputGain, n);
    CopyVector(w1_, r, n);
    ScaleVector(w1_, wid.inputGain, n);
    s_.wideningInjector.Process(w0_, w1_, n);
    if (en(ModuleWideningShelf)) ProcessPair(s_.wideningShelf, w0_, w1_, n);
    if (en(ModuleWideningHighPass)) ProcessPair(s_.wideningHighPass, w0_, w1_, n);
    if (en(ModuleWideningPeaking)) ProcessPair(s_.wideningPeaking, w0_, w1_, n);
    if (en(ModuleWideningEq)) ProcessEqPair(s_.wideningEq, w0_, w1_, w_.wideningEq.bankGain, n);
    if (en(ModuleWideningSpectral)) s_.wideningSpectral.Process(w0_, w1_, n);
    if (en(ModuleWideningLimiter)) ProcessPair(s_.wideningLimiter, w0_, w1_, n);
    ScalePair(w0_, w1_, w_.blend.widening, n);
    if (wid.replace != 0) {
      CopyVector(l, w0_, n);
      CopyVector(r, w1_, n);
    } else {
      AccumulateVector(l, w0_, n);
      AccumulateVector(r, w1_, n);
    }
  }

  // 12, 13. Main equaliser and front gain.
  if (en(ModuleMainEq)) ProcessEqPair(s_.mainEq, l, r, w_.mainEq.bankGain, n);
  ScalePair(l, r, w_.frontGain.gain, n);

  // 14 to 16. Rear-fill copies around the bass stage, and the bass stage.
  const auto& fill = w_.rearFill;
  const bool rearFill = en(ModuleRearFill);
  if (rearFill && fill.switchB == 0) {
    CopyVector(b.bl, l, n);
    CopyVector(b.br, r, n);
  }
  const auto& bass = w_.bass;
  if (en(ModuleBass) && !(rearFill && fill.switchA == 0 && fill.switchB == 1)) {
    if ((b.mode <= 2 && bass.shelfOn != 0) || b.mode == 3) ProcessPair(s_.bassShelf, l, r, n);
    if (b.mode == 0 && bass.subOn != 0 && (k < 4 || spk.hasLfe == 0)) {
      ProcessPair(s_.subBass, l, r, n);  // the L and R twins; [2] is the LFE's
    }
    if ((b.mode <= 2 && bass.enhancerOn != 0) || bass.addSwitch == 0) {
      s_.bassEnhancer.Process(l, r, n);
    }
  }
  if (rearFill && fill.switchB == 1) {
    CopyVector(b.bl, l, n);
    CopyVector(b.br, r, n);
  }

  // 17. LFE bass.
  const auto& lfeBass = w_.lfeBass;
  if (b.mode <= 1 && k > 4 && spk.hasLfe != 0 && en(ModuleLfeBass)) {
    if (lfeBass.shelfOn != 0) s_.lfeShelf.Process(b.lfe, n);
    if (b.mode == 0 && lfeBass.subOn != 0) s_.subBass[2].Process(b.lfe, n);
    if (lfeBass.enhancerOn != 0 || lfeBass.addSwitch == 0) s_.lfeEnhancer.Process(b.lfe, w0_, n);
  }

  // 18. Centre.
  const auto& spread = w_.centreSpread;
  if (b.mode <= 1 && k > 4 && spk.hasCentre != 0) {
    if (multichannel) {
      ScaleVector(b.c, spread.multiGain, n);
      if (midAllowed) {
        CopyVector(w0_, b.c, n);
        ScaleVector(w0_, mid.inputGain, n);
        if (mid.highPassOn != 0) s_.midHighPass.Process(w0_, n);
        if (en(ModuleMidPeaking)) s_.midPeaking.Process(w0_, n);
        if (en(ModuleMidEq)) s_.midEq.Process(w0_, n);
        if (mid.lowPassOn != 0) s_.midLowPass.Process(w0_, n);
        if (en(ModuleMidLimiter)) s_.midLimiter.Process(w0_, n);
        if (mid.replace != 0) {
          CopyVector(b.c, w0_, n);
          return false;
        }
        AccumulateVector(b.c, w0_, n);
      }
      if (rearFill && spk.hasSurround != 0) {
        const float g = fill.centreToRear * 0.707f;
        AccumulateScaledVector(b.bl, b.c, g, n);
        AccumulateScaledVector(b.br, b.c, g, n);
      }
    } else {
      AddVectors(b.c, l, r, n);
      ScaleVector(b.c, 0.707f, n);
      ScaleVector(b.c, spread.stereoGain, n);
    }
  }

  // 19. Surround synthesis.
  if (b.mode <= 1 && k > 2 && spk.hasSurround != 0 && (!rearFill || (k == 8 && spk.hasBack))) {
    const RearPair surround{b.sl,
                            b.sr,
                            s_.surroundSynthesis,
                            s_.surroundInjection,
                            s_.surroundPeaking,
                            s_.surroundSpectral,
                            w_.surroundSynthesis,
                            w_.surroundInjection.mixGain,
                            en(ModuleSurroundInjection),
                            en(ModuleSurroundPeaking),
                            en(ModuleSurroundSpectral)};
    if (!multichannel) {
      SynthesiseRearPair(surround, l, r, n);
    } else {
      if (b.layout == 6 && k == 8 && spk.hasBack != 0 && !rearFill) {
        ScalePair(b.sl, b.sr, 0.707f, n);
        CopyVector(b.bl, b.sl, n);
        CopyVector(b.br, b.sr, n);
      }
      InjectRearPair(surround, w0_, w1_, n);
      if (rearFill) {
        AccumulateScaledVector(b.bl, b.sl, fill.frontToRear, n);
        AccumulateScaledVector(b.br, b.sr, fill.frontToRear, n);
      }
      MixRearSynthesis(surround, l, r, w0_, w1_, n);
    }
  }

  // 20. Back synthesis.
  if (b.mode <= 1 && k == 8 && spk.hasBack != 0 && !rearFill) {
    const RearPair back{b.bl,
                        b.br,
                        s_.backSynthesis,
                        s_.backInjection,
                        s_.backPeaking,
                        s_.backSpectral,
                        w_.backSynthesis,
                        w_.backInjection.mixGain,
                        en(ModuleBackInjection),
                        en(ModuleBackPeaking),
                        en(ModuleBackSpectral)};
    if (multichannel) {
      InjectRearPair(back, w0_, w1_, n);
      MixRearSynthesis(back, l, r, w0_, w1_, n);
    } else {
      SynthesiseRearPair(back, l, r, n);
    }
  }

  // 21. Rear-fill bass, in any mode.
  if (rearFill && ((k == 8 && spk.hasBack != 0) || (k > 2 && spk.hasSurround != 0))) {
    if (en(ModuleBass) && fill.switchA == 0 && fill.switchB == 1) {
      if (bass.shelfOn != 0) ProcessPair(s_.bassShelf, b.bl, b.br, n);
      if (bass.enhancerOn != 0 || bass.addSwitch == 0) s_.bassEnhancer.Process(b.bl, b.br, n);
    }
    if (k < 8 || spk.hasBack == 0) {
      CopyVector(b.sl, b.bl, n);
      CopyVector(b.sr, b.br, n);
    }
  }

  // 22. Centre extraction from stereo content.
  if (k > 4 && spk.hasCentre != 0 && b.layout == 2) {
    s_.centreExtraction.Process(l, r, n);
    ScalePair(l, r, w_.centreExtraction.frontGain, n);
  }

  // 23. Centre spread.
  if (spread.spreadOn != 0 && multichannel && k > 4 && spk.hasCentre != 0) {
    CopyVector(w0_, b.c, n);
    ScaleVector(w0_, spread.toFront * 0.707f, n);
    AddVectors(w1_, l, r, n);
    AccumulateScaledVector(b.c, w1_, spread.toCentre * 0.707f, n);
    AccumulateVector(l, w0_, n);
    AccumulateVector(r, w0_, n);
  }
  return true;
}

}  // namespace qx
