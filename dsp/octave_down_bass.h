// Octave-down sub-bass: the signal goes into a ring and is read back at half speed, one octave
// lower; two low-passes smooth the read-back, a gain scales it and a DC blocker removes the
// offset before it is added to the input.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/biquad.h"

namespace qx {

struct OctaveDownBass {
  SymmetricBiquad lowPass1;
  SymmetricBiquad lowPass2;
  float dcPrevIn;
  float dcPrevOut;
  float pole;
  std::unique_ptr<float[]> buffer;
  std::int32_t length;  // at least 1
  float sampleRate;
  float gain;
  float lpfFreq;
  float lpfQ;
  float corner;
  std::int32_t writeIndex;
  float readPos;
  float readStep;
  std::int32_t baseLength;  // ring length at 44100 Hz

  OctaveDownBass();

  // A new ring length (from the rate) replaces the ring with silence and restarts both
  // positions; an unchanged one keeps ring and positions. A corner that would put the DC
  // blocker's pole outside (-1, 1) keeps the previous pole.
  void Configure(float lpfFrequency, float lpfQuality, float cornerFreq, float outGain, float rate);

  // In place; any length.
  void Process(float* v, int n);
  // Silence in the ring, the low-passes and the DC blocker; the read and write places stay.
  void Clear();
};

}  // namespace qx
