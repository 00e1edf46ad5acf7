// The rider's gain law applied to the newest sample while the output comes from a delay ring of
// about 20 ms, so the gain has moved before a peak leaves the ring. The gain never falls below
// 0.1.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/gain_rider.h"

namespace qx {

struct LookaheadLimiter {
  float gain, attackCoef, releaseCoef, maxGain, envDecayCoef;
  float envDecayMs;  // 208
  float envelope;
  float threshold;                  // full-scale units
  std::unique_ptr<float[]> buffer;  // the delay ring, capacity floats
  std::int32_t writeIndex, readIndex, delayLength;
  std::int32_t sampleRate;
  std::int32_t capacity;

  LookaheadLimiter();

  // Coefficients, maxGain and threshold (16-bit units). The ring holds 20 ms of audio less one
  // sample (at least 1) and is cleared only when that length changes; gain and envelope stay.
  // A failed allocation leaves the limiter as it was and raises std::bad_alloc.
  void Configure(float attackMs, float releaseMs, float maxGainArg, float level, int rate);
  // One sample in, the sample delayLength - 1 samples older out, times the gain.
  float Step(float x);
  void Reset();

  static constexpr float kGainFloor = 0.1f;
};

// Inline: the owner calls it once per sample.
inline float LookaheadLimiter::Step(float x) {
  buffer[writeIndex] = x;
  envelope = detail::EnvelopeStep(envelope, std::fabs(x), envDecayCoef);
  gain = detail::RideGain(gain, envelope, threshold, attackCoef, releaseCoef, maxGain, kGainFloor);
  const float out = buffer[readIndex] * gain;
  if (++writeIndex == delayLength) writeIndex = 0;
  if (++readIndex == delayLength) readIndex = 0;
  return out;
}

}  // namespace qx
