#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace qx {
namespace {

std::atomic<ClockSource*> gClockSource{nullptr};

std::int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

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
  if (ClockSource* source = gClockSource.load(std::memory_order_acquire)) {
    return source->Milliseconds();
  }
  return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000);
}

void SetClockSource(ClockSource* source) { gClockSource.store(source, std::memory_order_release); }

}  // namespace qx
