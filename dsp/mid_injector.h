// Mid injection: the mid signal (a + b) / 2 of a pair, scaled, optionally delayed and filtered,
// added to both channels. With a negative gain it takes the mid out instead.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/delay_line.h"

namespace qx {

struct MidInjector {
  float gain;
  float delayMs;
  std::int32_t delayOn;
  std::int32_t lowPassOn;
  std::int32_t highPassOn;
  ShortDelayLine delay;
  SymmetricBiquad lowPass;
  SymmetricBiquad highPass;

  // The owner configures the injector by writing gain, delayMs and the switches, setting the
  // delay (ShortDelayLine::SetDelay with delayMs) and designing the two filters.
  MidInjector();

  // In place on both channels; any length. The delay runs only when delayOn is set and
  // delayMs is above 0.
  void Process(float* a, float* b, int n);
};

}  // namespace qx
