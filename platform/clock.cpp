/*
 * Serves a nanosecond performance counter and a wrapping millisecond timer, both from the
 * monotonic clock unless a source is installed. Two atomics shared by the process steer them: the
 * source pointer, consulted at each reading, and the held time, which overrides the millisecond
 * timer alone, even when a source is installed.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace qx {
namespace {

std::atomic<ClockSource*> gClockSource{nullptr};

// 0 while the millisecond timer runs; its held reading with bit 32 set while it is held.
constexpr std::uint64_t kHeld = std::uint64_t{1} << 32;
// Bit 32 keeps a timer held at reading 0 distinct from a running one: held at 5 the word is
// 0x100000005, and the cast in TimeGetTime gives back 5.
std::atomic<std::uint64_t> gHeldTime{0};

std::int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::uint32_t RunningMilliseconds() {
  // The acquire pairs with the release in SetClockSource, so a source set up before its
  // installation is seen complete here.
  if (ClockSource* source = gClockSource.load(std::memory_order_acquire)) {
    return source->Milliseconds();
  }
  return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000);
}

}  // namespace

// Without a source the frequency must match QueryPerformanceCounter, whose ticks are nanoseconds.
bool QueryPerformanceFrequency(std::int64_t* ticksPerSecond) {
  if (ticksPerSecond == nullptr) return false;
  if (ClockSource* source = gClockSource.load(std::memory_order_acquire)) {
    return source->PerformanceFrequency(ticksPerSecond);
  }
  *ticksPerSecond = 1000000000;
  return true;
}

bool QueryPerformanceCounter(std::int64_t* ticks) {
  if (ticks == nullptr) return false;
  if (ClockSource* source = gClockSource.load(std::memory_order_acquire)) {
    return source->PerformanceCounter(ticks);
  }
  *ticks = MonotonicNanoseconds();
  return true;
}

std::uint32_t TimeGetTime() {
  const std::uint64_t held = gHeldTime.load(std::memory_order_acquire);
  if (held != 0) return static_cast<std::uint32_t>(held);
  return RunningMilliseconds();
}

void SetClockSource(ClockSource* source) { gClockSource.store(source, std::memory_order_release); }

void HoldSystemTimer() {
  std::uint64_t running = 0;  // a held timer keeps its reading
  // The exchange succeeds only from 0, so of two racing holds the first one's reading stays.
  gHeldTime.compare_exchange_strong(running, kHeld | RunningMilliseconds(),
                                    std::memory_order_acq_rel);
}

void ReleaseSystemTimer() { gHeldTime.store(0, std::memory_order_release); }

}  // namespace qx
