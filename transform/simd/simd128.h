// 128-bit float operations shared by the kernels and passes of the 128-bit variants.
//
// Everything here sits in an unnamed namespace: each variant's translation unit gets its own
// copy, compiled for its own instruction set (see variant.h). Keep each helper one intrinsic
// (or a fixed short sequence) so the arithmetic stays exactly what the caller writes.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace qx {
namespace {

struct Simd128 {
  using V = __m128;
  static constexpr int kWidth = 4;

  [[gnu::always_inline]] static inline V Load(const float* p) { return _mm_load_ps(p); }
  [[gnu::always_inline]] static inline V LoadU(const float* p) { return _mm_loadu_ps(p); }
  [[gnu::always_inline]] static inline void Store(float* p, V v) { _mm_store_ps(p, v); }
  [[gnu::always_inline]] static inline void StoreU(float* p, V v) { _mm_storeu_ps(p, v); }
  [[gnu::always_inline]] static inline V Set1(float x) { return _mm_set1_ps(x); }
  [[gnu::always_inline]] static inline V Zero() { return _mm_setzero_ps(); }
  [[gnu::always_inline]] static inline V Add(V a, V b) { return _mm_add_ps(a, b); }
  [[gnu::always_inline]] static inline V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  [[gnu::always_inline]] static inline V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  // Sign flip (not 0 - x: the two differ for +-0).
  [[gnu::always_inline]] static inline V Neg(V a) {
    return _mm_xor_ps(a, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u))));
  }
  // Lanes: UnpackLo(a, b) = [a0 b0 a1 b1], UnpackHi(a, b) = [a2 b2 a3 b3].
  [[gnu::always_inline]] static inline V UnpackLo(V a, V b) { return _mm_unpacklo_ps(a, b); }
  [[gnu::always_inline]] static inline V UnpackHi(V a, V b) { return _mm_unpackhi_ps(a, b); }
  // MoveLH(a, b) = [a0 a1 b0 b1], MoveHL(a, b) = [b2 b3 a2 a3] (as the instructions define them).
  [[gnu::always_inline]] static inline V MoveLH(V a, V b) { return _mm_movelh_ps(a, b); }
  [[gnu::always_inline]] static inline V MoveHL(V a, V b) { return _mm_movehl_ps(a, b); }
  template <int Imm>
  [[gnu::always_inline]] static inline V Shuffle(V a, V b) {
    return _mm_shuffle_ps(a, b, Imm);
  }
  [[gnu::always_inline]] static inline V Xor(V a, V b) { return _mm_xor_ps(a, b); }
  // v as it is, but opaque to the optimiser: a loaded value stays in its register instead of
  // being read from memory again at every use (relieves the load ports; no arithmetic).
  [[gnu::always_inline]] static inline V Pin(V v) {
    asm("" : "+x"(v));
    return v;
  }
  // A vector given lane by lane (lane 0 first) by 32-bit patterns, for sign masks.
  [[gnu::always_inline]] static inline V Bits(std::uint32_t b0, std::uint32_t b1,
                                              std::uint32_t b2, std::uint32_t b3) {
    return _mm_castsi128_ps(_mm_setr_epi32(static_cast<int>(b0), static_cast<int>(b1),
                                           static_cast<int>(b2), static_cast<int>(b3)));
  }
  // Lanes in memory order [a, b, c, d].
  [[gnu::always_inline]] static inline V SetR(float a, float b, float c, float d) {
    return _mm_setr_ps(a, b, c, d);
  }
  // Lanes with the sign bit set where the flag is true, else +0 (for Xor: selective sign flips).
  [[gnu::always_inline]] static inline V SignMask(bool a, bool b, bool c, bool d) {
    constexpr std::uint32_t kSign = 0x80000000u;
    return Bits(a ? kSign : 0u, b ? kSign : 0u, c ? kSign : 0u, d ? kSign : 0u);
  }
  // 8 bytes (two floats, one complex value) into the low lanes, upper lanes zero; and back.
  [[gnu::always_inline]] static inline V LoadLow(const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  [[gnu::always_inline]] static inline void StoreLow(float* p, V v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
  }
};

// A float given by its bit pattern, for constants whose last bit matters.
constexpr float FloatBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace
}  // namespace qx
