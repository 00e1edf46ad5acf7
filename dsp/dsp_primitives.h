// Small pieces every DSP block and both engines share: the block size, the dB conversion and
// the truncating float-to-integer conversion.
#pragma once

#include <cmath>
#include <cstdint>

namespace qx {

// Largest block, in frames, that the engines and the blocks with a scratch buffer handle.
inline constexpr int kMaxBlockFrames = 2048;

// 10^(dB/20) as expf(dB * 0.115127794). The factor is the float nearest 0.115127794, a little
// below ln(10)/20, so 0 dB gives exactly 1 and 20 dB gives 9.999707.
inline float DbToGain(float dB) { return std::exp(dB * 0.115127794f); }

// The processor's truncating conversion: toward zero, and INT32_MIN for NaN and for values
// outside the 32-bit range. A plain cast of such a value is undefined behaviour in C++.
inline std::int32_t TruncateToInt32(float x) {
  if (x >= -2147483648.0f && x < 2147483648.0f) return static_cast<std::int32_t>(x);
  return INT32_MIN;
}

inline std::int32_t TruncateToInt32(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<std::int32_t>(x);
  return INT32_MIN;
}

}  // namespace qx
