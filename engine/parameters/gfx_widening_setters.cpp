// Widening and pseudo-stereo modules of the main engine.
#include <cmath>

#include "dsp/filter_design.h"
#include "engine/gfx_engine/gfx_engine.h"

namespace qx {
namespace {

// Hold length in samples from a product formed in single precision; NaN and negative products
// give 0 and the conversion saturates.
std::uint32_t HoldSamples(float product) {
  // NaN fails every comparison, so the negated form is what sends it to 0.
  if (!(product > 0.0f)) return 0;
  // The bound is 2 to the power 32, which a float holds exactly, unlike the largest 32-bit
  // integer. Casting a value at or above it would be undefined behaviour.
  if (product >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(product);
}

}  // namespace

void GfxEngine::SetWidening(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& w = w_.widening;
  v.Db(0, &w.inputGain);
  v.Switch(1, &w.replace);
  v.Float(2, &w.unused);
  v.Db(3, &w.injectionGain);
  v.Switch(4, &w.delayOn);
  // The clamp is applied only to a time the record brings in; otherwise the stored one is used
  // again.
  if (v.Float(5, &w.delayMs)) w.delayMs = ClampInjectionDelay(w.delayMs);
  // The injector is set up after every record, so a change of gain alone reaches it along with the
  // stored delay.
  SetUpInjection(&s_.wideningInjector, w.injectionGain, w.delayOn, w.delayMs);
}

void GfxEngine::SetWideningPeaking(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  ConfigurePeaking(v, &w_.wideningPeaking, s_.wideningPeaking, 2);
}

void GfxEngine::SetWideningEq(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  // One mask and one set of coefficients build both banks, which keeps the two channels matched.
  DesignAndBuild(&w_.wideningEq, w_.wideningEq.Store(v), s_.wideningEq, 2);
}

void GfxEngine::SetWideningShelf(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Float(0, &w_.wideningShelf.freq);
  v.Float(1, &w_.wideningShelf.gainDb);
  LoadHighShelf(s_.wideningShelf, 2, w_.wideningShelf.freq, w_.wideningShelf.gainDb);
}

// Only fills the words; the filter keeps its old settings until ConfigureSpectral is called with
// them.
void GfxEngine::StoreSpectralWords(ValueReader& v, SpectralWords* words) {
  v.Float(0, &words->lowPassFreq);
  v.Float(1, &words->lowPassQ);
  v.Switch(2, &words->pathOn);
  v.Switch(3, &words->delayOn);
  v.Db(4, &words->outputGain);
  v.Int(5, &words->type);
  v.Float(6, &words->delayMs);
  v.Db(7, &words->wetMix);
}

void GfxEngine::ConfigureSpectral(SpectralFilter* filter, const SpectralWords& words) {
  // Mode 3 forces the path off without touching the stored switch, so a configuration made later
  // in another mode gets the user's setting back. The mode is read at the moment of the call.
  const std::int32_t enabled = processingMode_ == 3 ? 0 : words.pathOn;
  filter->Configure(enabled, words.delayOn, words.delayMs, words.outputGain, words.lowPassFreq,
                    words.lowPassQ, words.wetMix, words.type, Rate());
}

void GfxEngine::SetWideningSpectral(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreSpectralWords(v, &w_.wideningSpectral);
  ConfigureSpectral(&s_.wideningSpectral, w_.wideningSpectral);
}

void GfxEngine::SetWideningLimiter(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  // The same limits go to both riders, whose count must match the array passed.
  ConfigureRider(v, &w_.wideningLimiter, s_.wideningLimiter, 2);
}

void GfxEngine::SetWideningHighPass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  // The words are stored first because the design on the next line reads them for both channels.
  StoreFilterWords(v, &w_.wideningHighPass);
  DesignFilters(w_.wideningHighPass, true, {&s_.wideningHighPass[0], &s_.wideningHighPass[1]});
}

void GfxEngine::SetPseudoStereoEqA(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  DesignAndBuild(&w_.pseudoStereoEqA, w_.pseudoStereoEqA.Store(v), &s_.pseudoEqA, 1);
}

void GfxEngine::SetPseudoStereoEqB(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  DesignAndBuild(&w_.pseudoStereoEqB, w_.pseudoStereoEqB.Store(v), &s_.pseudoEqB, 1);
}

void GfxEngine::SetPseudoStereo(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& p = w_.pseudoStereo;
  v.Float(0, &p.highPassFreq);
  v.Db(1, &p.crossMixGain);
  v.Db(2, &p.mixGain);
  v.Float(3, &p.shortHoldMs);
  v.Float(4, &p.longHoldS);
  const float rate = Rate();
  // The short hold is given in milliseconds and the long one in seconds: at a rate of 48000, 10 ms
  // gives 480 samples and 2 s gives 96000. The product is truncated to whole samples, so
  // regrouping the single-precision multiplications could shift a result by one.
  w_.shortHold = HoldSamples((rate * p.shortHoldMs) * 0.001f);
  w_.longHold = HoldSamples(rate * p.longHoldS);
  // Q is fixed at 1.0 here; a record can change only the frequency.
  for (SymmetricBiquad& f : s_.pseudoHighPass) DesignHighPass(&f, p.highPassFreq, 1.0f, rate);
  // The coefficient is the gain with its sign flipped. It is a derived copy, so code that changes
  // crossMixGain has to refresh it too.
  crossMixCoef_ = -p.crossMixGain;
}

}  // namespace qx
