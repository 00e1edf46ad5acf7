// Floating-point mode of an engine call: flush-to-zero, denormals-are-zero and underflow
// masked, with the caller's MXCSR word restored on every way out (exceptions included).
#pragma once

#include <xmmintrin.h>

#include <cstdint>

namespace qx {

class FpModeGuard {
 public:
  // Bits set while audio is processed: FTZ (0x8000), underflow masked (0x0800), DAZ (0x0040).
  static constexpr std::uint32_t kProcessingBits = 0x8840;

  FpModeGuard() { Enter(); }
  ~FpModeGuard() { Leave(); }
  FpModeGuard(const FpModeGuard&) = delete;
  FpModeGuard& operator=(const FpModeGuard&) = delete;

 private:
  void Enter() {
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | kProcessingBits);
  }
  void Leave() { _mm_setcsr(saved_); }

  std::uint32_t saved_;
};

}  // namespace qx
