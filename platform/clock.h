// Clocks of the stream processors: the high-resolution performance counter and the
// millisecond system timer (wraps after 2^32 ms).
//
// The clocks are a shared object of their own (libqx_clock.so), as the system timer is a system
// library of its own: the library and the program that loads it read one clock, so a program
// can hold the millisecond timer that the library's watchdog reads.
#pragma once

#include <cstdint>

#define QX_CLOCK_API __attribute__((visibility("default")))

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
QX_CLOCK_API bool QueryPerformanceFrequency(std::int64_t* ticksPerSecond);
QX_CLOCK_API bool QueryPerformanceCounter(std::int64_t* ticks);
QX_CLOCK_API std::uint32_t TimeGetTime();

// Installs a source for the whole process (null restores the system clocks). The caller
// keeps it alive while installed.
QX_CLOCK_API void SetClockSource(ClockSource* source);

// Holds the millisecond timer at its present reading until released; the performance counter
// runs on. A program that renders files holds it, so that a pause of its own (a stalled pipe, a
// stopped process) never looks like an interrupted stream. Holding a held timer keeps the
// reading it has; released, the timer reads the running time again.
QX_CLOCK_API void HoldSystemTimer();
QX_CLOCK_API void ReleaseSystemTimer();

}  // namespace qx
