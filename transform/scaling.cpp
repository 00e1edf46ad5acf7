#include "transform/scaling.h"

#include "transform/memory_utils.h"

namespace qx {

TransformStatus ApplyScale(float s, float* p, int len) {
  if (p == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  if (s == 1.0f) return StatusOk;
  if (s == 0.0f) return ZeroFloats(p, len);
  ScaleFloatsInPlace(s, p, len);
  return StatusOk;
}

TransformStatus MultiplyPackedSpectrumImpl(const float* src, float* srcdst, int len) {
  if (src == nullptr || srcdst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  srcdst[0] = src[0] * srcdst[0];
  int m;
  if (len % 2 == 0) {
    srcdst[len - 1] = srcdst[len - 1] * src[len - 1];
    m = (len - 2) / 2;
  } else {
    m = (len - 1) / 2;
  }
  // Each product rounded, then the difference and the sum.
  auto pair = [&](int k) {
    const float a = src[2 * k - 1];
    const float b = src[2 * k];
    const float c = srcdst[2 * k - 1];
    const float d = srcdst[2 * k];
    srcdst[2 * k - 1] = (a * c) - (b * d);
    srcdst[2 * k] = (a * d) + (b * c);
  };
  int k = 1;
  for (; k + 1 <= m; k += 2) {
    pair(k);
    pair(k + 1);
  }
  if (k <= m) pair(k);
  return StatusOk;
}

}  // namespace qx
