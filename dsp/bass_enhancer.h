// Bass enhancer: isolates the low end with a low-pass, optionally boosts it between two
// high-passes, shapes it with a peaking filter, limits it with a GainRider and adds it to the
// input (or puts it in place of the input).
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/gain_rider.h"

namespace qx {

struct BassEnhancer {
  SymmetricBiquad lowPassL;
  SymmetricBiquad lowPassR;
  SymmetricBiquad boostHighPass1L;
  SymmetricBiquad boostHighPass1R;
  SymmetricBiquad boostHighPass2L;
  SymmetricBiquad boostHighPass2R;
  SymmetricBiquad outHighPassL;
  SymmetricBiquad outHighPassR;
  GeneralBiquad peakingL;
  GeneralBiquad peakingR;
  GainRider limiterL;
  GainRider limiterR;
  float lpfFreq;
  float lpfQ;
  float boostHpfFreq;
  float outHpfFreq;
  float peakFreq;
  float peakGain;   // linear
  float boostGain;  // after the x400 stage and the first boost high-pass
  float chainGain;
  std::int32_t mixOn;
  std::int32_t boostOn;
  std::int32_t peakOn;
  std::int32_t peakFirst;
  std::int32_t outHpfOn;
  // 0: both channels, each with its own records; 1: (a + b) / 2 once, into both; any other
  // value: the first channel only, the second stays untouched.
  std::int32_t mode;
  float limAttackMs;
  float limReleaseMs;
  float limMaxGain;
  float limMinGain;
  float limThreshold;  // 16-bit units
  std::int32_t limiterOn;
  float mixGain;

  // Designed at 48000 Hz with the defaults; chainGain 0, so it adds nothing until configured.
  BassEnhancer();

  // Stores every setting and redesigns all filters and both limiters; no state is reset.
  void Configure(float lpfFrequency, float lpfQuality, int mixSwitch, int outHpfSwitch,
                 float outHpfFrequency, int boostSwitch, float boostHpfFrequency,
                 float boostGainValue, float chainGainValue, int peakSwitch, int peakFirstSwitch,
                 float peakFrequency, float peakGainValue, int limiterSwitch, float attackMs,
                 float releaseMs, float maxGain, float minGain, float threshold, float mixGainValue,
                 int modeValue, float rate);

  // In place on two distinct buffers; any length.
  void Process(float* a, float* b, int n);

  // Silence in all ten filters (the limiters keep their gains).
  void ClearFilters();

 private:
  void Design(float rate);
  void ProcessPiece(float* a, float* b, int n);
};

}  // namespace qx
