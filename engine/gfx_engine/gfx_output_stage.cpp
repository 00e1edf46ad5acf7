// The main engine's fill path, output stage, reduced path and end rules.
#include "dsp/vector_ops.h"
#include "engine/gfx_engine/gfx_block.h"

namespace qx {

// Finishes a block on its way to the speakers, in place. FillPath stands in for the main chain: it
// builds the rear and centre channels from plain copies and hands over to OutputStage or
// ReducedPath. OutputStage also receives the blocks that MainChain completes. Both routes pass
// through Levels and then Delays once, and Process calls EndRules last, so channels that may not
// sound are cleared after the other steps have used them.
void GfxEngine::FillPath(Block& b) {
  const std::int32_t n = b.n;
  const std::uint32_t k = b.k;
  const SpeakerLayout& spk = w_.speakers;
  const auto& fill = w_.rearFill;
  const bool rearFill = enable_[ModuleRearFill] != 0;
  const bool multichannel = b.layout == 6 || b.layout == 8;

  if (rearFill) {
    // 0.707 is about -3 dB: a centreToRear of 1 puts the centre into both rear channels at roughly
    // half power each.
    const float centreGain = fill.centreToRear * 0.707f;
    const float frontGain = fill.frontToRear * 0.707f;
    if (k == 8 && spk.hasBack != 0) {
      if (b.layout == 8) {
        // The back pair's own content is scaled and the front is added at full level: with
        // frontToRear 0.5, a back sample of 0.4 and a front sample of 0.2 give 0.4, before the
        // centre and surround are mixed in below.
        ScaleVector(b.bl, fill.frontToRear, n);
        AccumulateVector(b.bl, b.l, n);
        ScaleVector(b.br, fill.frontToRear, n);
        AccumulateVector(b.br, b.r, n);
      } else {
        // Without eight-channel content the back pair has nothing of its own to keep, so the front
        // replaces it.
        CopyVector(b.bl, b.l, n);
        CopyVector(b.br, b.r, n);
      }
      if (multichannel) {
        AccumulateScaledVector(b.bl, b.c, centreGain, n);
        AccumulateScaledVector(b.br, b.c, centreGain, n);
        AccumulateScaledVector(b.bl, b.sl, frontGain, n);
        AccumulateScaledVector(b.br, b.sr, frontGain, n);
      }
    } else if (k > 2 && spk.hasSurround != 0) {
      if (multichannel) {
        if (b.layout == 8) {
          // The back content is folded into the surrounds here, as EndRules clears a back pair
          // that has no speakers. Both pairs enter at 0.707 of frontToRear because two signals
          // share one speaker; the six-channel case below uses frontToRear in full.
          ScaleVector(b.sl, frontGain, n);
          AccumulateScaledVector(b.sl, b.bl, frontGain, n);
          ScaleVector(b.sr, frontGain, n);
          AccumulateScaledVector(b.sr, b.br, frontGain, n);
        } else {
          ScalePair(b.sl, b.sr, fill.frontToRear, n);
        }
        AccumulateVector(b.sl, b.l, n);
        AccumulateVector(b.sr, b.r, n);
        AccumulateScaledVector(b.sl, b.c, centreGain, n);
        AccumulateScaledVector(b.sr, b.c, centreGain, n);
      } else {
        CopyVector(b.sl, b.l, n);
        CopyVector(b.sr, b.r, n);
      }
    }
  }

  if (enable_[ModuleCopyUpmix] != 0) {
    const auto& up = w_.copyUpmix;
    if (b.layout == 6 && k == 8 && spk.hasBack != 0 && !rearFill) {
      // Six-channel content on eight speakers splits the surround over two pairs. At 0.707 each,
      // the two carry about the power of the original one. With rear fill on, the back pair is
      // already written and must not be replaced.
      ScalePair(b.sl, b.sr, 0.707f, n);
      CopyVector(b.bl, b.sl, n);
      CopyVector(b.br, b.sr, n);
    } else if (b.layout == 2) {
      // Rear fill may already have written a rear pair. With it on, the back pair is left as
      // filled, and the surrounds take a copy only where back speakers are present.
      const bool surroundCopy = k > 2 && spk.hasSurround != 0 && (!rearFill || spk.hasBack != 0);
      const bool backCopy = k == 8 && spk.hasBack != 0 && !rearFill;
      if (surroundCopy) {
        CopyVector(b.sl, b.l, n);
        ScaleVector(b.sl, up.rearCopy, n);
        CopyVector(b.sr, b.r, n);
        ScaleVector(b.sr, up.rearCopy, n);
      }
      if (k > 4 && spk.hasCentre != 0) {
        AddVectors(b.c, b.l, b.r, n);
        // With centre at 1 and 0.5 in both fronts, the centre becomes 0.707.
        ScaleVector(b.c, up.centre * 0.707f, n);
      }
      if (backCopy) {
        CopyVector(b.bl, b.l, n);
        ScaleVector(b.bl, up.rearCopy, n);
        CopyVector(b.br, b.r, n);
        ScaleVector(b.br, up.rearCopy, n);
      }
      if (k > 2) {
        // The front gain comes after the copies, so they carry it once: with rearCopy 0.5 and
        // front 0.8 a surround ends at 0.4 of the front input. The rear pairs are scaled only if
        // they were copied above, which leaves a pair written by rear fill alone.
        for (float* ch : {b.l, b.r, b.c, b.lfe}) ScaleVector(ch, up.front, n);
        if (surroundCopy) ScalePair(b.sl, b.sr, up.front, n);
        if (backCopy) ScalePair(b.bl, b.br, up.front, n);
      }
    }
  }

  if (!b.oneSided && outputWhileOff_ != 0) {
    OutputStage(b);
  } else {
    ReducedPath(b);
  }
}

// The order matters: filters and trims first, then the level controls, then Levels and Delays, and
// the limiters last so that they act on the final level. The engine may be off here, as FillPath
// can lead to this stage.
void GfxEngine::OutputStage(Block& b) {
  const std::int32_t n = b.n;
  const std::uint32_t k = b.k;
  const SpeakerLayout& spk = w_.speakers;
  const auto& fill = w_.rearFill;
  auto en = [this](ModuleId id) { return enable_[id] != 0; };
  const bool rearFill = en(ModuleRearFill);
  // At most one of these two is true. With switchB at 1 the fronts get the extra high-pass and the
  // backs the extra low-pass; with switchB at 0 it is the other way round.
  const bool fillA0B1 = rearFill && fill.switchA == 0 && fill.switchB == 1;
  const bool fillA0B0 = rearFill && fill.switchA == 0 && fill.switchB == 0;
  const auto& der = w_.lfeDerivation;
  const auto& trims = w_.trims;
  float* const l = b.l;
  float* const r = b.r;

  // 1 to 4: front filters.
  if (en(ModuleCrossover) || (k > 4 && spk.hasLfe != 0 && der.frontOn != 0)) {
    // Runs with the crossover module off too, when the LFE is derived from the fronts.
    ProcessPair(s_.crossover, l, r, n);
    if (fillA0B1) ProcessPair(s_.fillFrontHighPass, l, r, n);
  }
  if (en(ModuleFir) && fileLoaded_ != 0) {
    s_.fir[0].Process(l, l, n);
    s_.fir[1].Process(r, r, n);
  }
  if (en(ModulePostEq)) ProcessEqPair(s_.postEq, l, r, w_.postEq.bankGain, n);
  if (en(ModuleLowPass)) {
    ProcessPair(s_.lowPass, l, r, n);
    if (fillA0B0) ProcessPair(s_.fillFrontLowPass, l, r, n);
  }
  ScalePair(l, r, trims.frontPair, n);

  // 6 to 9: the other channels.
  if (b.mode <= 1 && k > 4 && spk.hasLfe != 0) ScaleVector(b.lfe, trims.lfe, n);
  if (b.mode <= 1 && k > 4 && spk.hasCentre != 0) {
    if (en(ModuleCentreHighPass)) {
      // The module switch alone is not enough: the filter runs only when the centre also feeds an
      // LFE that exists. The twin below does not depend on that.
      if (spk.hasLfe != 0 && der.centreOn != 0) s_.centreHighPass.Process(b.c, n);
      if (fillA0B1) s_.fillCentreHighPass.Process(b.c, n);
    }
    if (en(ModuleCentreEq)) {
      s_.centreEq.Process(b.c, n);
      ScaleVector(b.c, w_.centreEq.bankGain, n);
    }
    if (en(ModuleCentreLowPass)) {
      s_.centreLowPass.Process(b.c, n);
      if (b.mode == 0 && fillA0B0) s_.fillCentreLowPass.Process(b.c, n);
    }
    ScaleVector(b.c, trims.centre, n);
  }
  if (b.mode <= 1 && k > 2 && spk.hasSurround != 0) {
    const bool eightBack = k == 8 && spk.hasBack != 0;
    const bool fillA0 = b.mode == 0 && rearFill && fill.switchA == 0;
    if (en(ModuleSurroundHighPass)) {
      ProcessPair(s_.surroundHighPass, b.sl, b.sr, n);
      // With an eight-channel stream and back speakers, the surrounds get the same extra filter as
      // the fronts. With back speakers but fewer channels they get the one meant for the backs.
      // Without back speakers both extra filters run, whatever switchB says.
      const bool run = fillA0 && (fill.switchB == 1 ? (eightBack || spk.hasBack == 0)
                                                    : (k < 8 || spk.hasBack == 0));
      if (run) ProcessPair(s_.fillSurroundHighPass, b.sl, b.sr, n);
    }
    if (en(ModuleSurroundEq)) ProcessEqPair(s_.surroundEq, b.sl, b.sr, w_.surroundEq.bankGain, n);
    if (en(ModuleSurroundLowPass)) {
      ProcessPair(s_.surroundLowPass, b.sl, b.sr, n);
      const bool run = fillA0 && (fill.switchB == 1 ? (k < 8 || spk.hasBack == 0)
                                                    : (spk.hasBack == 0 || k == 8));
      if (run) ProcessPair(s_.fillSurroundLowPass, b.sl, b.sr, n);
    }
    ScalePair(b.sl, b.sr, trims.surroundPair, n);
  }
  if (b.mode <= 1 && k == 8 && spk.hasBack != 0) {
    if (en(ModuleBackHighPass)) {
      ProcessPair(s_.backHighPass, b.bl, b.br, n);
      if (b.mode == 0 && fillA0B0) ProcessPair(s_.fillBackHighPass, b.bl, b.br, n);
    }
    if (en(ModuleBackEq)) ProcessEqPair(s_.backEq, b.bl, b.br, w_.backEq.bankGain, n);
    if (en(ModuleBackLowPass)) {
      ProcessPair(s_.backLowPass, b.bl, b.br, n);
      if (b.mode == 0 && fillA0B1) ProcessPair(s_.fillBackLowPass, b.bl, b.br, n);
    }
    ScalePair(b.bl, b.br, trims.backPair, n);
  }

  // 10 to 12: level controls and the post-AGC gain.
  float* const all[8] = {b.l, b.r, b.c, b.lfe, b.sl, b.sr, b.bl, b.br};
  const std::int32_t useCentre = b.mode <= 1 && k > 4 && spk.hasCentre != 0 ? 1 : 0;
  // on_ is tested again because a block from FillPath can arrive with the engine off, and it must
  // then get no automatic gain.
  if (en(ModuleAgcBoost) && on_ != 0 && w_.agcBoost.active != 0) {
    s_.agcBoost.ScaleFrames(all, n, useCentre);
  }
  if (en(ModuleAgcCut) && on_ != 0) s_.agcCut.ScaleFrames(all, n, useCentre);
  if (on_ != 0) {
    for (float* ch : all) ScaleVector(ch, trims.postAgc, n);
  }

  Levels(b);
  Delays(b);

  // 15: output limiters, pairs linked to the smaller gain.
  if (en(ModuleOutputLimiter)) {
    auto limitPair = [n](LookaheadLimiter& la, LookaheadLimiter& lb, float* a, float* c) {
      for (std::int32_t i = 0; i < n; ++i) {
        a[i] = la.Step(a[i]);
        c[i] = lb.Step(c[i]);
        // Both gains are set to the smaller one after the two steps, so the next frame starts from
        // a common value: 0.5 and 0.8 both become 0.5. Otherwise a peak on one side would shift
        // the stereo image.
        const float g = la.gain < lb.gain ? la.gain : lb.gain;
        la.gain = g;
        lb.gain = g;
      }
    };
    auto limitOne = [n](LookaheadLimiter& la, float* a) {
      for (std::int32_t i = 0; i < n; ++i) a[i] = la.Step(a[i]);
    };
    LookaheadLimiter* lim = s_.outputLimiter;
    limitPair(lim[0], lim[1], l, r);
    if (b.mode <= 1) {
      if (k > 4 && spk.hasLfe != 0) limitOne(lim[3], b.lfe);
      if (k > 4 && spk.hasCentre != 0) limitOne(lim[2], b.c);
      if (k > 2 && spk.hasSurround != 0) limitPair(lim[4], lim[5], b.sl, b.sr);
      if (k == 8 && spk.hasBack != 0) limitPair(lim[6], lim[7], b.bl, b.br);
    }
  }
}

// Process derives the LFE on this path as well, so the matching front and centre filters must
// still run, whatever their module switches say. Trims, level controls and limiters are left out.
void GfxEngine::ReducedPath(Block& b) {
  const SpeakerLayout& spk = w_.speakers;
  const auto& der = w_.lfeDerivation;
  if (b.k > 4 && spk.hasLfe != 0) {
    if (der.frontOn != 0) ProcessPair(s_.crossover, b.l, b.r, b.n);
    if (der.centreOn != 0 && spk.hasCentre != 0) s_.centreHighPass.Process(b.c, b.n);
  }
  Levels(b);
  Delays(b);
}

// A channel's gain is its level times the master times its balance: 0.5, 0.8 and 1 give 0.4. The
// surround and back pairs share balance entries 3 and 4, and the LFE has no balance; `invert`
// flips its sign.
void GfxEngine::Levels(Block& b) {
  const std::int32_t n = b.n;
  const auto& lv = w_.levels;
  const float* bal = w_.balance.gain;
  const float m = lv.master;
  ScaleVector(b.l, (lv.channel[0] * m) * bal[0], n);
  ScaleVector(b.r, (lv.channel[1] * m) * bal[1], n);
  const float lfe = lv.channel[3] * m;
  ScaleVector(b.lfe, w_.lfeDerivation.invert != 0 ? -lfe : lfe, n);
  ScaleVector(b.c, (lv.channel[2] * m) * bal[2], n);
  ScaleVector(b.sl, (lv.channel[4] * m) * bal[3], n);
  ScaleVector(b.sr, (lv.channel[5] * m) * bal[4], n);
  ScaleVector(b.bl, (lv.channel[6] * m) * bal[3], n);
  ScaleVector(b.br, (lv.channel[7] * m) * bal[4], n);
}

// Above mode 1 even the fronts are not delayed. A delay of 0 bypasses its line, which then takes
// in no samples.
void GfxEngine::Delays(Block& b) {
  if (b.mode > 1) return;
  const std::int32_t n = b.n;
  const SpeakerLayout& spk = w_.speakers;
  const auto& d = w_.delays;
  if (d.front > 0.0f) ProcessPair(&s_.delay[0], b.l, b.r, n);
  if (d.centre > 0.0f && b.k > 4 && spk.hasCentre != 0) s_.delay[2].Process(b.c, n);
  if (d.surround > 0.0f && b.k > 4 && spk.hasSurround != 0) {
    ProcessPair(&s_.delay[3], b.sl, b.sr, n);
  }
  if (d.back > 0.0f && b.k == 8 && spk.hasBack != 0) ProcessPair(&s_.delay[5], b.bl, b.br, n);
}

void GfxEngine::EndRules(Block& b) {
  const std::int32_t n = b.n;
  const std::uint32_t k = b.k;
  const SpeakerLayout& spk = w_.speakers;
  const auto& t = w_.trims;
  // Applies in any mode, unlike the other mute switches, which are read only up to mode 1.
  if (t.muteFront != 0) {
    FillVector(b.l, 0.0f, n);
    FillVector(b.r, 0.0f, n);
  }
  if (b.mode <= 1) {
    // Clears what earlier steps may have left in channels that the stream or the speakers lack;
    // MainChain, for instance, builds the rear fill in the back pair even when only the surrounds
    // will play it.
    if (k == 2 || (k > 2 && (spk.hasSurround == 0 || t.muteSurround != 0))) {
      FillVector(b.sl, 0.0f, n);
      FillVector(b.sr, 0.0f, n);
    }
    if (k < 6 || spk.hasCentre == 0 || t.muteCentre != 0) FillVector(b.c, 0.0f, n);
    if (k < 6 || spk.hasLfe == 0 || t.muteLfe != 0) FillVector(b.lfe, 0.0f, n);
    if (k < 8 || spk.hasBack == 0 || t.muteBack != 0) {
      FillVector(b.bl, 0.0f, n);
      FillVector(b.br, 0.0f, n);
    }
    // The swap follows the mutes, so a mute goes with the signal and not the output: with
    // muteCentre set, the centre output carries the LFE signal and the LFE output is silent.
    if (w_.swapCentreLfe != 0) {
      // In place, element by element: a call may carry more frames than a scratch buffer.
      for (std::int32_t i = 0; i < n; ++i) {
        const float x = b.c[i];
        b.c[i] = b.lfe[i];
        b.lfe[i] = x;
      }
    }
  } else {
    for (float* ch : {b.c, b.lfe, b.sl, b.sr, b.bl, b.br}) FillVector(ch, 0.0f, n);
  }
}

}  // namespace qx
