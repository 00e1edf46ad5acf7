// The main (global-effects) engine: every stage of the effect chain by value, the module
// parameter store, the stream format and the mode and enable words.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "dsp/bass_enhancer.h"
#include "dsp/biquad.h"
#include "dsp/delay_line.h"
#include "dsp/dsp_primitives.h"
#include "dsp/eq_bank.h"
#include "dsp/fir_convolver.h"
#include "dsp/four_band_dynamics.h"
#include "dsp/gain_rider.h"
#include "dsp/lookahead_limiter.h"
#include "dsp/level_control.h"
#include "dsp/mid_injector.h"
#include "dsp/octave_down_bass.h"
#include "dsp/spectral_filter.h"
#include "dsp/tap_echo.h"
#include "dsp/treble_exciter.h"
#include "engine/gfx_engine/impulse_response_file.h"
#include "engine/parameters/module_id.h"
#include "engine/parameters/module_words.h"
#include "engine/published_meters.h"
#include "qalvex64.h"


namespace qx {

// Runs one eight-channel block through a fixed chain of effects, in place. Process finds the
// content layout and derives the LFE signal, then sends the block through MainChain and
// OutputStage, or through FillPath when the engine is off or a front channel is silent; EndRules
// then settles which channels may sound. The steps take their settings from w_, their switches
// from enable_ and their filter memory from s_, and they share the scratch buffers w0_ and w1_.
class GfxEngine {
 public:
  GfxEngine();
  ~GfxEngine() = default;
  GfxEngine(const GfxEngine&) = delete;
  GfxEngine& operator=(const GfxEngine&) = delete;

  // False, and nothing changed, for a rate outside the stream rates.
  bool InitStream(std::int32_t inChannels, std::int32_t channels, std::int32_t inMask,
                  std::int32_t outMask, std::int32_t sampleRate);
  std::uint32_t LoadDSPParams(std::uint32_t wordCount, const std::uint32_t* words);
  // One block of the eight channels L, R, C, LFE, SL, SR, BL, BR, in place.
  void Process(float* l, float* r, float* c, float* lfe, float* sl, float* sr, float* bl,
               float* br, std::int32_t frames);
  void Reset(std::int32_t full);
  // Words 0 to 11 as the last Process, LoadDSPParams or Reset left them (a stream set-up
  // changes none of them); safe on any thread.
  void GetMeterData(MeterBlock* out) const;
  // Takes one frame at a time, in order, as its envelopes and counters carry over. The mono count
  // grows while the side envelope is below 2.5 % of the mid envelope and restarts once it passes
  // both 10 % of it and 0.0076296274; in between, the count holds. With a mid envelope of 0.4 it
  // grows below 0.01 and restarts above 0.04. The result is 1 only while the count stands at
  // shortHold and more than longHold frames have passed since the last full run ended.
  std::int32_t DetectMono(float l, float r);

  void LoadDefaults();
  // Reads the impulse-response file named by a path record: `areaBytes` is the path's byte
  // length plus 4, `pathWords` the words that hold the UTF-16 path.
  void LoadImpulseResponseFile(std::uint32_t areaBytes, const std::uint32_t* pathWords);

  // Module setters, one per module (flags and the values that follow them).
  void SetConfig(std::uint32_t flags, const std::uint32_t* values);
  void SetFourBandDynamics(std::uint32_t flags, std::uint32_t flags2, const std::uint32_t* values);
  void SetMidChain(std::uint32_t flags, const std::uint32_t* values);
  void SetMidPeaking(std::uint32_t flags, const std::uint32_t* values);
  void SetMidEq(std::uint32_t flags, const std::uint32_t* values);
  void SetMidShelf(std::uint32_t flags, const std::uint32_t* values);
  void SetMidLimiter(std::uint32_t flags, const std::uint32_t* values);
  void SetEcho(std::uint32_t flags, const std::uint32_t* values);
  void SetMainEq(std::uint32_t flags, const std::uint32_t* values);
  void SetExciter(std::uint32_t flags, const std::uint32_t* values);
  void SetTrebleShelf(std::uint32_t flags, const std::uint32_t* values);
  void SetFrontGain(std::uint32_t flags, const std::uint32_t* values);
  void SetWidening(std::uint32_t flags, const std::uint32_t* values);
  void SetWideningPeaking(std::uint32_t flags, const std::uint32_t* values);
  void SetWideningEq(std::uint32_t flags, const std::uint32_t* values);
  void SetWideningShelf(std::uint32_t flags, const std::uint32_t* values);
  void SetWideningSpectral(std::uint32_t flags, const std::uint32_t* values);
  void SetWideningLimiter(std::uint32_t flags, const std::uint32_t* values);
  void SetBass(std::uint32_t flags, const std::uint32_t* values);
  void SetCrossover(std::uint32_t flags, const std::uint32_t* values);
  void SetLowPass(std::uint32_t flags, const std::uint32_t* values);
  void SetAgcCut(std::uint32_t flags, const std::uint32_t* values);
  void SetTrims(std::uint32_t flags, const std::uint32_t* values);
  void SetLevels(std::uint32_t flags, const std::uint32_t* values);
  void SetOutputLimiter(std::uint32_t flags, const std::uint32_t* values);
  void SetPseudoStereoEqA(std::uint32_t flags, const std::uint32_t* values);
  void SetPseudoStereoEqB(std::uint32_t flags, const std::uint32_t* values);
  void SetPseudoStereo(std::uint32_t flags, const std::uint32_t* values);
  void SetLfeDerivation(std::uint32_t flags, const std::uint32_t* values);
  void SetLfeBass(std::uint32_t flags, const std::uint32_t* values);
  void SetBalance(std::uint32_t flags, const std::uint32_t* values);
  void SetDelays(std::uint32_t flags, const std::uint32_t* values);
  void SetAgcBoost(std::uint32_t flags, const std::uint32_t* values);
  void SetBlend(std::uint32_t flags, const std::uint32_t* values);
  void SetPostEq(std::uint32_t flags, const std::uint32_t* values);
  void SetWideningHighPass(std::uint32_t flags, const std::uint32_t* values);
  void SetCentreSpread(std::uint32_t flags, const std::uint32_t* values);
  void SetCentreHighPass(std::uint32_t flags, const std::uint32_t* values);
  void SetCentreEq(std::uint32_t flags, const std::uint32_t* values);
  void SetCentreLowPass(std::uint32_t flags, const std::uint32_t* values);
  void SetCentreExtraction(std::uint32_t flags, const std::uint32_t* values);
  // When the content layout changes, Process calls this and SetBackSynthesis with zero flags and
  // null `values`, so a call without flags must not read `values`.
  void SetSurroundSynthesis(std::uint32_t flags, const std::uint32_t* values);
  void SetSurroundSpectral(std::uint32_t flags, const std::uint32_t* values);
  void SetSurroundPeaking(std::uint32_t flags, const std::uint32_t* values);
  void SetSurroundHighPass(std::uint32_t flags, const std::uint32_t* values);
  void SetSurroundEq(std::uint32_t flags, const std::uint32_t* values);
  void SetSurroundLowPass(std::uint32_t flags, const std::uint32_t* values);
  void SetBackSynthesis(std::uint32_t flags, const std::uint32_t* values);
  void SetBackSpectral(std::uint32_t flags, const std::uint32_t* values);
  void SetBackPeaking(std::uint32_t flags, const std::uint32_t* values);
  void SetBackHighPass(std::uint32_t flags, const std::uint32_t* values);
  void SetBackEq(std::uint32_t flags, const std::uint32_t* values);
  void SetBackLowPass(std::uint32_t flags, const std::uint32_t* values);
  void SetSurroundInjection(std::uint32_t flags, const std::uint32_t* values);
  void SetBackInjection(std::uint32_t flags, const std::uint32_t* values);
  void SetCopyUpmix(std::uint32_t flags, const std::uint32_t* values);
  void SetRearFill(std::uint32_t flags, const std::uint32_t* values);

  // Read access for owners and tests.
  std::int32_t contentLayout() const { return contentLayout_; }
  std::int32_t processingMode() const { return processingMode_; }
  std::int32_t on() const { return on_; }
  // An id outside the table reads as 0, the same as a module that is off.
  std::int32_t enableWord(std::uint32_t id) const { return id < kModuleCount ? enable_[id] : 0; }
  std::int32_t fileLoaded() const { return fileLoaded_; }
  std::int32_t sampleRate() const { return sampleRate_; }
  std::int32_t channels() const { return channels_; }
  // The reference is to live state: MainChain rewrites the pseudo-stereo ramp in these words as
  // blocks pass.
  const ModuleWords& words() const { return w_; }
  const SpeakerLayout& speakers() const { return w_.speakers; }
  const FourBandSettings& fourBandSettings() const { return fourBand_; }
  const ImpulseResponseSet& impulseResponses() const { return responses_; }

  // The stage objects, by value.
  struct Stages {
    // Both run one after the other on a single copy of the left channel, unlike the other pairs
    // here, which hold one filter per channel.
    SymmetricBiquad pseudoHighPass[2];
    EqBank pseudoEqA, pseudoEqB;
    FourBandDynamics fourBand;
    // The mid filters serve two places with one set of states: L + R for stereo content or when
    // there is no centre speaker, and the centre channel for multichannel content with one. The
    // two conditions exclude each other, so a block passes through them at most once. The shelf is
    // used only on L + R.
    SymmetricBiquad midHighPass, midLowPass;
    GeneralBiquad midPeaking;
    EqBank midEq;
    ShelfBiquad midShelf;
    GainRider midLimiter;
    TapEcho echo[2];
    EqBank mainEq[2];
    TrebleExciter exciter[2];
    ShelfBiquad trebleShelf[2];
    MidInjector wideningInjector;
    ShelfBiquad wideningShelf[2];
    SymmetricBiquad wideningHighPass[2];
    EqBank wideningEq[2];
    GeneralBiquad wideningPeaking[2];
    SpectralFilter wideningSpectral;
    GainRider wideningLimiter[2];
    // Filters the fronts, or the back pair when rear fill has switchA at 0 and switchB at 1. The
    // two uses exclude each other within a block, so the state is not advanced twice.
    GeneralBiquad bassShelf[2];
    BassEnhancer bassEnhancer;
    SymmetricBiquad crossover[2];
    FirConvolver fir[2];
    EqBank postEq[2];
    SymmetricBiquad lowPass[2];
    LevelControl agcBoost, agcCut;
    // Indexed in the channel order of Process, so 2 is the centre and 3 the LFE.
    LookaheadLimiter outputLimiter[8];
    MidInjector centreExtraction;
    SymmetricBiquad centreHighPass;
    EqBank centreEq;
    SymmetricBiquad centreLowPass;
    // Runs ahead of the on/off branch, so LFE derivation continues while the engine is off. For
    // multichannel content it filters only the derived part, not the LFE signal that came in.
    SymmetricBiquad lfeLowPass;
    GeneralBiquad lfeShelf;
    BassEnhancer lfeEnhancer;
    MidInjector surroundSynthesis;
    SpectralFilter surroundSpectral;
    MidInjector surroundInjection;
    GeneralBiquad surroundPeaking[2];
    // The surround and back high-pass, equaliser and low-pass run in OutputStage, whereas the
    // peaking filters run during synthesis in MainChain; a block that reaches OutputStage from
    // FillPath therefore skips the peaking.
    SymmetricBiquad surroundHighPass[2];
    EqBank surroundEq[2];
    SymmetricBiquad surroundLowPass[2];
    MidInjector backSynthesis;
    SpectralFilter backSpectral;
    MidInjector backInjection;
    GeneralBiquad backPeaking[2];
    SymmetricBiquad backHighPass[2];
    EqBank backEq[2];
    SymmetricBiquad backLowPass[2];
    // Rear-fill twins.
    SymmetricBiquad fillFrontHighPass[2], fillFrontLowPass[2];
    SymmetricBiquad fillCentreHighPass, fillCentreLowPass;
    SymmetricBiquad fillSurroundHighPass[2], fillSurroundLowPass[2];
    SymmetricBiquad fillBackHighPass[2], fillBackLowPass[2];
    OctaveDownBass subBass[3];  // L, R, LFE
    // The LFE has no delay, so from index 3 on the numbering differs from outputLimiter.
    DelayLine delay[7];         // L, R, C, SL, SR, BL, BR
  };
  const Stages& stages() const { return s_; }

 private:
  class Parser;
  // What one Process call hands to its steps: channel pointers, frame count, channel count, mode,
  // layout and the one-sided and mono results. Process swaps the surround and back pointers in it
  // when the back pair carries the surround content, so steps must reach the rear channels through
  // the block.
  struct Block;
  // Process creates this object before its first early return, so its destructor runs on each way
  // out, an overlong block included.
  friend class PublishMetersOnReturn<GfxEngine>;

  // Copies the riders' and limiters' gains and the state words into meters_.
  void PublishMeters();

  using FourBandWords = std::array<std::uint32_t, 39>;

  float Rate() const { return static_cast<float>(sampleRate_); }
  void ClearEnableWords();
  void LoadDefaultFourBand();
  FourBandWords LoadFourBandWords() const;
  void StoreFourBandWords(const FourBandWords& words);
  void SetFourBandRate(float rate);
  void LoadHighShelf(ShelfBiquad* shelves, int count, float freq, float gainDb);
  void ConfigureRider(ValueReader& v, RiderWords* words, GainRider* riders, int count);
  void ConfigurePeaking(ValueReader& v, PeakingWords* words, GeneralBiquad* filters, int count);
  static void StoreSpectralWords(ValueReader& v, SpectralWords* words);
  static void StoreFilterWords(ValueReader& v, FilterWords* words);
  void DesignFilters(const FilterWords& words, bool highPass,
                     std::initializer_list<SymmetricBiquad*> filters);
  void DesignChannelFilters(const FilterWords& own, const FilterWords& linked, bool highPass,
                            std::initializer_list<SymmetricBiquad*> filters);
  // Equaliser helpers.
  void DesignAndBuild(EqualiserWords* eq, std::uint32_t mask, EqBank* banks, int bankCount);
  void BuildChannelBanks(std::uint32_t mask, EqualiserWords* own, EqBank* banks, int bankCount);
  void RelinkChannelFilters();
  void SetUpSynthesisInjector(MidInjector* injector, const SynthesisWords& words,
                              float injectionGain);
  void SetUpInjection(MidInjector* injector, float gain, std::int32_t delayOn, float delayMs);
  void ConfigureSpectral(SpectralFilter* filter, const SpectralWords& words);
  void ConfigureBass(const BassWords& words, GeneralBiquad* shelves, int shelfCount,
                     BassEnhancer* enhancer, int mode, OctaveDownBass* sub, int subCount);
  void ConfigureAgcBoost();

  // Processing steps.
  bool MainChain(Block& b);
  // Also taken with the engine on, when a front channel is zero in each frame of a block with four
  // or more channels.
  void FillPath(Block& b);
  void OutputStage(Block& b);
  void ReducedPath(Block& b);
  void Levels(Block& b);
  void Delays(Block& b);
  // Runs on the early exits of Process too, for an overlong block and for mute-all.
  void EndRules(Block& b);
  void RecoverFromOverflow(float* l, float* r, float* c, float* lfe, float* sl, float* sr,
                           float* bl, float* br, std::int32_t n);
  // The partial reset, and the states it leaves (exciters, sub-bass, injectors).
  void ClearAllStageStates();

  // Is 2, 6 or 8. It outlives the block so that Process can notice a change, and an empty call
  // leaves it as it was.
  std::int32_t contentLayout_ = 2;
  std::int32_t inChannels_ = 2;
  // The steps test this as `k`: with 6, the centre and LFE steps (k > 4) can run but the back
  // steps (k == 8) cannot.
  std::int32_t channels_ = 2;
  std::int32_t inMask_ = 0;
  std::int32_t outMask_ = 0;
  // The responses as read, at 44100; s_.fir holds the ones resampled to the stream rate.
  ImpulseResponseSet responses_ = {};
  Stages s_;
  float crossMixCoef_ = -1.0f;
  // Mono detector.
  std::uint32_t monoCounter_ = 0;
  // The count before the current frame, which lets DetectMono see the single frame where a full
  // run drops to 0 and restart samplesSinceMono_ there.
  std::uint32_t monoPrevious_ = 0;
  // Starts at 480000 frames, ten seconds at the default rate, so with a longHold below that the
  // first mono run is reported as soon as it is full.
  std::uint32_t samplesSinceMono_ = 480000;
  // The side envelope only rises by 1 % of itself, so it starts at its decay floor, not at 0,
  // from which it could never rise.
  float sideEnvelope_ = 3.051851e-10f;
  // Jumps straight to a louder frame and then decays by 0.01 % per frame. The mono count grows
  // only while it is above 0.03051851, so lasting silence stops the count.
  float midEnvelope_ = 0.0f;

  ModuleWords w_;
  FourBandSettings fourBand_;
  // Cleared at the start of each load, so a failed load switches the FIR stage off even though the
  // earlier responses are still held.
  std::int32_t fileLoaded_ = 0;
  std::int32_t sampleRate_ = 48000;
  // Mode 0 allows the full chain, mode 1 drops steps such as mono detection and sub-bass, and
  // above 1 EndRules silences all but the fronts.
  std::int32_t processingMode_ = 0;
  std::int32_t on_ = 0;
  // Makes FillPath end in OutputStage instead of ReducedPath, except for one-sided blocks.
  std::int32_t outputWhileOff_ = 0;
  std::int32_t reservedWords_[2] = {0, 0};
  std::int32_t enable_[kModuleCount] = {};
  PublishedMeters<12> meters_;

  // This engine's own scratch buffers, so engines can process on different threads.
  float w0_[kMaxBlockFrames];
  // Both hold kMaxBlockFrames, which is why Process turns a longer block away before any step
  // writes here. Their contents mean nothing from one step to the next.
  float w1_[kMaxBlockFrames];
};

}  // namespace qx
