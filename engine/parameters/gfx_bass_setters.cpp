// Bass and output filter modules of the main engine.
#include "dsp/filter_design.h"
#include "engine/gfx_engine/gfx_engine.h"

namespace qx {
namespace {

// Both bass modules use this one word order, so a change of index here affects SetBass and
// SetLfeBass alike.
void StoreBassWords(ValueReader& v, BassWords* b) {
  v.Float(0, &b->lowPassFreq);
  v.Float(1, &b->lowPassQ);
  v.Float(2, &b->boostHighPassFreq);
  v.Switch(3, &b->outHighPassOn);
  v.Float(4, &b->outHighPassFreq);
  v.Switch(5, &b->boostOn);
  v.Db(6, &b->boostGain);
  v.Switch(7, &b->peakOn);
  v.Float(8, &b->peakFreq);
  v.Db(9, &b->peakGain);
  v.Switch(10, &b->limiterOn);
  v.Float(11, &b->limAttackMs);
  v.Float(12, &b->limReleaseMs);
  v.Db(13, &b->limMinGain);
  v.Db(14, &b->limMaxGain);
  v.Threshold(15, &b->limThreshold);
  v.Db(16, &b->mixGain);
  v.Skip(17);
  v.InvertedSwitch(18, &b->addSwitch);
  v.Switch(19, &b->enhancerOn);
  v.Switch(20, &b->shelfOn);
  v.Float(21, &b->shelfFreq);
  v.Float(22, &b->shelfGainDb);
  v.Switch(23, &b->subOn);
  v.Float(24, &b->subLowPassFreq);
  v.Float(25, &b->subLowPassQ);
  // The doubling happens only when the record names the word. Without that test each later record
  // would double the stored value again: 60 becomes 120 once and then stays 120.
  if (v.Float(26, &b->subCorner)) b->subCorner = b->subCorner * 2.0f;
  v.Db(27, &b->subGain);
}

}  // namespace

// Builds the shelves, the enhancer and the sub stages from the stored words, for the main and the
// LFE path alike. It stores nothing in the words, so the unblended values remain there and the
// blend is never applied twice.
void GfxEngine::ConfigureBass(const BassWords& b, GeneralBiquad* shelves, int shelfCount,
                              BassEnhancer* enhancer, int mode, OctaveDownBass* sub,
                              int subCount) {
  const float rate = Rate();
  const float blend = w_.blend.bass;
  for (int i = 0; i < shelfCount; ++i) {
    // The blend scales the decibel figure here, so 6 dB at blend 0.5 becomes 3 dB. The mix and sub
    // gains below are multiplied by it directly.
    DesignLowShelf(&shelves[i], b.shelfFreq, b.shelfGainDb * blend, rate);
  }
  // With the replace word set and the enhancer switch clear, only the low-passed source is
  // put in place of the input.
  const bool plain = b.addSwitch == 0 && b.enhancerOn == 0;
  // In the plain case the output high-pass, boost, peak and limiter switches are passed as 0 and
  // the blend alone is the mix gain. The maximum limiter gain goes before the minimum, the reverse
  // of their order in the record.
  enhancer->Configure(b.lowPassFreq, b.lowPassQ, b.addSwitch, plain ? 0 : b.outHighPassOn,
                      b.outHighPassFreq, plain ? 0 : b.boostOn, b.boostHighPassFreq, b.boostGain,
                      b.chainGain, plain ? 0 : b.peakOn, b.peakFirst, b.peakFreq, b.peakGain,
                      plain ? 0 : b.limiterOn, b.limAttackMs, b.limReleaseMs, b.limMaxGain,
                      b.limMinGain, b.limThreshold, plain ? blend : b.mixGain * blend, mode,
                      rate);
  for (int i = 0; i < subCount; ++i) {
    sub[i].Configure(b.subLowPassFreq, b.subLowPassQ, b.subCorner, b.subGain * blend, rate);
  }
}

void GfxEngine::SetBass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreBassWords(v, &w_.bass);
  ConfigureBass(w_.bass, s_.bassShelf, 2, &s_.bassEnhancer, 1, &s_.subBass[0], 2);
}

void GfxEngine::SetLfeBass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreBassWords(v, &w_.lfeBass);
  // The LFE path has one shelf and takes subBass[2], since SetBass configures elements 0 and 1.
  ConfigureBass(w_.lfeBass, &s_.lfeShelf, 1, &s_.lfeEnhancer, 2, &s_.subBass[2], 1);
}

void GfxEngine::SetCrossover(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreFilterWords(v, &w_.crossover);
  DesignFilters(w_.crossover, true,
                {&s_.crossover[0], &s_.crossover[1], &s_.fillFrontHighPass[0],
                 &s_.fillFrontHighPass[1]});
  // The new crossover words must already be stored, because the channel setters read them while
  // linked. Flags of 0 name no word, so each channel keeps its own stored frequency and Q for when
  // the link is cleared.
  if (w_.link != 0) {
    // The channel high-passes follow the crossover while linked.
    SetCentreHighPass(0, nullptr);
    SetSurroundHighPass(0, nullptr);
    SetBackHighPass(0, nullptr);
  }
}

void GfxEngine::SetLowPass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreFilterWords(v, &w_.lowPass);
  DesignFilters(w_.lowPass, false,
                {&s_.lowPass[0], &s_.lowPass[1], &s_.fillFrontLowPass[0], &s_.fillFrontLowPass[1]});
  if (w_.link != 0) {
    // The channel low-passes follow the output low-pass while linked.
    SetCentreLowPass(0, nullptr);
    SetSurroundLowPass(0, nullptr);
    SetBackLowPass(0, nullptr);
  }
}

void GfxEngine::SetPostEq(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  const std::uint32_t mask = w_.postEq.Store(v);
  // This comes before the linked banks are built, since they take their coefficients from
  // w_.postEq.
  DesignAndBuild(&w_.postEq, mask, s_.postEq, 2);
  if (w_.link != 0) {
    // Linked channel banks follow the bands this record named.
    const EqualiserWords& post = w_.postEq;
    for (EqBank* bank : {&s_.centreEq, &s_.surroundEq[0], &s_.surroundEq[1], &s_.backEq[0],
                         &s_.backEq[1]}) {
      // Only the banks are rebuilt; the channels' own equaliser words are left as they were.
      EqBank::Build(bank, post.onWord, mask, post.coef);
    }
  }
}

}  // namespace qx
