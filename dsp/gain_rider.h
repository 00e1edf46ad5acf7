// Peak-driven gain computer: follows the peak envelope of its input and multiplies a running
// gain down by attackCoef while gain * envelope is above the threshold, up by releaseCoef
// otherwise, within [minGain, maxGain]. Levels are configured in 16-bit units (32767 = full
// scale) and compared in full-scale units.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qx {

struct GainRider {
  float attackCoef;    // below 1
  float releaseCoef;   // above 1
  float envDecayCoef;  // per-sample decay of the envelope
  float envelope;      // full-scale units
  float envDecayMs;    // 208; read by every configure
  float sampleRate;
  float maxGain, minGain;
  float gain;
  float threshold;  // full-scale units

  GainRider();

  // Coefficients, limits and threshold; envelope and gain keep their values.
  void Configure(float attackMs, float releaseMs, float maxGainArg, float minGainArg, float level,
                 int rate);
  // One sample; returns x * gain. The envelope becomes 0 once it falls below 2^-63.
  float Step(float x);
  // In place over a block; here the envelope only decays, it is never flushed.
  void Process(float* v, int n);
};

namespace detail {

// True when a float is at least 2^-63 in magnitude: one of its two highest exponent bits is set.
inline bool AboveFlushFloor(float x) {
  return (std::bit_cast<std::uint32_t>(x) & 0x60000000u) != 0;
}

// The new envelope: a for a finite peak above it (a non-finite sample is no peak: one infinite
// sample would otherwise hold the envelope at infinity and the gain at its minimum for good),
// otherwise `decayed`.
inline float FollowPeak(float envelope, float a, float decayed) {
  return a > envelope && a <= std::numeric_limits<float>::max() ? a : decayed;
}

// The gain update after the envelope step: gain * attackCoef while gain * envelope is above
// the threshold, else gain * releaseCoef; then bounded by maxGain (a NaN becomes maxGain) and
// by the lower bound.
inline float RideGain(float gain, float envelope, float threshold, float attackCoef,
                      float releaseCoef, float maxGain, float minGain) {
  float g = gain * envelope > threshold ? gain * attackCoef : gain * releaseCoef;
  if (!(maxGain >= g)) g = maxGain;
  if (minGain > g) g = minGain;
  return g;
}

// One envelope step of the per-sample form: below 2^-63 the envelope drops to 0.
inline float EnvelopeStep(float envelope, float a, float envDecayCoef) {
  const float decayed =
      AboveFlushFloor(envelope) && AboveFlushFloor(envDecayCoef) ? envelope * envDecayCoef : 0.0f;
  return FollowPeak(envelope, a, decayed);
}

}  // namespace detail

inline float GainRider::Step(float x) {
  envelope = detail::EnvelopeStep(envelope, std::fabs(x), envDecayCoef);
  gain = detail::RideGain(gain, envelope, threshold, attackCoef, releaseCoef, maxGain, minGain);
  return x * gain;
}

}  // namespace qx
