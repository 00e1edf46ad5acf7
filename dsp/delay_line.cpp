#include "dsp/delay_line.h"

#include <cmath>
#include <cstring>

#include "dsp/dsp_primitives.h"

namespace qx {

namespace {

// Write-before-read ring over a block; four samples per pass, then the tail.
void RunRing(float* ring, std::int32_t length, std::int32_t& writeIndex, std::int32_t& readIndex,
             float* v, int n) {
  std::int32_t w = writeIndex, r = readIndex;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    for (int j = 0; j < 4; ++j) {
      ring[w] = v[i + j];
      v[i + j] = ring[r];
      if (++w >= length) w = 0;
      if (++r >= length) r = 0;
    }
  }
  for (; i < n; ++i) {
    ring[w] = v[i];
    v[i] = ring[r];
    if (++w >= length) w = 0;
    if (++r >= length) r = 0;
  }
  writeIndex = w;
  readIndex = r;
}

// Ring length for ms at rate: trunc(ms * rate / 1000) + 1, or 1 for NaN or non-positive times
// and rates; at most 10 seconds of audio at the rate.
std::int32_t RingLength(float ms, float rate) {
  if (!(ms > 0.0f) || !(rate > 0.0f) || !std::isfinite(rate)) return 1;
  constexpr float kIndexLimit = 1073741824.0f;  // keeps indices and byte counts in range
  float cap = rate * 10.0f;
  if (!(cap <= kIndexLimit)) cap = kIndexLimit;
  const std::int32_t maxLength = TruncateToInt32(cap);
  const float d = (ms * 0.001f) * rate;
  if (!(d < cap)) return maxLength > 1 ? maxLength : 1;
  const std::int32_t length = TruncateToInt32(d) + 1;
  return length < maxLength ? length : (maxLength > 1 ? maxLength : 1);
}

}  // namespace

DelayLine::DelayLine()
    : writeIndex(2879),
      readIndex(0),
      length(2880),
      delayMs(0.0f),
      sampleRate(48000.0f),
      buffer(new float[2880]()) {}

void DelayLine::SetDelay(float ms, float rate) {
  if (ms == delayMs && rate == sampleRate) return;
  const std::int32_t newLength = RingLength(ms, rate);
  if (newLength != length) {
    // Allocate first: a failure must leave the old ring in place.
    std::unique_ptr<float[]> ring(new float[static_cast<std::size_t>(newLength)]());
    buffer = std::move(ring);
    length = newLength;
  }
  delayMs = ms;
  readIndex = 0;
  sampleRate = rate;
  writeIndex = length - 1;
}

void DelayLine::Process(float* v, int n) {
  if (n <= 0) return;
  RunRing(buffer.get(), length, writeIndex, readIndex, v, n);
}

void DelayLine::Clear() {
  std::memset(buffer.get(), 0, static_cast<std::size_t>(length) * sizeof(float));
}

ShortDelayLine::ShortDelayLine()
    : writeIndex(kMaxLength),
      readIndex(0),
      length(kMaxLength),
      delayMs(0.0f),
      sampleRate(48000.0f),
      buffer{} {}

void ShortDelayLine::SetDelay(float ms, float rate) {
  if (ms == delayMs && rate == sampleRate) return;
  delayMs = ms;
  sampleRate = rate;
  readIndex = 0;
  const float d = (ms * 0.001f) * rate;
  // Clamped before the conversion, so a huge time gives the longest delay, not the shortest.
  std::int32_t m = d > static_cast<float>(kMaxLength) ? kMaxLength : TruncateToInt32(d);
  if (m < 1) m = 1;
  length = m;
  writeIndex = m;
}

void ShortDelayLine::Process(float* v, int n) {
  if (n <= 0) return;
  RunRing(buffer, length, writeIndex, readIndex, v, n);
}

void ShortDelayLine::Clear() {
  std::memset(buffer, 0, static_cast<std::size_t>(length) * sizeof(float));
}

}  // namespace qx
