// The main engine's module parameter store: the stored (converted) words of every module, with
// the defaults that construction loads.
#pragma once

#include <cstdint>

#include "engine/parameters/parameter_block.h"

namespace qx {

// Words of an equaliser record and the coefficient table its designs go into.
//   bit 0 bank gain (dB), bit 1 on word (masked), bits 2+3i / 3+3i / 4+3i band i Hz / Q / dB
struct EqualiserWords {
  std::int32_t bands = 0;
  std::uint32_t onMask = 0xFFFFFFFFu;
  float bankGain = 1.0f;
  std::int32_t onWord = 0;
  float freq[11] = {};
  float q[11] = {};
  float gainDb[11] = {};
  // Records start as pass-through sections (b0 = 1), so a band never designed, or refused at
  // the stream rate, passes the signal instead of silencing the bank.
  float coef[11][5] = {{1.0f}, {1.0f}, {1.0f}, {1.0f}, {1.0f}, {1.0f},
                       {1.0f}, {1.0f}, {1.0f}, {1.0f}, {1.0f}};

  // Stores the present words; returns the mask of the bands that the record named.
  std::uint32_t Store(ValueReader& v);
  std::uint32_t AllBands() const { return (1u << bands) - 1u; }
};

// Loads `bands` bands at the given centre frequencies, Q 1 and 0 dB, bank gain 1, on word 0.
void LoadEqualiserDefaults(EqualiserWords* eq, std::int32_t bands, std::uint32_t onMask,
                           const float* freqs);

// Injection delays lie within 0 to 0.15 ms; a NaN takes the upper end.
inline float ClampInjectionDelay(float ms) {
  if (!(ms <= 0.15f)) ms = 0.15f;
  if (ms < 0.0f) ms = 0.0f;
  return ms;
}

struct FilterWords {
  float freq;
  float q;
};

struct PeakingWords {
  float freq;
  float q;
  float gain;  // linear amplitude of the design
};

struct ShelfWords {
  float freq;
  float gainDb;
};

struct RiderWords {
  float attackMs;
  float releaseMs;
  float minGain;
  float maxGain;
  float threshold;  // 16-bit units
};

struct SpectralWords {
  float lowPassFreq = 7000.0f;
  float lowPassQ = 1.0f;
  std::int32_t pathOn = 1;
  std::int32_t delayOn = 0;
  float outputGain = 1.0f;
  std::int32_t type = 0;
  float delayMs = 0.325f;
  float wetMix = 1.0f;
};

struct BassWords {
  float lowPassFreq = 40.0f;
  float lowPassQ = 0.707f;
  float boostHighPassFreq = 60.0f;
  std::int32_t outHighPassOn = 1;
  float outHighPassFreq = 60.0f;
  std::int32_t boostOn = 1;
  float boostGain = 0.0057f;
  std::int32_t peakOn = 0;
  float peakFreq = 50.0f;
  float peakGain = 1.45f;
  std::int32_t limiterOn = 0;
  float limAttackMs = 40.0f;
  float limReleaseMs = 63.0f;
  float limMinGain = 0.1f;
  float limMaxGain = 1.75f;
  float limThreshold = 32700.0f;
  float mixGain = 1.0f;
  std::int32_t addSwitch = 1;
  std::int32_t enhancerOn = 0;
  std::int32_t shelfOn = 0;
  float shelfFreq = 1000.0f;
  float shelfGainDb = 1.0f;
  std::int32_t subOn = 0;
  float subLowPassFreq = 70.0f;
  float subLowPassQ = 1.0f;
  float subCorner = 90.0f;  // stored twice the word
  float subGain = 2.0f;
  float chainGain = 1.0f;
  std::int32_t peakFirst = 0;
};

struct SynthesisWords {
  float injectionGain1 = 0.5f;
  float pairGain = 1.0f;
  float injectionGain2 = 0.5f;
  float mixGain = 1.0f;
  std::int32_t highPassOn = 0;
  float highPassFreq = 100.0f;
  float highPassQ = 0.707f;
  std::int32_t lowPassOn = 0;
  float lowPassFreq = 10000.0f;
  float lowPassQ = 0.707f;
  std::int32_t mixFirst = 0;
};

struct InjectionWords {
  float gain = 0.05f;
  std::int32_t delayOn = 0;
  float delayMs = 0.0f;
  float mixGain = 0.0f;
};

struct ModuleWords {
  // ModuleConfig (on and output-while-off words are engine fields).
  SpeakerLayout speakers;
  std::int32_t link = 0;
  std::int32_t swapCentreLfe = 0;

  // Front chain.
  struct {
    float inputGain = 0.1f;
    std::int32_t highPassOn = 0;
    float highPassFreq = 100.0f;
    float highPassQ = 0.707f;
    std::int32_t lowPassOn = 0;
    float lowPassFreq = 10000.0f;
    float lowPassQ = 0.707f;
    std::int32_t replace = 0;
  } midChain;
  PeakingWords midPeaking = {2000.0f, 1.0f, 1.0f};
  EqualiserWords midEq;
  ShelfWords midShelf = {1000.0f, 0.0f};
  RiderWords midLimiter = {20.0f, 55.0f, 0.1f, 1.0f, 32000.0f};
  struct {
    float preDelayMs = 5.08f;
    float wet = 0.6f;
    float highPassFreq = 100.0f;
    float highPassQ = 1.0f;
    float lowPassFreq = 2000.0f;
    float lowPassQ = 1.0f;
  } echo;
  EqualiserWords mainEq;
  struct {
    float drive = 31623.0f;
    float outputGain = 0.0014f;
    float highPassFreq = 7100.0f;
    float highPassQ = 1.3f;
    float lowPassFreq = 12400.0f;
    float lowPassQ = 1.0f;
  } exciter;
  ShelfWords trebleShelf = {1000.0f, 1.0f};
  struct {
    float gain = 1.0f;
    std::int32_t bypass = 0;
  } frontGain;

  // Widening and pseudo-stereo.
  struct {
    float inputGain = 1.0f;
    std::int32_t replace = 0;
    float unused = 1.0f;
    float injectionGain = 0.05f;
    std::int32_t delayOn = 0;
    float delayMs = 0.0f;
  } widening;
  PeakingWords wideningPeaking = {200.0f, 1.0f, 0.5f};
  EqualiserWords wideningEq;
  ShelfWords wideningShelf = {1000.0f, 1.0f};
  SpectralWords wideningSpectral;
  RiderWords wideningLimiter = {20.0f, 55.0f, 0.1f, 1.0f, 32000.0f};
  FilterWords wideningHighPass = {1000.0f, 1.0f};
  EqualiserWords pseudoStereoEqA;
  EqualiserWords pseudoStereoEqB;
  struct {
    float highPassFreq = 2000.0f;
    float crossMixGain = 0.01f;
    float mixGain = 0.1f;
    float shortHoldMs = 5.0f;
    float longHoldS = 10.0f;
  } pseudoStereo;
  float pseudoStereoRamp = 1e-5f;

  // Bass and output filters.
  BassWords bass;
  BassWords lfeBass;
  FilterWords crossover = {20.0f, 1.0f};
  FilterWords lowPass = {18000.0f, 1.0f};
  EqualiserWords postEq;

  // Output dynamics.
  struct {
    float attackMs = 20.0f;
    float releaseMs = 2000.0f;
    float maxGainA = 3.1622777f;
    float targetA = 32000.0f;
    float outputScale = 1.0f;
    float peakMs = 15.0f;
    float highPassFreq = 250.0f;
    float maxGainB = 3.1622777f;
    float targetB = 32000.0f;
    std::int32_t active = 0;
  } agcBoost;
  struct {
    float attackMs = 20.0f;
    float releaseMs = 2000.0f;
    float minGain = 0.31622776f;
    float target = 32000.0f;
    float outputScale = 1.0f;
    float peakMs = 15.0f;
    float highPassFreq = 250.0f;
  } agcCut;
  struct {
    float attackMs = 20.5f;
    float releaseMs = 100.7f;
    float maxGain = 1.0f;
    float threshold = 23713.0f;
  } outputLimiter;

  // Routing and levels.
  struct {
    float frontPair = 1.0f;
    float surroundPair = 1.0f;
    float centre = 1.0f;
    float lfe = 1.0f;
    float backPair = 1.0f;
    float postAgc = 1.0f;
    std::int32_t muteFront = 0;
    std::int32_t muteSurround = 0;
    std::int32_t muteCentre = 0;
    std::int32_t muteLfe = 0;
    std::int32_t muteBack = 0;
  } trims;
  struct {
    float master = 1.0f;
    std::int32_t muteAll = 0;
    float channel[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  } levels;
  struct {
    float lowPassFreq = 100.0f;
    std::int32_t frontOn = 0;
    std::int32_t centreOn = 0;
    float stereoGain = 0.5f;
    float multiGain = 0.5f;
    float centreGain = 0.5f;
    std::int32_t invert = 0;
  } lfeDerivation;
  struct {
    float balance = 0.0f;
    float fade = 0.0f;
    // L, R, C, left rear (SL, BL), right rear (SR, BR).
    float gain[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  } balance;
  struct {
    float front = 0.0f;
    float centre = 0.0f;
    float surround = 0.0f;
    float back = 0.0f;
  } delays;
  struct {
    float mid = 0.5f;
    float bass = 0.5f;
    float widening = 0.5f;
    float treble = 0.5f;
    float agc = 0.5f;
  } blend;
  struct {
    float front = 1.0f;
    float centre = 1.0f;
    float rearCopy = 1.0f;
  } copyUpmix;
  struct {
    std::int32_t switchA = 0;
    std::int32_t switchB = 0;
    float centreToRear = 0.0f;
    float frontToRear = 0.0f;
  } rearFill;

  // Centre, surround and back.
  struct {
    std::int32_t spreadOn = 0;
    float stereoGain = 1.0f;
    float multiGain = 1.0f;
    float toFront = 0.0f;
    float toCentre = 0.0f;
    float unused = 1.0f;
  } centreSpread;
  struct {
    float gain = 0.5f;
    float frontGain = 1.0f;
    std::int32_t highPassOn = 0;
    float highPassFreq = 100.0f;
    float highPassQ = 0.707f;
    std::int32_t lowPassOn = 0;
    float lowPassFreq = 10000.0f;
    float lowPassQ = 0.707f;
  } centreExtraction;
  SynthesisWords surroundSynthesis;
  SynthesisWords backSynthesis;
  SpectralWords surroundSpectral;
  SpectralWords backSpectral;
  PeakingWords surroundPeaking = {200.0f, 1.0f, 0.5f};
  PeakingWords backPeaking = {200.0f, 1.0f, 0.5f};
  FilterWords centreHighPass = {20.0f, 1.0f};
  FilterWords centreLowPass = {18000.0f, 1.0f};
  FilterWords surroundHighPass = {20.0f, 1.0f};
  FilterWords surroundLowPass = {18000.0f, 1.0f};
  FilterWords backHighPass = {20.0f, 1.0f};
  FilterWords backLowPass = {18000.0f, 1.0f};
  EqualiserWords centreEq;
  EqualiserWords surroundEq;
  EqualiserWords backEq;
  InjectionWords surroundInjection;
  InjectionWords backInjection;

  // Mono detector hold lengths in samples, derived from the pseudo-stereo words.
  std::uint32_t shortHold = 240;
  std::uint32_t longHold = 480000;
};

}  // namespace qx
