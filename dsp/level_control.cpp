/*
 * Derives one gain per frame from a mono mix of left, right and centre. Step passes the mix
 * through the detector, a decaying peak and a multiplicative gain update, all of which keep state
 * between calls, so it must run exactly once per frame and in order. ScaleFrames does this for a
 * block and applies the result to eight channels.
 */
#include "dsp/level_control.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/filter_design.h"

namespace qx {

LevelControl::LevelControl()
    : attackMul(0.0f),
      releaseMul(0.0f),
      sampleRate(48000.0f),
      maxGain(3.1622777f),
      minGain(0.31622776f),
      gain(5.0f),
      target(32000.0f),
      peakDecay(0.0f),
      peak(16384.0f),
      outputScale(1.0f),
      hpfFreq(250.0f),
      detector{},
      gainOut(1.0f) {
  DesignHighPass(&detector, 8000.0f, 1.0f, 48000.0f);
  detector.ClearState();
  // The gain starts at 5, above maxGain, and the first Step bounds it to about 3.16; until then
  // gainOut stays 1.
  Configure(20.0f, 2000.0f, 3.1622777f, 0.31622776f, 32000.0f, 1.0f, 15.0f, 250.0f, 48000);
}

void LevelControl::Configure(float attackMs, float releaseMs, float maxGainArg, float minGainArg,
                             float targetArg, float outputScaleArg, float peakMs, float hpfFreqArg,
                             int rate) {
  hpfFreq = hpfFreqArg;
  sampleRate = static_cast<float>(rate);
  // 15 ms at 48000 Hz is 720 samples, so the peak shrinks by exp(-1/720), about 0.9986, per frame.
  peakDecay = std::exp(-1.0f / (sampleRate * peakMs * 0.001f));
  attackMul = std::exp(-1.0f / (sampleRate * attackMs * 0.001f));
  releaseMul = 1.0f / std::exp(-1.0f / (sampleRate * releaseMs * 0.001f));
  maxGain = maxGainArg;
  minGain = minGainArg;
  outputScale = outputScaleArg;
  target = targetArg;
  DesignHighPass(&detector, hpfFreq, 1.0f, sampleRate);
}

float LevelControl::Step(float l, float r, float c, int useCentre) {
  float d = useCentre != 0 ? (l * 0.3f + r * 0.3f) + c * 0.4f : (l + r) * 0.5f;
  // Peak and target are in 16-bit units, so the detector signal has to be as well.
  d = d * 32767.0f;
  const float y = detector.Step(d);
  if (!std::isfinite(y)) {
    // One NaN or infinite input would keep the detector NaN for good and drive the gain to a
    // limit; start the detector afresh and leave the peak as it was.
    detector.ClearState();
  } else {
    const float a = std::fabs(y);
    if (a > peak) {
      peak = a;
    } else {
      peak = peak * peakDecay;
      if ((std::bit_cast<std::uint32_t>(peak) & 0x7f800000u) == 0) peak = 0.0f;
    }
  }
  if (0.5f > peak) peak = 0.5f;
  // A boosting control never sees a peak above full scale.
  if (maxGain > 1.0f && !(32767.0f >= peak)) peak = 32767.0f;
  // With a target of 32000 and a steady peak of 16000 the gain hovers around 2. In silence the
  // peak rests at 0.5 and the gain climbs to maxGain.
  float g = gain * peak >= target ? gain * attackMul : gain * releaseMul;
  // Written as a negated comparison so that a NaN gain also becomes maxGain.
  if (!(maxGain >= g)) g = maxGain;
  if (minGain > g) g = minGain;
  gain = g;
  gainOut = outputScale * gain;
  return gainOut;
}

void LevelControl::ScaleFrames(float* const channels[8], int n, int useCentre) {
  for (int i = 0; i < n; ++i) {
    // Step reads the frame before the loop below scales it in place. channels[2] is read even when
    // useCentre is 0, so it must be valid.
    const float g = Step(channels[0][i], channels[1][i], channels[2][i], useCentre);
    for (int k = 0; k < 8; ++k) channels[k][i] = channels[k][i] * g;
  }
}

}  // namespace qx
