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
  // Each product rounded, then the difference and the sum. Four pairs per step, split into a
  // vector of real parts and one of imaginary parts:
  //   a = | ar0 ai0 ar1 ai1 | ar2 ai2 ar3 ai3 |  (src)   c likewise (srcdst)
  //   re = ar*cr - ai*ci,  im = ar*ci + ai*cr,  then interleaved back.
  auto fourPairs = [&](int k) {
    const float* pa = src + 2 * k - 1;
    float* pc = srcdst + 2 * k - 1;
    const __m128 a0 = _mm_loadu_ps(pa);
    const __m128 a1 = _mm_loadu_ps(pa + 4);
    const __m128 c0 = _mm_loadu_ps(pc);
    const __m128 c1 = _mm_loadu_ps(pc + 4);
    const __m128 ar = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 ai = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 cr = _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 ci = _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 re = _mm_sub_ps(_mm_mul_ps(ar, cr), _mm_mul_ps(ai, ci));
    const __m128 im = _mm_add_ps(_mm_mul_ps(ar, ci), _mm_mul_ps(ai, cr));
    _mm_storeu_ps(pc, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(pc + 4, _mm_unpackhi_ps(re, im));
  };
  int k = 1;
  for (; k + 3 <= m; k += 4) fourPairs(k);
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
