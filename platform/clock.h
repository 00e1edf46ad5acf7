// Clocks of the stream processors: the high-resolution performance counter and the
// millisecond system timer (wraps after 2^32 ms).
#pragma once

#include <cstdint>

namespace qx {

// A replaceable time source; tests install one they move by hand.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual bool PerformanceFrequency(std::int64_t* ticksPerSecond) = 0;
  virtual bool PerformanceCounter(std::int64_t* ticks) = 0;
  virtual std::uint32_t Milliseconds() = 0;
};

// False when the counter cannot be read; the output is then left as it was.
bool QueryPerformanceFrequency(std::int64_t* ticksPerSecond);
bool QueryPerformanceCounter(std::int64_t* ticks);
std::uint32_t TimeGetTime();

// Installs a source for the whole process (null restores the system clocks). The caller
// keeps it alive while installed.
void SetClockSource(ClockSource* source);

}  // namespace qx
