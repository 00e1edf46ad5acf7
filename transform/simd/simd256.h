// 256-bit float operations shared by the kernels, split passes and front-end bodies of the
// 256-bit variants (VariantAvx, VariantAvxFma).
//
// The operation names are those of Simd128 where the meaning is the same (Load, Add, Neg,
// Bits, SignMask, ...), so a body whose algorithm does not depend on the lane count can be
// written over either layer. Lane permutes act within each 128-bit half, as the instructions do;
// the half operations (LoadHalves, Low, High, Combine, PermuteHalves) move whole 16-byte halves.
//
// Everything here sits in an unnamed namespace and is only usable in a translation unit built
// with -mavx (or more); see variant.h. Every helper is one intrinsic or a fixed short sequence,
// so the arithmetic stays exactly what the caller writes. Nothing here fuses: fused
// multiply-add is the variant's MulAdd (transform/simd/mul_add.h).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "transform/simd/simd128.h"

#if defined(__AVX__)

namespace qx {
namespace {

struct Simd256 {
  using V = __m256;
  using Half = __m128;
  static constexpr int kWidth = 8;

  // Whole registers (Load and Store need 32-byte alignment).
  [[gnu::always_inline]] static inline V Load(const float* p) { return _mm256_load_ps(p); }
  [[gnu::always_inline]] static inline V LoadU(const float* p) { return _mm256_loadu_ps(p); }
  [[gnu::always_inline]] static inline void Store(float* p, V v) { _mm256_store_ps(p, v); }
  [[gnu::always_inline]] static inline void StoreU(float* p, V v) { _mm256_storeu_ps(p, v); }
  // By two unaligned 16-byte halves: lo from p, hi from q (the register's lanes 0-3 and 4-7).
  [[gnu::always_inline]] static inline V LoadHalves(const float* lo, const float* hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
  }
  [[gnu::always_inline]] static inline void StoreHalves(float* lo, float* hi, V v) {
    _mm_storeu_ps(lo, _mm256_castps256_ps128(v));
    _mm_storeu_ps(hi, _mm256_extractf128_ps(v, 1));
  }
  // Eight consecutive floats moved as two 16-byte halves (no alignment beyond a float's).
  [[gnu::always_inline]] static inline V LoadByHalves(const float* p) {
    return LoadHalves(p, p + 4);
  }
  [[gnu::always_inline]] static inline void StoreByHalves(float* p, V v) {
    StoreHalves(p, p + 4, v);
  }

  [[gnu::always_inline]] static inline V Set1(float x) { return _mm256_set1_ps(x); }
  [[gnu::always_inline]] static inline V Zero() { return _mm256_setzero_ps(); }
  // A 16-byte vector repeated into both halves.
  [[gnu::always_inline]] static inline V Broadcast(Half h) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(h), h, 1);
  }
  [[gnu::always_inline]] static inline V BroadcastHalf(const float* p) {
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p));
  }

  [[gnu::always_inline]] static inline V Add(V a, V b) { return _mm256_add_ps(a, b); }
  [[gnu::always_inline]] static inline V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  [[gnu::always_inline]] static inline V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  [[gnu::always_inline]] static inline V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
  // Sign flip (not 0 - x: the two differ for +-0).
  [[gnu::always_inline]] static inline V Neg(V a) { return Xor(a, Set1(-0.0f)); }

  // Within each half: UnpackLo(a, b) = [a0 b0 a1 b1 | a4 b4 a5 b5], UnpackHi = [a2 b2 a3 b3 | ...].
  [[gnu::always_inline]] static inline V UnpackLo(V a, V b) { return _mm256_unpacklo_ps(a, b); }
  [[gnu::always_inline]] static inline V UnpackHi(V a, V b) { return _mm256_unpackhi_ps(a, b); }
  template <int Imm>
  [[gnu::always_inline]] static inline V Shuffle(V a, V b) {
    return _mm256_shuffle_ps(a, b, Imm);
  }
  // The floats of each pair exchanged: [re, im] -> [im, re] in every complex lane.
  [[gnu::always_inline]] static inline V SwapPairs(V v) { return _mm256_permute_ps(v, 0xb1); }
  // Complex transposes move 64-bit units: [a0 b0 | a2 b2] and [a1 b1 | a3 b3] as complex lanes.
  [[gnu::always_inline]] static inline V PairsLo(V a, V b) {
    return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
  }
  [[gnu::always_inline]] static inline V PairsHi(V a, V b) {
    return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
  }
  // Halves across registers: Imm as _mm256_permute2f128_ps (0x20: [a.lo | b.lo], 0x31:
  // [a.hi | b.hi], 0x01: [a.hi | a.lo]).
  template <int Imm>
  [[gnu::always_inline]] static inline V PermuteHalves(V a, V b) {
    return _mm256_permute2f128_ps(a, b, Imm);
  }
  [[gnu::always_inline]] static inline Half Low(V v) { return _mm256_castps256_ps128(v); }
  [[gnu::always_inline]] static inline Half High(V v) { return _mm256_extractf128_ps(v, 1); }
  [[gnu::always_inline]] static inline V Combine(Half lo, Half hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
  }

  // v as it is, but opaque to the optimiser (see Simd128::Pin).
  [[gnu::always_inline]] static inline V Pin(V v) {
    asm("" : "+x"(v));
    return v;
  }
  // A vector given lane by lane (lane 0 first) by 32-bit patterns, for sign masks.
  [[gnu::always_inline]] static inline V Bits(std::uint32_t b0, std::uint32_t b1, std::uint32_t b2,
                                              std::uint32_t b3, std::uint32_t b4, std::uint32_t b5,
                                              std::uint32_t b6, std::uint32_t b7) {
    return _mm256_castsi256_ps(_mm256_setr_epi32(
        static_cast<int>(b0), static_cast<int>(b1), static_cast<int>(b2), static_cast<int>(b3),
        static_cast<int>(b4), static_cast<int>(b5), static_cast<int>(b6), static_cast<int>(b7)));
  }
  // Lanes in memory order.
  [[gnu::always_inline]] static inline V SetR(float a, float b, float c, float d, float e, float f,
                                              float g, float h) {
    return _mm256_setr_ps(a, b, c, d, e, f, g, h);
  }
  // The same four sign flags in both halves (sign bit where true, else +0; for Xor).
  [[gnu::always_inline]] static inline V SignMask(bool a, bool b, bool c, bool d) {
    return Broadcast(Simd128::SignMask(a, b, c, d));
  }
  // Clears the upper halves of the vector registers (before returning to 128-bit code).
  [[gnu::always_inline]] static inline void ZeroUpper() { _mm256_zeroupper(); }
};

}  // namespace
}  // namespace qx

#endif  // __AVX__
