// Output dynamics modules of the main engine: the two level controls and the output limiters.
#include "engine/gfx_engine/gfx_engine.h"

namespace qx {

// Stores record values in the settings words of three dynamics modules and hands each module's
// full set to its processor after every record, so a record may carry only the values that change.
// The boost control is the exception in shape: its ceiling and target depend on the blend module
// as well, so that step sits in a method of its own.
void GfxEngine::ConfigureAgcBoost() {
  const auto& a = w_.agcBoost;
  const float p = w_.blend.agc;
  // A blend of 0 gives the B values and 1 the A values: with maxGainA 4, maxGainB 2 and p 0.25 the
  // ceiling is (4 - 2) * 0.25 + 2 = 2.5.
  s_.agcBoost.Configure(a.attackMs, a.releaseMs, (a.maxGainA - a.maxGainB) * p + a.maxGainB,
                        1.0f, (a.targetA - a.targetB) * p + a.targetB, a.outputScale, a.peakMs,
                        a.highPassFreq, sampleRate_);
}

void GfxEngine::SetAgcBoost(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& a = w_.agcBoost;
  v.Float(0, &a.attackMs);
  v.Float(1, &a.releaseMs);
  v.Db(2, &a.maxGainA);
  v.Threshold(3, &a.targetA);
  v.Db(4, &a.outputScale);
  v.Float(5, &a.peakMs);
  v.Float(6, &a.highPassFreq);
  v.Db(7, &a.maxGainB);
  v.Threshold(8, &a.targetB);
  v.Switch(9, &a.active);
  ConfigureAgcBoost();
}

void GfxEngine::SetAgcCut(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& a = w_.agcCut;
  v.Float(0, &a.attackMs);
  v.Float(1, &a.releaseMs);
  v.Db(2, &a.minGain);
  v.Threshold(3, &a.target);
  v.Db(4, &a.outputScale);
  v.Float(5, &a.peakMs);
  v.Float(6, &a.highPassFreq);
  // The fixed 1.0 stands where the boost control passes its ceiling, and minGain where that one
  // passes 1.0.
  s_.agcCut.Configure(a.attackMs, a.releaseMs, 1.0f, a.minGain, a.target, a.outputScale,
                      a.peakMs, a.highPassFreq, sampleRate_);
}

void GfxEngine::SetOutputLimiter(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& o = w_.outputLimiter;
  v.Float(0, &o.attackMs);
  v.Float(1, &o.releaseMs);
  v.Db(2, &o.maxGain);
  v.Threshold(3, &o.threshold);
  for (LookaheadLimiter& limiter : s_.outputLimiter) {
    limiter.Configure(o.attackMs, o.releaseMs, o.maxGain, o.threshold, sampleRate_);
  }
}

}  // namespace qx
