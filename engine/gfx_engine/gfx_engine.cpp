/*
 * Sets up, restarts and meters the engine's processing stages, whose running state sits in s_ and
 * whose settings sit in w_. The constructor gives the single filters defined coefficients before
 * the defaults are loaded, and InitStream then stores the stream format and redesigns the
 * equalisers for its rate. Reset clears signal memory and, when asked, also restores what depends
 * on the channel count, so a full reset belongs after InitStream. Meter readers get published
 * copies and do not touch the live stages.
 */
#include "engine/gfx_engine/gfx_engine.h"

#include <bit>

#include "dsp/filter_design.h"

namespace qx {
namespace {

// The stream's rate arrives only with InitStream, so the constructor's designs use this one.
constexpr float kPlaceholderRate = 48000.0f;

void PlaceholderHighPass(SymmetricBiquad* f) {
  f->ClearState();
  DesignHighPass(f, 8000.0f, 1.0f, kPlaceholderRate);
}

void PlaceholderLowPass(SymmetricBiquad* f) {
  f->ClearState();
  DesignLowPass(f, 800.0f, 1.0f, kPlaceholderRate);
}

// Records that only a module record designs start as a pass-through rather than silence.
void PassThrough(GeneralBiquad* f) {
  *f = GeneralBiquad{};
  // The output is then b0 * x, that is x itself.
  f->b0 = 1.0f;
  f->a0 = 1.0f;
}

void PassThrough(ShelfBiquad* f) {
  *f = ShelfBiquad{};
  f->b0 = 1.0f;
}

}  // namespace

// Returns a copy, so edits to the words take effect only once StoreFourBandWords puts them back.
// bit_cast compiles only while both types have the same size and are trivially copyable, so a
// field added to one must be matched in the other.
GfxEngine::FourBandWords GfxEngine::LoadFourBandWords() const {
  return std::bit_cast<FourBandWords>(fourBand_);
}

void GfxEngine::StoreFourBandWords(const FourBandWords& words) {
  fourBand_ = std::bit_cast<FourBandSettings>(words);
}

// Changes the stored setting only; the running s_.fourBand stage is not redesigned here.
void GfxEngine::SetFourBandRate(float rate) { fourBand_.sampleRate = rate; }

// LoadDefaults runs last, when the filters, flags and enable words all hold defined values. A
// filter added to s_ needs a place in one of these lists, or it keeps the value-initialised
// coefficients of s_{}.
GfxEngine::GfxEngine() : s_{} {
  for (SymmetricBiquad* f :
       {&s_.pseudoHighPass[0], &s_.pseudoHighPass[1], &s_.midHighPass, &s_.wideningHighPass[0],
        &s_.wideningHighPass[1], &s_.crossover[0], &s_.crossover[1], &s_.centreHighPass,
        &s_.surroundHighPass[0], &s_.surroundHighPass[1], &s_.backHighPass[0],
        &s_.backHighPass[1], &s_.fillFrontHighPass[0], &s_.fillFrontHighPass[1],
        &s_.fillCentreHighPass, &s_.fillSurroundHighPass[0], &s_.fillSurroundHighPass[1],
        &s_.fillBackHighPass[0], &s_.fillBackHighPass[1]}) {
    PlaceholderHighPass(f);
  }
  for (SymmetricBiquad* f :
       {&s_.midLowPass, &s_.lowPass[0], &s_.lowPass[1], &s_.centreLowPass, &s_.lfeLowPass,
        &s_.surroundLowPass[0], &s_.surroundLowPass[1], &s_.backLowPass[0], &s_.backLowPass[1],
        &s_.fillFrontLowPass[0], &s_.fillFrontLowPass[1], &s_.fillCentreLowPass,
        &s_.fillSurroundLowPass[0], &s_.fillSurroundLowPass[1], &s_.fillBackLowPass[0],
        &s_.fillBackLowPass[1]}) {
    PlaceholderLowPass(f);
  }
  for (GeneralBiquad* f :
       {&s_.midPeaking, &s_.wideningPeaking[0], &s_.wideningPeaking[1], &s_.bassShelf[0],
        &s_.bassShelf[1], &s_.lfeShelf, &s_.surroundPeaking[0], &s_.surroundPeaking[1],
        &s_.backPeaking[0], &s_.backPeaking[1]}) {
    PassThrough(f);
  }
  for (ShelfBiquad* f : {&s_.midShelf, &s_.trebleShelf[0], &s_.trebleShelf[1],
                         &s_.wideningShelf[0], &s_.wideningShelf[1]}) {
    PassThrough(f);
  }
  crossMixCoef_ = -1.0f;
  on_ = 0;
  outputWhileOff_ = 0;
  reservedWords_[0] = reservedWords_[1] = 0;
  ClearEnableWords();
  LoadDefaults();
}

void GfxEngine::ClearEnableWords() {
  for (std::int32_t& e : enable_) e = 0;
}

// The rate is checked before any member is written, so a refused stream leaves the previous format
// and designs in place. Channel counts and masks are stored as given, without a check. The single
// filters are not redesigned here, and no signal memory is cleared by this function itself.
bool GfxEngine::InitStream(std::int32_t inChannels, std::int32_t channels, std::int32_t inMask,
                           std::int32_t outMask, std::int32_t sampleRate) {
  if (!StreamRateSupported(sampleRate)) return false;
  inChannels_ = inChannels;
  channels_ = channels;
  inMask_ = inMask;
  outMask_ = outMask;
  sampleRate_ = sampleRate;
  SetFourBandRate(static_cast<float>(sampleRate));
  // Every equaliser bank is redesigned at the new rate with all of its stored bands.
  DesignAndBuild(&w_.pseudoStereoEqA, w_.pseudoStereoEqA.AllBands(), &s_.pseudoEqA, 1);
  DesignAndBuild(&w_.pseudoStereoEqB, w_.pseudoStereoEqB.AllBands(), &s_.pseudoEqB, 1);
  DesignAndBuild(&w_.midEq, w_.midEq.AllBands(), &s_.midEq, 1);
  // The last argument is the number of banks built from the one record: 2 for a left and right
  // array, 1 for a single bank.
  DesignAndBuild(&w_.wideningEq, w_.wideningEq.AllBands(), s_.wideningEq, 2);
  DesignAndBuild(&w_.mainEq, w_.mainEq.AllBands(), s_.mainEq, 2);
  DesignAndBuild(&w_.postEq, w_.postEq.AllBands(), s_.postEq, 2);
  DesignAndBuild(&w_.centreEq, w_.centreEq.AllBands(), &s_.centreEq, 1);
  DesignAndBuild(&w_.surroundEq, w_.surroundEq.AllBands(), s_.surroundEq, 2);
  DesignAndBuild(&w_.backEq, w_.backEq.AllBands(), s_.backEq, 2);
  return true;
}

// With full == 0 only signal memory and level tracking restart, while settings, content layout and
// mono tracking stay. Any other value also restarts those two, the balance and the two synthesis
// injectors.
void GfxEngine::Reset(std::int32_t full) {
  // Declared first and destroyed on both ways out, the early return below and the end, so it acts
  // after the gains have been reset.
  const PublishMetersOnReturn publish(this);
  for (SymmetricBiquad* f :
       {&s_.pseudoHighPass[0], &s_.pseudoHighPass[1], &s_.midHighPass, &s_.midLowPass,
        &s_.wideningHighPass[0], &s_.wideningHighPass[1], &s_.crossover[0], &s_.crossover[1],
        &s_.lowPass[0], &s_.lowPass[1], &s_.centreHighPass, &s_.centreLowPass, &s_.lfeLowPass,
        &s_.surroundHighPass[0], &s_.surroundHighPass[1], &s_.surroundLowPass[0],
        &s_.surroundLowPass[1], &s_.backHighPass[0], &s_.backHighPass[1], &s_.backLowPass[0],
        &s_.backLowPass[1], &s_.fillFrontHighPass[0], &s_.fillFrontHighPass[1],
        &s_.fillFrontLowPass[0], &s_.fillFrontLowPass[1], &s_.fillCentreHighPass,
        &s_.fillCentreLowPass, &s_.fillSurroundHighPass[0], &s_.fillSurroundHighPass[1],
        &s_.fillSurroundLowPass[0], &s_.fillSurroundLowPass[1], &s_.fillBackHighPass[0],
        &s_.fillBackHighPass[1], &s_.fillBackLowPass[0], &s_.fillBackLowPass[1]}) {
    f->ClearState();
  }
  for (GeneralBiquad* f :
       {&s_.midPeaking, &s_.wideningPeaking[0], &s_.wideningPeaking[1], &s_.bassShelf[0],
        &s_.bassShelf[1], &s_.lfeShelf, &s_.surroundPeaking[0], &s_.surroundPeaking[1],
        &s_.backPeaking[0], &s_.backPeaking[1]}) {
    f->ClearState();
  }
  for (ShelfBiquad* f : {&s_.midShelf, &s_.trebleShelf[0], &s_.trebleShelf[1],
                         &s_.wideningShelf[0], &s_.wideningShelf[1]}) {
    f->ClearState();
  }
  for (EqBank* bank : {&s_.midEq, &s_.mainEq[0], &s_.mainEq[1], &s_.wideningEq[0],
                       &s_.wideningEq[1], &s_.postEq[0], &s_.postEq[1], &s_.centreEq,
                       &s_.surroundEq[0], &s_.surroundEq[1], &s_.backEq[0], &s_.backEq[1]}) {
    bank->ClearState();
  }
  s_.fourBand.ClearFilters();
  s_.bassEnhancer.ClearFilters();
  s_.lfeEnhancer.ClearFilters();
  s_.wideningSpectral.Reset();
  s_.surroundSpectral.Reset();
  s_.backSpectral.Reset();
  s_.echo[0].Clear();
  s_.echo[1].Clear();
  s_.fir[0].ClearOverlap();
  s_.fir[1].ClearOverlap();
  // The level controls restart at unity gain with a peak of 0.5 instead of zero, so the first
  // block is not muted by a leftover or empty gain.
  for (LevelControl* agc : {&s_.agcBoost, &s_.agcCut}) {
    agc->gain = 1.0f;
    agc->peak = 0.5f;
    agc->detector.ClearState();
  }
  for (LookaheadLimiter& limiter : s_.outputLimiter) limiter.Reset();
  for (DelayLine& delay : s_.delay) delay.Clear();

  if (full == 0) return;
  // Has to come before the injector set-up, which picks its gains by contentLayout_.
  contentLayout_ = channels_;
  monoCounter_ = 0;
  // The count starts at the full hold length instead of 0, as if that many samples had already
  // passed since mono.
  samplesSinceMono_ = w_.longHold;
  SetBalance(0, nullptr);
  // The two injectors split the layouts differently: with 6 channels the surround one takes
  // injectionGain2 and the back one injectionGain1, with 8 both take injectionGain2, and with 2
  // both take injectionGain1.
  SetUpSynthesisInjector(&s_.surroundSynthesis, w_.surroundSynthesis,
                         contentLayout_ <= 2 ? w_.surroundSynthesis.injectionGain1
                                             : w_.surroundSynthesis.injectionGain2);
  SetUpSynthesisInjector(&s_.backSynthesis, w_.backSynthesis,
                         contentLayout_ == 8 ? w_.backSynthesis.injectionGain2
                                             : w_.backSynthesis.injectionGain1);
}

// Adds to the light reset the stages that Reset does not clear: exciters, sub-basses and
// injectors. Because it passes 0, the content layout, mono tracking and balance survive.
void GfxEngine::ClearAllStageStates() {
  Reset(0);
  for (TrebleExciter& x : s_.exciter) {
    x.highPass.ClearState();
    x.lowPass.ClearState();
  }
  // The sub-bass ring is silenced, but its read and write positions carry on.
  for (OctaveDownBass& sub : s_.subBass) sub.Clear();
  for (MidInjector* m : {&s_.wideningInjector, &s_.centreExtraction, &s_.surroundSynthesis,
                         &s_.surroundInjection, &s_.backSynthesis, &s_.backInjection}) {
    // An injector's memory is its delay and two filters, each cleared by itself; its settings
    // stay.
    m->delay.Clear();
    m->lowPass.ClearState();
    m->highPass.ClearState();
  }
}

void GfxEngine::GetMeterData(MeterBlock* out) const { meters_.Load(out); }

// Gathers one snapshot in a local array and hands it over in a single call. The slot order is what
// readers of the block rely on, so a new value must not shift the old ones. Where a stage has a
// limiter per channel, only the first or left one is reported.
void GfxEngine::PublishMeters() {
  float m[12];
  m[0] = s_.agcBoost.gainOut;
  m[1] = s_.agcCut.gainOut;
  m[2] = s_.fourBand.wideRider.gain;
  m[3] = s_.fourBand.highRider.gain;
  m[4] = s_.fourBand.midRider.gain;
  m[5] = s_.fourBand.lowRider.gain;
  m[6] = s_.bassEnhancer.limiterL.gain;
  m[7] = s_.outputLimiter[0].gain;
  // This slot is a two-state flag and not a gain: a ramp of 0.5 gives 2, while 0 or anything up to
  // 0.00001 gives 1.
  m[8] = w_.pseudoStereoRamp > 1e-5f ? 2.0f : 1.0f;
  m[9] = s_.lfeEnhancer.limiterL.gain;
  m[10] = s_.midLimiter.gain;
  m[11] = s_.wideningLimiter[0].gain;
  meters_.Store(on_ != 0, w_.agcBoost.active != 0, m);
}

}  // namespace qx
