// A float buffer placed at a chosen offset from 64-byte alignment, with guard zones before and
// after it that the tests check for stray writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qx::test {

class GuardedBuffer {
 public:
  static constexpr std::size_t kGuardFloats = 64;
  static constexpr std::uint32_t kGuardBits = 0x7fc0dead;  // a quiet NaN no code writes

  // `offsetFloats` from a 64-byte boundary (0 = aligned).
  explicit GuardedBuffer(std::size_t count, std::size_t offsetFloats = 0)
      : count_(count), storage_(count + 2 * kGuardFloats + 32) {
    auto base = reinterpret_cast<std::uintptr_t>(storage_.data() + kGuardFloats);
    const std::uintptr_t aligned = (base + 63) & ~std::uintptr_t{63};
    begin_ = reinterpret_cast<float*>(aligned) + offsetFloats;
    for (float& f : storage_) std::memcpy(&f, &kGuardBits, 4);
  }

  float* data() { return begin_; }
  const float* data() const { return begin_; }
  std::size_t size() const { return count_; }
  float& operator[](std::size_t i) { return begin_[i]; }

  // True when nothing outside [data(), data() + size()) was written.
  bool GuardsIntact() const {
    for (const float& f : storage_) {
      if (&f >= begin_ && &f < begin_ + count_) continue;
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      if (bits != kGuardBits) return false;
    }
    return true;
  }

 private:
  std::size_t count_;
  std::vector<float> storage_;
  float* begin_;
};

}  // namespace qx::test
