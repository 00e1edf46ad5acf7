/*
 * Forms the scaled mid of two channels in a scratch buffer, passes it through the enabled delay
 * and filters, and adds it back to both.
 */
#include "dsp/mid_injector.h"

#include <algorithm>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"

namespace qx {

MidInjector::MidInjector()
    : gain(1.0f),
      delayMs(0.0f),
      delayOn(0),
      lowPassOn(0),
      highPassOn(0),
      delay(),
      lowPass{},
      highPass{} {
  DesignLowPass(&lowPass, 800.0f, 1.0f, 48000.0f);
  DesignHighPass(&highPass, 8000.0f, 1.0f, 48000.0f);
}

void MidInjector::Process(float* a, float* b, int n) {
  alignas(16) float m[kMaxBlockFrames];
  // The half makes the sum a mean: at gain 1, samples 0.8 and 0.4 give a mid of 0.6 and, with
  // delay and filters off, outputs of 1.4 and 1.0. Gain -1 gives 0.2 and -0.2.
  const float g = gain * 0.5f;
  const bool delayed = delayOn != 0 && delayMs > 0.0f;
  // Longer runs go in pieces of the scratch size, which changes nothing in the results.
  for (int done = 0; done < n; done += kMaxBlockFrames) {
    const int c = std::min(n - done, kMaxBlockFrames);
    float* const x = a + done;
    float* const y = b + done;
    for (int i = 0; i < c; ++i) m[i] = (x[i] + y[i]) * g;
    if (delayed) delay.Process(m, c);
    if (lowPassOn) lowPass.Process(m, c);
    if (highPassOn) highPass.Process(m, c);
    for (int i = 0; i < c; ++i) {
      x[i] = m[i] + x[i];
      y[i] = m[i] + y[i];
    }
  }
}

}  // namespace qx
