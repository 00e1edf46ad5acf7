// Centre, surround and back modules of the main engine, and the link of their output filters
// to the main ones.
#include "dsp/filter_design.h"
#include "engine/gfx_engine/gfx_engine.h"

namespace qx {
namespace {

// Surround and back synthesis share this word order. Both injection gains are stored, and the
// setter picks one of them by content layout.
void StoreSynthesisWords(ValueReader& v, SynthesisWords* s) {
  v.Db(0, &s->injectionGain1);
  v.Db(1, &s->pairGain);
  v.Db(2, &s->injectionGain2);
  v.Db(3, &s->mixGain);
  v.Switch(4, &s->highPassOn);
  v.Float(5, &s->highPassFreq);
  v.Float(6, &s->highPassQ);
  v.Switch(7, &s->lowPassOn);
  v.Float(8, &s->lowPassFreq);
  v.Float(9, &s->lowPassQ);
  v.Switch(10, &s->mixFirst);
}

void StoreInjectionWords(ValueReader& v, InjectionWords* s) {
  v.Db(0, &s->gain);
  v.Switch(1, &s->delayOn);
  // Clamping at the store keeps the delay in range for all later set-ups; a record that leaves the
  // word out keeps the value already clamped.
  if (v.Float(2, &s->delayMs)) s->delayMs = ClampInjectionDelay(s->delayMs);
  v.Db(3, &s->mixGain);
}

}  // namespace

void GfxEngine::StoreFilterWords(ValueReader& v, FilterWords* f) {
  v.Float(0, &f->freq);
  v.Float(1, &f->q);
}

// Sets up an injector that filters but does not delay. The caller passes the injection gain
// separately, because it depends on the content layout or comes from another set of words.
void GfxEngine::SetUpSynthesisInjector(MidInjector* injector, const SynthesisWords& words,
                                       float injectionGain) {
  const float rate = Rate();
  // The sign is turned here, so a stored gain of 0.5 reaches the injector as -0.5. Callers pass
  // the gain as stored.
  injector->gain = -injectionGain;
  injector->delayMs = 0.0f;
  injector->delayOn = 0;
  injector->lowPassOn = words.lowPassOn;
  injector->highPassOn = words.highPassOn;
  // The delay line is set to zero as well as switched off, so the length and the switch agree.
  injector->delay.SetDelay(0.0f, rate);
  DesignLowPass(&injector->lowPass, words.lowPassFreq, words.lowPassQ, rate);
  DesignHighPass(&injector->highPass, words.highPassFreq, words.highPassQ, rate);
}

// An injector with its own delay and fixed, unused filters.
void GfxEngine::SetUpInjection(MidInjector* injector, float gain, std::int32_t delayOn,
                               float delayMs) {
  const float rate = Rate();
  injector->gain = -gain;
  injector->delayMs = delayMs;
  injector->delayOn = delayOn;
  injector->lowPassOn = 0;
  injector->highPassOn = 0;
  // The length is set even when delayOn is 0, so the delay line matches the stored delayMs in both
  // cases.
  injector->delay.SetDelay(delayMs, rate);
  DesignLowPass(&injector->lowPass, 10000.0f, 1.0f, rate);
  DesignHighPass(&injector->highPass, 100.0f, 1.0f, rate);
}

// Only the stored words change; no filter or injector is set up here.
void GfxEngine::SetCentreSpread(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& c = w_.centreSpread;
  v.Switch(0, &c.spreadOn);
  v.Db(1, &c.stereoGain);
  v.Db(2, &c.multiGain);
  v.Db(3, &c.toFront);
  v.Db(4, &c.toCentre);
  v.Db(5, &c.unused);
}

void GfxEngine::SetCentreExtraction(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& c = w_.centreExtraction;
  v.Db(0, &c.gain);
  v.Db(1, &c.frontGain);
  v.Switch(2, &c.highPassOn);
  v.Float(3, &c.highPassFreq);
  v.Float(4, &c.highPassQ);
  v.Switch(5, &c.lowPassOn);
  v.Float(6, &c.lowPassFreq);
  v.Float(7, &c.lowPassQ);
  // The extraction words are copied into a temporary SynthesisWords so that the shared injector
  // set-up can be used. That set-up reads just the six filter fields, so the gains in the
  // temporary play no part and c.gain goes in as an argument.
  SynthesisWords filters;
  filters.highPassOn = c.highPassOn;
  filters.highPassFreq = c.highPassFreq;
  filters.highPassQ = c.highPassQ;
  filters.lowPassOn = c.lowPassOn;
  filters.lowPassFreq = c.lowPassFreq;
  filters.lowPassQ = c.lowPassQ;
  SetUpSynthesisInjector(&s_.centreExtraction, filters, c.gain);
}

void GfxEngine::SetSurroundSynthesis(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& s = w_.surroundSynthesis;
  StoreSynthesisWords(v, &s);
  // Layouts up to 2 take the first gain and larger ones the second. The choice is made when this
  // runs, so after a change of contentLayout_ the injector keeps the old gain until it is set up
  // again.
  SetUpSynthesisInjector(&s_.surroundSynthesis, s,
                         contentLayout_ <= 2 ? s.injectionGain1 : s.injectionGain2);
}

void GfxEngine::SetBackSynthesis(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& s = w_.backSynthesis;
  StoreSynthesisWords(v, &s);
  // The test differs from the surround one: only layout 8 takes the second gain, so layout 6 uses
  // the second gain for surround but the first for back.
  SetUpSynthesisInjector(&s_.backSynthesis, s,
                         contentLayout_ == 8 ? s.injectionGain2 : s.injectionGain1);
}

void GfxEngine::SetSurroundSpectral(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreSpectralWords(v, &w_.surroundSpectral);
  ConfigureSpectral(&s_.surroundSpectral, w_.surroundSpectral);
}

void GfxEngine::SetBackSpectral(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreSpectralWords(v, &w_.backSpectral);
  ConfigureSpectral(&s_.backSpectral, w_.backSpectral);
}

// ConfigurePeaking gets the reader itself, so storing the words and setting up the two filters
// both happen inside that call.
void GfxEngine::SetSurroundPeaking(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  ConfigurePeaking(v, &w_.surroundPeaking, s_.surroundPeaking, 2);
}

void GfxEngine::SetBackPeaking(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  ConfigurePeaking(v, &w_.backPeaking, s_.backPeaking, 2);
}

// Gives all the listed filters the same frequency and Q at the current rate, so left and right,
// and the main and fill paths, stay matched.
void GfxEngine::DesignFilters(const FilterWords& words, bool highPass,
                              std::initializer_list<SymmetricBiquad*> fs) {
  for (SymmetricBiquad* f : fs) {
    if (highPass) {
      DesignHighPass(f, words.freq, words.q, Rate());
    } else {
      DesignLowPass(f, words.freq, words.q, Rate());
    }
  }
}

// Chooses between a channel's own words and the main ones. With the crossover at 80 Hz and a
// channel at 120 Hz, the filters get 80 while linked and 120 otherwise. Frequency and Q always
// come from the same source.
void GfxEngine::DesignChannelFilters(const FilterWords& own, const FilterWords& linked,
                                     bool highPass, std::initializer_list<SymmetricBiquad*> fs) {
  DesignFilters(w_.link != 0 ? linked : own, highPass, fs);
}

void GfxEngine::SetCentreHighPass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  // The record is stored even while linked, when the design below takes the crossover words
  // instead. The centre value then waits until the link is cleared.
  StoreFilterWords(v, &w_.centreHighPass);
  DesignChannelFilters(w_.centreHighPass, w_.crossover, true,
                       {&s_.centreHighPass, &s_.fillCentreHighPass});
}

void GfxEngine::SetCentreLowPass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreFilterWords(v, &w_.centreLowPass);
  DesignChannelFilters(w_.centreLowPass, w_.lowPass, false,
                       {&s_.centreLowPass, &s_.fillCentreLowPass});
}

void GfxEngine::SetSurroundHighPass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreFilterWords(v, &w_.surroundHighPass);
  // The four filters are the two surround channels in the main and the fill path; leaving one out
  // would let it keep its old response.
  DesignChannelFilters(w_.surroundHighPass, w_.crossover, true,
                       {&s_.surroundHighPass[0], &s_.surroundHighPass[1],
                        &s_.fillSurroundHighPass[0], &s_.fillSurroundHighPass[1]});
}

void GfxEngine::SetSurroundLowPass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreFilterWords(v, &w_.surroundLowPass);
  DesignChannelFilters(w_.surroundLowPass, w_.lowPass, false,
                       {&s_.surroundLowPass[0], &s_.surroundLowPass[1],
                        &s_.fillSurroundLowPass[0], &s_.fillSurroundLowPass[1]});
}

void GfxEngine::SetBackHighPass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreFilterWords(v, &w_.backHighPass);
  DesignChannelFilters(w_.backHighPass, w_.crossover, true,
                       {&s_.backHighPass[0], &s_.backHighPass[1], &s_.fillBackHighPass[0],
                        &s_.fillBackHighPass[1]});
}

void GfxEngine::SetBackLowPass(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreFilterWords(v, &w_.backLowPass);
  DesignChannelFilters(w_.backLowPass, w_.lowPass, false,
                       {&s_.backLowPass[0], &s_.backLowPass[1], &s_.fillBackLowPass[0],
                        &s_.fillBackLowPass[1]});
}

// The mask comes from the channel's record even when the link makes the post equaliser the source.
// A linked centre record naming bands 0 and 3 gives mask 9, and those two bands are then built
// from the post equaliser's values.
void GfxEngine::BuildChannelBanks(std::uint32_t mask, EqualiserWords* own, EqBank* banks,
                                  int bankCount) {
  EqualiserWords* src = w_.link != 0 ? &w_.postEq : own;
  DesignAndBuild(src, mask, banks, bankCount);
}

void GfxEngine::SetCentreEq(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  // Store runs as an argument, so the words are already updated when BuildChannelBanks reads them.
  BuildChannelBanks(w_.centreEq.Store(v), &w_.centreEq, &s_.centreEq, 1);
}

void GfxEngine::SetSurroundEq(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  BuildChannelBanks(w_.surroundEq.Store(v), &w_.surroundEq, s_.surroundEq, 2);
}

void GfxEngine::SetBackEq(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  BuildChannelBanks(w_.backEq.Store(v), &w_.backEq, s_.backEq, 2);
}

void GfxEngine::SetSurroundInjection(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreInjectionWords(v, &w_.surroundInjection);
  // The set-up reads the stored words rather than the record, so a record naming just the gain
  // keeps the earlier delay.
  const InjectionWords& w = w_.surroundInjection;
  SetUpInjection(&s_.surroundInjection, w.gain, w.delayOn, w.delayMs);
}

void GfxEngine::SetBackInjection(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  StoreInjectionWords(v, &w_.backInjection);
  const InjectionWords& w = w_.backInjection;
  SetUpInjection(&s_.backInjection, w.gain, w.delayOn, w.delayMs);
}

// The new link word must be in w_.link before this runs, because the helpers below read it to
// choose their source.
void GfxEngine::RelinkChannelFilters() {
  // A change of the link word rebuilds the channel banks with all seven bands of the selected
  // store, so the banks keep their sections.
  BuildChannelBanks(0x7F, &w_.centreEq, &s_.centreEq, 1);
  DesignChannelFilters(w_.centreLowPass, w_.lowPass, false,
                       {&s_.centreLowPass, &s_.fillCentreLowPass});
  DesignChannelFilters(w_.centreHighPass, w_.crossover, true,
                       {&s_.centreHighPass, &s_.fillCentreHighPass});
  BuildChannelBanks(0x7F, &w_.surroundEq, s_.surroundEq, 2);
  // A setter called with flags 0 stores nothing and designs the filters again from the selected
  // source, which comes to the same as the direct calls used for the centre.
  SetSurroundLowPass(0, nullptr);
  SetSurroundHighPass(0, nullptr);
  BuildChannelBanks(0x7F, &w_.backEq, s_.backEq, 2);
  SetBackLowPass(0, nullptr);
  SetBackHighPass(0, nullptr);
}

}  // namespace qx
