// Six-tap echo of one channel. The input is band-limited by a low-pass and a high-pass and
// written into a ring; six taps at fixed spacings behind a pre-delay come back with halving
// gains, and the echo sum is mixed with the dry signal by `wet`.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/biquad.h"

namespace qx {

struct TapEcho {
  static constexpr int kMaxTaps = 8;
  static constexpr int kTaps = 6;
  // Ring length and tap spacings at 48000 Hz; both scale with the rate.
  static constexpr int kBaseLength = 4500;
  static constexpr int kTapOffsets[kTaps] = {116, 188, 277, 356, 422, 491};

  std::unique_ptr<float[]> ring;
  std::int32_t capacity;
  float wet;
  float sampleRate;
  std::int32_t length;  // wrap length of the ring, at least 1
  std::int32_t readIndex[kMaxTaps];
  float tapGain[kMaxTaps];
  std::int32_t writeIndex;
  std::int32_t tapCount;
  std::int32_t preDelaySamples;
  float lpfFreq;
  float lpfQ;
  float hpfFreq;
  float hpfQ;
  SymmetricBiquad lowPass;
  SymmetricBiquad highPass;

  TapEcho();

  // The pre-delay is held within what the ring can carry behind its longest tap (0 up to the
  // ring length minus that tap's offset). A configure that changes neither the ring length nor
  // the pre-delay keeps the ring and the tap places; any other one clears the ring.
  void Configure(float preDelayMs, float wetShare, float hpfFrequency, float hpfQuality,
                 float lpfFrequency, float lpfQuality, float rate);

  // In place; any length.
  void Process(float* v, int n);

  // Silence in the ring and in both filters; tap places stay.
  void Clear();
};

}  // namespace qx
