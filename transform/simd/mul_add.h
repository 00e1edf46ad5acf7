// Multiply-add as a variant's traits operation, for the bodies whose only difference between
// VariantAvx and VariantAvxFma is which products are fused into a sum:
//
//   MulAdd(a, b, c) = a*b + c      MulSub(a, b, c) = a*b - c      NegMulAdd(a, b, c) = c - a*b
//   MulSubAdd(a, b, c) = a*b - c in the even lanes, a*b + c in the odd ones (complex products)
//
// In every variant but VariantAvxFma these are two rounded steps (the product, then the sum);
// in VariantAvxFma one fused step with a single rounding (vfmadd / vfmsub). A body uses them
// only where its arithmetic fuses the product a*b; every other product stays a plain Mul, and
// -ffp-contract=off keeps the compiler from fusing anything itself. The fused form exists only in
// translation units built with -mfma (the _avxfma files).
#pragma once

#include <emmintrin.h>

#include <cmath>

#include "transform/simd/simd128.h"
#include "transform/simd/simd256.h"
#include "transform/variant.h"

#if defined(__FMA__)
#include <immintrin.h>
#endif

namespace qx {
namespace {

template <class Variant>
struct MulAddOps {
  static constexpr bool kFused = false;

  [[gnu::always_inline]] static inline float MulAdd(float a, float b, float c) {
    return (a * b) + c;
  }
  [[gnu::always_inline]] static inline float MulSub(float a, float b, float c) {
    return (a * b) - c;
  }
  [[gnu::always_inline]] static inline float NegMulAdd(float a, float b, float c) {
    return c - (a * b);
  }
  [[gnu::always_inline]] static inline __m128 MulAdd(__m128 a, __m128 b, __m128 c) {
    return _mm_add_ps(_mm_mul_ps(a, b), c);
  }
  [[gnu::always_inline]] static inline __m128 MulSub(__m128 a, __m128 b, __m128 c) {
    return _mm_sub_ps(_mm_mul_ps(a, b), c);
  }
  [[gnu::always_inline]] static inline __m128 NegMulAdd(__m128 a, __m128 b, __m128 c) {
    return _mm_sub_ps(c, _mm_mul_ps(a, b));
  }
#if defined(__AVX__)
  [[gnu::always_inline]] static inline __m256 MulAdd(__m256 a, __m256 b, __m256 c) {
    return _mm256_add_ps(_mm256_mul_ps(a, b), c);
  }
  [[gnu::always_inline]] static inline __m256 MulSub(__m256 a, __m256 b, __m256 c) {
    return _mm256_sub_ps(_mm256_mul_ps(a, b), c);
  }
  [[gnu::always_inline]] static inline __m256 NegMulAdd(__m256 a, __m256 b, __m256 c) {
    return _mm256_sub_ps(c, _mm256_mul_ps(a, b));
  }
  [[gnu::always_inline]] static inline __m256 MulSubAdd(__m256 a, __m256 b, __m256 c) {
    return _mm256_addsub_ps(_mm256_mul_ps(a, b), c);
  }
#endif
};

#if defined(__FMA__)
template <>
struct MulAddOps<VariantAvxFma> {
  static constexpr bool kFused = true;

  // std::fma is one vfmadd/vfmsub under -mfma (no call), without the lane moves of the _ss
  // intrinsics.
  [[gnu::always_inline]] static inline float MulAdd(float a, float b, float c) {
    return std::fma(a, b, c);
  }
  [[gnu::always_inline]] static inline float MulSub(float a, float b, float c) {
    return std::fma(a, b, -c);
  }
  [[gnu::always_inline]] static inline float NegMulAdd(float a, float b, float c) {
    return _mm_cvtss_f32(_mm_fnmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
  }
  [[gnu::always_inline]] static inline __m128 MulAdd(__m128 a, __m128 b, __m128 c) {
    return _mm_fmadd_ps(a, b, c);
  }
  [[gnu::always_inline]] static inline __m128 MulSub(__m128 a, __m128 b, __m128 c) {
    return _mm_fmsub_ps(a, b, c);
  }
  [[gnu::always_inline]] static inline __m128 NegMulAdd(__m128 a, __m128 b, __m128 c) {
    return _mm_fnmadd_ps(a, b, c);
  }
  [[gnu::always_inline]] static inline __m256 MulAdd(__m256 a, __m256 b, __m256 c) {
    return _mm256_fmadd_ps(a, b, c);
  }
  [[gnu::always_inline]] static inline __m256 MulSub(__m256 a, __m256 b, __m256 c) {
    return _mm256_fmsub_ps(a, b, c);
  }
  [[gnu::always_inline]] static inline __m256 NegMulAdd(__m256 a, __m256 b, __m256 c) {
    return _mm256_fnmadd_ps(a, b, c);
  }
  [[gnu::always_inline]] static inline __m256 MulSubAdd(__m256 a, __m256 b, __m256 c) {
    return _mm256_fmaddsub_ps(a, b, c);
  }
};
#endif

}  // namespace
}  // namespace qx
