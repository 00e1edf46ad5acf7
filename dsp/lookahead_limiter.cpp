/*
 * Prepares the coefficients and the delay ring that the inline Step works on. Configure may run
 * while audio is in flight: as long as the ring length stays the same, the delayed samples,
 * indices, gain and envelope survive. Reset instead restarts the signal history and keeps the
 * configuration.
 */
#include "dsp/lookahead_limiter.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/dsp_primitives.h"
#include "dsp/gain_rider.h"

namespace qx {

namespace {
constexpr float kInitialEnvelope = 0.50001526f;  // 0.5 + 2^-16
}  // namespace

LookaheadLimiter::LookaheadLimiter()
    : gain(1.0f),
      attackCoef(0.0f),
      releaseCoef(0.0f),
      maxGain(1.0f),
      envDecayCoef(0.0f),
      envDecayMs(208.0f),
      envelope(kInitialEnvelope),
      threshold(0.7236854f),
      writeIndex(0),
      readIndex(0),
      delayLength(0),
      sampleRate(48000),
      capacity(0) {
  // delayLength is still 0 here, so this call always allocates the first ring.
  Configure(20.5f, 100.7f, 1.0f, 23713.0f, 48000);
}

void LookaheadLimiter::Configure(float attackMs, float releaseMs, float maxGainArg, float level,
                                 int rate) {
  const float r = static_cast<float>(rate);
  // 20 ms less one sample; rates below 100 Hz would give no ring at all.
  std::int32_t length = -1 - TruncateToInt32(r * -0.02f);
  // At 48000 Hz the product is -960, which gives a length of 959.
  if (length < 1) length = 1;
  if (length != delayLength) {
    if (capacity != length) {
      // Allocate before anything changes, so a failure leaves the limiter intact.
      std::unique_ptr<float[]> ring(new float[static_cast<std::size_t>(length)]());
      buffer = std::move(ring);
      capacity = length;
    }
    std::memset(buffer.get(), 0, static_cast<std::size_t>(length) * sizeof(float));
    delayLength = length;
    readIndex = 0;
    // The write slot sits just behind the read slot, so a sample is read length - 1 steps after it
    // was written: 958 at 48000 Hz. With a length of 1 both indices are 0 and there is no delay.
    writeIndex = length - 1;
  }
  sampleRate = rate;
  attackCoef = std::exp(-1.0f / (r * attackMs * 0.001f));
  releaseCoef = 1.0f / std::exp(-1.0f / (r * releaseMs * 0.001f));
  envDecayCoef = std::exp(-1.0f / (r * envDecayMs * 0.001f));
  maxGain = maxGainArg;
  // The factor is 1/32767: 23713 becomes about 0.7237.
  threshold = level * 3.0518509e-05f;
}

void LookaheadLimiter::Reset() {
  std::memset(buffer.get(), 0, static_cast<std::size_t>(capacity) * sizeof(float));
  gain = 1.0f;
  envelope = kInitialEnvelope;
  readIndex = 0;
  writeIndex = delayLength - 1;
}

}  // namespace qx
