#include "transform/front_end/scaling.h"

#include <emmintrin.h>

#include <cstdint>

#include "transform/front_end/scaling_body.h"
#include "transform/memory/memory_utils.h"

namespace qx {
namespace {

// DC, and for an even len the Nyquist value at the end; returns m, the number of complex pairs
// between them (floats 1 ... 2m).
int MultiplyRealEnds(const float* src, float* srcdst, int len) {
  srcdst[0] = src[0] * srcdst[0];
  if (len % 2 != 0) return (len - 1) / 2;
  srcdst[len - 1] = srcdst[len - 1] * src[len - 1];
  return (len - 2) / 2;
}

// Pair k (floats 2k - 1, 2k): each product rounded, then the difference and the sum.
void MultiplyPair(const float* src, float* srcdst, int k) {
  const float a = src[2 * k - 1];
  const float b = src[2 * k];
  const float c = srcdst[2 * k - 1];
  const float d = srcdst[2 * k];
  srcdst[2 * k - 1] = (a * c) - (b * d);
  srcdst[2 * k] = (a * d) + (b * c);
}

}  // namespace

TransformStatus ApplyScale(float s, float* p, int len) {
  return ApplyScaleBody<ZeroFloats, ScaleFloatsInPlace>(s, p, len);
}

TransformStatus MultiplyPackedSpectrumImpl(const float* src, float* srcdst, int len) {
  if (src == nullptr || srcdst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  const int m = MultiplyRealEnds(src, srcdst, len);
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
  for (; k <= m; ++k) MultiplyPair(src, srcdst, k);
  return StatusOk;
}

// The same products as above, arranged as interleaved complex arithmetic: per vector two pairs
//   a = | ar0 ai0 ar1 ai1 |,  c likewise;  a * [cr cr] = | ar*cr  ai*cr |,
//   swap(a) * [ci ci] = | ai*ci  ar*ci |, sign-flipped in the real lanes and added:
//   | ar*cr - ai*ci   ai*cr + ar*ci |  (x + (-y) is x - y bit for bit).
TransformStatus MultiplyPackedSpectrumImplV2(const float* src, float* srcdst, int len) {
  if (src == nullptr || srcdst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  const int m = MultiplyRealEnds(src, srcdst, len);
  const __m128 realSigns = _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, 0, INT32_MIN, 0));
  int k = 1;
  for (; k + 1 <= m; k += 2) {
    const __m128 a = _mm_loadu_ps(src + 2 * k - 1);
    const __m128 c = _mm_loadu_ps(srcdst + 2 * k - 1);
    const __m128 cr = _mm_shuffle_ps(c, c, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 ci = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 swapped = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 t1 = _mm_mul_ps(a, cr);
    const __m128 t2 = _mm_xor_ps(_mm_mul_ps(swapped, ci), realSigns);
    _mm_storeu_ps(srcdst + 2 * k - 1, _mm_add_ps(t1, t2));
  }
  if (k <= m) MultiplyPair(src, srcdst, k);
  return StatusOk;
}

}  // namespace qx
