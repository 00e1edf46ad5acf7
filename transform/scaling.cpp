#include "transform/scaling.h"

#include <emmintrin.h>

#include <cstdint>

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
  // Each product rounded, then the difference and the sum. Two pairs per vector:
  //   a = | ar0 ai0 ar1 ai1 |  (src)      c = | cr0 ci0 cr1 ci1 |  (srcdst)
  //   | ar*cr | ar*ci | ...  +  -(ai*ci) | ai*cr | ...  =  | re0 | im0 | re1 | im1 |
  // (adding the negated product is the subtraction, exactly).
  const __m128 negEven = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
  auto twoPairs = [&](int k) {
    const __m128 a = _mm_loadu_ps(src + 2 * k - 1);
    const __m128 c = _mm_loadu_ps(srcdst + 2 * k - 1);
    const __m128 ar = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 ai = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 cSwapped = _mm_shuffle_ps(c, c, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 p1 = _mm_mul_ps(ar, c);
    const __m128 p2 = _mm_mul_ps(ai, cSwapped);
    _mm_storeu_ps(srcdst + 2 * k - 1, _mm_add_ps(p1, _mm_xor_ps(p2, negEven)));
  };
  int k = 1;
  for (; k + 3 <= m; k += 4) {
    twoPairs(k);
    twoPairs(k + 2);
  }
  for (; k <= m; ++k) {
    const float a = src[2 * k - 1];
    const float b = src[2 * k];
    const float c = srcdst[2 * k - 1];
    const float d = srcdst[2 * k];
    srcdst[2 * k - 1] = (a * c) - (b * d);
    srcdst[2 * k] = (a * d) + (b * c);
  }
  return StatusOk;
}

}  // namespace qx
