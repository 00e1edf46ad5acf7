// Ring-buffer delays, write before read: each sample is stored at writeIndex, the sample at
// readIndex goes out, then both indices advance and wrap at length.
//
// DelayLine owns a heap ring sized from the delay time (delay = length - 1 samples; the ring
// holds at most 10 seconds). ShortDelayLine carries 97 floats inline for delays of at most 95
// samples; for the same time it delays one sample less than a DelayLine.
#pragma once

#include <cstdint>
#include <memory>

namespace qx {

struct DelayLine {
  std::int32_t writeIndex, readIndex, length;
  float delayMs;     // time of the last SetDelay
  float sampleRate;  // rate of the last SetDelay
  std::unique_ptr<float[]> buffer;

  DelayLine();

  // Same time and rate: nothing changes. Otherwise the delay becomes trunc(ms * rate / 1000)
  // samples (0 for NaN or negative times; the length is capped at 10 seconds at the rate) and
  // the indices restart; the ring is reallocated and cleared only when its length changes. A failed
  // allocation leaves the line as it was and raises std::bad_alloc.
  void SetDelay(float ms, float rate);
  void Process(float* v, int n);
  void Clear();
};

struct ShortDelayLine {
  static constexpr int kMaxLength = 96;

  std::int32_t writeIndex, readIndex, length;  // length 1 ... 96
  float delayMs, sampleRate;
  float buffer[kMaxLength + 1];

  ShortDelayLine();

  // Same time and rate: nothing changes. Otherwise length := trunc(ms * rate / 1000) within
  // [1, 96], the write index starts at length (a slot the read index never reaches) and the
  // ring is not cleared.
  void SetDelay(float ms, float rate);
  void Process(float* v, int n);
  void Clear();
};

}  // namespace qx
