// The meter words of an engine as a host reads them, possibly on another thread while the
// engine processes. The engine copies its gains here with relaxed atomic stores at the end of
// every call that may change them (processing, parameter blocks, resets), and
// GetMeterData reads only these copies, with relaxed loads: no lock and no barrier on the
// processing thread. Each word is a whole value of one publication; a block read while a call
// runs may hold words of two successive publications.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "qalvex64.h"

namespace qx {

// The first N words of a MeterBlock.
template <int N>
class PublishedMeters {
 public:
  static_assert(N >= 1 && N <= 20);
  static_assert(std::atomic<float>::is_always_lock_free &&
                std::atomic<std::uint32_t>::is_always_lock_free);

  // on false: the whole block reads as zero. firstWord false: word 0 keeps the caller's value.
  void Store(bool on, bool firstWord, const float (&words)[N]) {
    for (int i = 0; i < N; ++i) words_[i].store(words[i], std::memory_order_relaxed);
    state_.store((on ? kOn : 0u) | (firstWord ? kFirstWord : 0u), std::memory_order_relaxed);
  }

  void Load(MeterBlock* out) const {
    const std::uint32_t state = state_.load(std::memory_order_relaxed);
    if ((state & kOn) == 0) {
      std::memset(out, 0, sizeof(MeterBlock));
      return;
    }
    for (int i = (state & kFirstWord) != 0 ? 0 : 1; i < N; ++i) {
      out->words[i] = words_[i].load(std::memory_order_relaxed);
    }
  }

 private:
  static constexpr std::uint32_t kOn = 1;
  static constexpr std::uint32_t kFirstWord = 2;

  std::atomic<std::uint32_t> state_{0};
  std::atomic<float> words_[N] = {};
};

// Publishes an engine's meters when the call that declared it returns, on every path.
template <typename Engine>
class PublishMetersOnReturn {
 public:
  explicit PublishMetersOnReturn(Engine* engine) : engine_(engine) {}
  ~PublishMetersOnReturn() { engine_->PublishMeters(); }
  PublishMetersOnReturn(const PublishMetersOnReturn&) = delete;
  PublishMetersOnReturn& operator=(const PublishMetersOnReturn&) = delete;

 private:
  Engine* engine_;
};

}  // namespace qx
