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
  FpModeGuard guard;
  Block b{l, r, c, lfe, sl, sr, bl, br, frames, static_cast<std::uint32_t>(channels_),
          processingMode_, contentLayout_, false, false};
  if (frames > kMaxBlockFrames) {
    EndRules(b);
    return;
  }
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
  if (en(ModuleEcho)) {
    s_.echo[0].Process(l, n);
    s_.echo[1].Process(r, n);
  }
  if (en(ModuleExciter)) {
    s_.exciter[0].Process(l, n);
    s_.exciter[1].Process(r, n);
  }
  if (en(ModuleTrebleShelf)) {
    s_.trebleShelf[0].Process(l, n);
    s_.trebleShelf[1].Process(r, n);
  }

  // 11. Widening.
  if (en(ModuleWidening) && w_.frontGain.bypass == 0) {
    const auto& wid = w_.widening;
    CopyVector(w0_, l, n);
    ScaleVector(w0_, wid.inputGain, n);
    CopyVector(w1_, r, n);
    ScaleVector(w1_, wid.inputGain, n);
    s_.wideningInjector.Process(w0_, w1_, n);
    if (en(ModuleWideningShelf)) {
      s_.wideningShelf[0].Process(w0_, n);
      s_.wideningShelf[1].Process(w1_, n);
    }
    if (en(ModuleWideningHighPass)) {
      s_.wideningHighPass[0].Process(w0_, n);
      s_.wideningHighPass[1].Process(w1_, n);
    }
    if (en(ModuleWideningPeaking)) {
      s_.wideningPeaking[0].Process(w0_, n);
      s_.wideningPeaking[1].Process(w1_, n);
    }
    if (en(ModuleWideningEq)) {
      s_.wideningEq[0].Process(w0_, n);
      ScaleVector(w0_, w_.wideningEq.bankGain, n);
      s_.wideningEq[1].Process(w1_, n);
      ScaleVector(w1_, w_.wideningEq.bankGain, n);
    }
    if (en(ModuleWideningSpectral)) s_.wideningSpectral.Process(w0_, w1_, n);
    if (en(ModuleWideningLimiter)) {
      s_.wideningLimiter[0].Process(w0_, n);
      s_.wideningLimiter[1].Process(w1_, n);
    }
    ScaleVector(w0_, w_.blend.widening, n);
    ScaleVector(w1_, w_.blend.widening, n);
    if (wid.replace != 0) {
      CopyVector(l, w0_, n);
      CopyVector(r, w1_, n);
    } else {
      AccumulateVector(l, w0_, n);
      AccumulateVector(r, w1_, n);
    }
  }

  // 12, 13. Main equaliser and front gain.
  if (en(ModuleMainEq)) {
    s_.mainEq[0].Process(l, n);
    ScaleVector(l, w_.mainEq.bankGain, n);
    s_.mainEq[1].Process(r, n);
    ScaleVector(r, w_.mainEq.bankGain, n);
  }
  ScaleVector(l, w_.frontGain.gain, n);
  ScaleVector(r, w_.frontGain.gain, n);

  // 14 to 16. Rear-fill copies around the bass stage, and the bass stage.
  const auto& fill = w_.rearFill;
  const bool rearFill = en(ModuleRearFill);
  if (rearFill && fill.switchB == 0) {
    CopyVector(b.bl, l, n);
    CopyVector(b.br, r, n);
  }
  const auto& bass = w_.bass;
  if (en(ModuleBass) && !(rearFill && fill.switchA == 0 && fill.switchB == 1)) {
    if ((b.mode <= 2 && bass.shelfOn != 0) || b.mode == 3) {
      s_.bassShelf[0].Process(l, n);
      s_.bassShelf[1].Process(r, n);
    }
    if (b.mode == 0 && bass.subOn != 0 && (k < 4 || spk.hasLfe == 0)) {
      s_.subBass[0].Process(l, n);
      s_.subBass[1].Process(r, n);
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
  const auto& sur = w_.surroundSynthesis;
  if (b.mode <= 1 && k > 2 && spk.hasSurround != 0 && (!rearFill || (k == 8 && spk.hasBack))) {
    if (!multichannel) {
      CopyVector(b.sl, l, n);
      CopyVector(b.sr, r, n);
      s_.surroundSynthesis.Process(b.sl, b.sr, n);
      ScaleVector(b.sl, sur.pairGain, n);
      ScaleVector(b.sr, sur.pairGain, n);
      if (en(ModuleSurroundPeaking)) {
        s_.surroundPeaking[0].Process(b.sl, n);
        s_.surroundPeaking[1].Process(b.sr, n);
      }
      if (en(ModuleSurroundSpectral)) s_.surroundSpectral.Process(b.sl, b.sr, n);
    } else {
      if (b.layout == 6 && k == 8 && spk.hasBack != 0 && !rearFill) {
        ScaleVector(b.sl, 0.707f, n);
        ScaleVector(b.sr, 0.707f, n);
        CopyVector(b.bl, b.sl, n);
        CopyVector(b.br, b.sr, n);
      }
      if (en(ModuleSurroundInjection)) {
        CopyVector(w0_, b.sl, n);
        CopyVector(w1_, b.sr, n);
        s_.surroundInjection.Process(w0_, w1_, n);
        AccumulateScaledVector(b.sl, w0_, w_.surroundInjection.mixGain, n);
        AccumulateScaledVector(b.sr, w1_, w_.surroundInjection.mixGain, n);
      }
      if (rearFill) {
        AccumulateScaledVector(b.bl, b.sl, fill.frontToRear, n);
        AccumulateScaledVector(b.br, b.sr, fill.frontToRear, n);
      }
      CopyVector(w0_, l, n);
      CopyVector(w1_, r, n);
      s_.surroundSynthesis.Process(w0_, w1_, n);
      if (sur.mixFirst != 0) {
        AccumulateScaledVector(b.sl, w0_, sur.mixGain, n);
        AccumulateScaledVector(b.sr, w1_, sur.mixGain, n);
      }
      if (en(ModuleSurroundPeaking)) {
        s_.surroundPeaking[0].Process(b.sl, n);
        s_.surroundPeaking[1].Process(b.sr, n);
      }
      if (en(ModuleSurroundSpectral)) s_.surroundSpectral.Process(b.sl, b.sr, n);
      if (sur.mixFirst == 0) {
        AccumulateScaledVector(b.sl, w0_, sur.mixGain, n);
        AccumulateScaledVector(b.sr, w1_, sur.mixGain, n);
      }
    }
  }

  // 20. Back synthesis.
  const auto& back = w_.backSynthesis;
  if (b.mode <= 1 && k == 8 && spk.hasBack != 0 && !rearFill) {
    if (multichannel) {
      if (en(ModuleBackInjection)) {
        CopyVector(w0_, b.bl, n);
        CopyVector(w1_, b.br, n);
        s_.backInjection.Process(w0_, w1_, n);
        AccumulateScaledVector(b.bl, w0_, w_.backInjection.mixGain, n);
        AccumulateScaledVector(b.br, w1_, w_.backInjection.mixGain, n);
      }
      CopyVector(w0_, l, n);
      CopyVector(w1_, r, n);
      s_.backSynthesis.Process(w0_, w1_, n);
      if (back.mixFirst != 0) {
        AccumulateScaledVector(b.bl, w0_, back.mixGain, n);
        AccumulateScaledVector(b.br, w1_, back.mixGain, n);
      }
      if (en(ModuleBackPeaking)) {
        s_.backPeaking[0].Process(b.bl, n);
        s_.backPeaking[1].Process(b.br, n);
      }
      if (en(ModuleBackSpectral)) s_.backSpectral.Process(b.bl, b.br, n);
      if (back.mixFirst == 0) {
        AccumulateScaledVector(b.bl, w0_, back.mixGain, n);
        AccumulateScaledVector(b.br, w1_, back.mixGain, n);
      }
    } else {
      CopyVector(b.bl, l, n);
      CopyVector(b.br, r, n);
      s_.backSynthesis.Process(b.bl, b.br, n);
      ScaleVector(b.bl, back.pairGain, n);
      ScaleVector(b.br, back.pairGain, n);
      if (en(ModuleBackPeaking)) {
        s_.backPeaking[0].Process(b.bl, n);
        s_.backPeaking[1].Process(b.br, n);
      }
      if (en(ModuleBackSpectral)) s_.backSpectral.Process(b.bl, b.br, n);
    }
  }

  // 21. Rear-fill bass, in any mode.
  if (rearFill && ((k == 8 && spk.hasBack != 0) || (k > 2 && spk.hasSurround != 0))) {
    if (en(ModuleBass) && fill.switchA == 0 && fill.switchB == 1) {
      if (bass.shelfOn != 0) {
        s_.bassShelf[0].Process(b.bl, n);
        s_.bassShelf[1].Process(b.br, n);
      }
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
    ScaleVector(l, w_.centreExtraction.frontGain, n);
    ScaleVector(r, w_.centreExtraction.frontGain, n);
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
