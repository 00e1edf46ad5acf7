/*
 * Turns times in milliseconds into per-sample multipliers and applies the gain law to whole
 * blocks. Configure replaces only the parameters, while Process carries envelope and gain from one
 * block to the next, so a stream may be cut into blocks of any length.
 */
#include "dsp/gain_rider.h"

#include <cmath>
#include <cstdint>

namespace qx {

namespace {

// exp(-1 / (rate * ms * 0.001)), the product rate * ms in single precision, the rest in double.
double TimeConstant(float rate, float ms) {
  // 20 ms at 48000 Hz is 960 samples, giving exp(-1/960), about 0.99896. A time of 0 gives 0,
  // whose reciprocal as a release is infinite, and RideGain then bounds the gain to maxGain.
  return std::exp(-1.0 / (static_cast<double>(rate * ms) * 0.001));
}

}  // namespace

GainRider::GainRider()
    : attackCoef(0.0f),
      releaseCoef(0.0f),
      envDecayCoef(0.0f),
      envelope(0.50001526f),
      envDecayMs(208.0f),
      sampleRate(48000.0f),
      maxGain(1.0f),
      minGain(0.1f),
      gain(1.0f),
      threshold(0.9765923f) {
  // Configure reads envDecayMs, so the initialisers must have set it before this call.
  Configure(20.0f, 55.0f, 1.0f, 0.1f, 32000.0f, 48000);
}

void GainRider::Configure(float attackMs, float releaseMs, float maxGainArg, float minGainArg,
                          float level, int rate) {
  sampleRate = static_cast<float>(rate);
  attackCoef = static_cast<float>(TimeConstant(sampleRate, attackMs));
  releaseCoef = static_cast<float>(
      1.0 / static_cast<double>(static_cast<float>(TimeConstant(sampleRate, releaseMs))));
  envDecayCoef = static_cast<float>(TimeConstant(sampleRate, envDecayMs));
  maxGain = maxGainArg;
  minGain = minGainArg;
  // The factor is 1/32767: a level of 32000 becomes about 0.9766.
  threshold = static_cast<float>(static_cast<double>(level) * 3.051850947599719e-05);
}

void GainRider::Process(float* v, int n) {
  if (n <= 0) return;
  float env = envelope, g = gain;
  const float decay = envDecayCoef, thr = threshold, att = attackCoef, rel = releaseCoef;
  const float hi = maxGain, lo = minGain;
  for (int i = 0; i < n; ++i) {
    const float x = v[i];
    const float a = std::fabs(x);
    env = detail::FollowPeak(env, a, env * decay);
    g = detail::RideGain(g, env, thr, att, rel, hi, lo);
    v[i] = x * g;
  }
  envelope = env;
  gain = g;
}

}  // namespace qx
