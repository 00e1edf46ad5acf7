// Peak-driven gain computer: follows the peak envelope of its input and multiplies a running
// gain down by attackCoef while gain * envelope is above the threshold, up by releaseCoef
// otherwise, within [minGain, maxGain]. Levels are configured in 16-bit units (32767 = full
// scale) and compared in full-scale units.
#pragma once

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
  float threshold;     // full-scale units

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
bool AboveFlushFloor(float x);
// The rider's gain update after the envelope step; the result is bounded by maxGain (a NaN
// becomes maxGain) and then by the lower bound.
inline float RideGain(float gain, float envelope, float threshold, float attackCoef,
                      float releaseCoef, float maxGain, float minGain) {
  float g = gain * envelope > threshold ? gain * attackCoef : gain * releaseCoef;
  if (!(maxGain >= g)) g = maxGain;
  if (minGain > g) g = minGain;
  return g;
}
}  // namespace detail

}  // namespace qx
