#include "dsp/vector_ops.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace qx {

// Plain loops: every element is independent, so the compiler's vectorised form gives the same
// bits as the scalar order.

void ScaleVector(float* v, float g, int n) {
  for (int i = 0; i < n; ++i) v[i] = g * v[i];
}

void FillVector(float* v, float x, int n) {
  if (n <= 0) return;
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  auto* w = reinterpret_cast<unsigned char*>(v);
  for (int i = 0; i < n; ++i) std::memcpy(w + 4 * static_cast<std::size_t>(i), &bits, 4);
}

void CopyVector(float* dst, const float* src, int n) {
  if (n <= 0) return;
  std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(float));
}

void AccumulateVector(float* dst, const float* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i] + dst[i];
}

void AccumulateScaledVector(float* dst, const float* src, float g, int n) {
  for (int i = 0; i < n; ++i) dst[i] = g * src[i] + dst[i];
}

void AddVectors(float* dst, const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}

bool ZeroNonFinite(float* v, int n) {
  std::uint32_t any = 0;
  for (int i = 0; i < n; ++i) {
    // An all-ones exponent marks NaN and both infinities.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v[i]);
    const bool special = (bits & 0x7F800000u) == 0x7F800000u;
    any |= special ? 1u : 0u;
    v[i] = special ? 0.0f : v[i];
  }
  return any != 0;
}

}  // namespace qx
