// Spectral filter: colours a channel pair by mixing each channel with a copy that passes a
// seven-band cut EQ (the cut table chosen by a type) and optionally a short delay; the mix is
// scaled and always low-passed at the end.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/delay_line.h"
#include "dsp/eq_bank.h"

namespace qx {

struct SpectralFilter {
  static constexpr int kBands = 7;

  float sampleRate;  // the clamped rate of the last configure
  float lowpassFreq;
  float lowpassQ;
  float wetMix;  // share of the coloured copy
  ShortDelayLine delayL;
  ShortDelayLine delayR;
  EqBank eqL;
  EqBank eqR;
  SymmetricBiquad lowPassL;
  SymmetricBiquad lowPassR;
  std::int32_t enabled;
  std::int32_t delayEnabled;
  float outputGain;

  SpectralFilter();

  // The rate is held within 44100 ... 96000 Hz (NaN gives 44100) for every design. Type 2 and
  // type 3 select their own cut table, any other value the third one. Delay contents and filter
  // states carry on.
  void Configure(int enable, int delayEnable, float delayMs, float gain, float lpfFreq, float lpfQ,
                 float wet, int type, float rate);

  // In place on two distinct buffers; any length. A disabled filter still low-passes both
  // channels.
  void Process(float* left, float* right, int n);

  // Silence in the delays, the banks and the low-passes.
  void Reset();
};

// Gains in dB of the seven bands (2000, 4000, ... 14000 Hz) for a filter type.
const float* SpectralCutGains(int type);

}  // namespace qx
