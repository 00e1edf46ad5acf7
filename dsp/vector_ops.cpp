#include "dsp/vector_ops.h"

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

}  // namespace qx
