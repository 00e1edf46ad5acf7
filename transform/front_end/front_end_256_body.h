// Template bodies of the 256-bit variants' front end, instantiated once by front_end_avx.cpp
// (VariantAvx) and once by front_end_avxfma.cpp (VariantAvxFma): the memory-utility entries,
// ApplyScale with its inline multiply, the packed-spectrum multiply (fused in VariantAvxFma
// through MulAddOps), and what the shared driver bodies call. Everything sits in an
// unnamed namespace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/front_end/kernel_table.h"
#include "transform/front_end/real_spec.h"
#include "transform/memory/aligned_memory.h"
#include "transform/simd/mul_add.h"
#include "transform/simd/simd256.h"
#include "transform/status.h"
#include "transform/tables/sine_table.h"
#include "transform/variant.h"

namespace qx {
namespace {

inline bool Aligned4(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 3u) == 0; }

// Floats from p up to the next 32-byte boundary (p 4-byte aligned).
inline std::ptrdiff_t FloatsTo32(const float* p) {
  const auto mis = reinterpret_cast<std::uintptr_t>(p) & 31u;
  return mis == 0 ? 0 : static_cast<std::ptrdiff_t>((32u - mis) / 4u);
}

// The bodies each entry hands its work to (n >= 1 bytes; see memory_utils.h).
struct MemoryBodies256 {
  void (*copy)(const void*, void*, std::size_t);
  void (*copyByStringMove)(const void*, void*, std::size_t);
  void (*zero)(void*, std::size_t);
  void (*zeroNonTemporal)(void*, std::size_t);
};

// Copies below this many bytes use the vector copy, larger ones the string move.
inline constexpr std::size_t kStringMoveFromBytes = 0x8000;
// Clears above this many bytes go to the non-temporal body (which still streams only past the
// cache size).
inline constexpr std::size_t kPlainZeroUpToBytes = 0x200000;

template <const MemoryBodies256& B>
TransformStatus CopyBytes256(const void* src, void* dst, int bytes) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (bytes <= 0) return StatusBadSize;
  const auto n = static_cast<std::size_t>(bytes);
  (n < kStringMoveFromBytes ? B.copy : B.copyByStringMove)(src, dst, n);
  return StatusOk;
}

template <const MemoryBodies256& B>
void ZeroBlock256(void* p, std::size_t n) {
  (n <= kPlainZeroUpToBytes ? B.zero : B.zeroNonTemporal)(p, n);
}

template <const MemoryBodies256& B>
TransformStatus ZeroFloats256(float* p, int count) {
  if (p == nullptr) return StatusNullPointer;
  if (count <= 0) return StatusBadSize;
  ZeroBlock256<B>(p, static_cast<std::size_t>(count) * 4);  // bytes in 64 bits: no count wraps
  return StatusOk;
}

template <const MemoryBodies256& B>
TransformStatus ZeroBytes256(void* p, int bytes) {
  if (p == nullptr) return StatusNullPointer;
  if (bytes <= 0) return StatusBadSize;
  ZeroBlock256<B>(p, static_cast<std::size_t>(bytes));
  return StatusOk;
}

// p[i] = s * p[i], one rounded product each, from i = begin in blocks of kBlock floats while a
// whole block remains; returns where it stopped.
template <int kBlock>
[[gnu::always_inline]] inline std::ptrdiff_t ScaleBlocks(float s, float* p, std::ptrdiff_t begin,
                                                         std::ptrdiff_t n, bool aligned) {
  using S = Simd256;
  const S::V sv = S::Set1(s);
  std::ptrdiff_t i = begin;
  for (; i + kBlock <= n; i += kBlock) {
    for (int j = 0; j < kBlock; j += 8) {
      float* q = p + i + j;
      if (aligned) {
        S::Store(q, S::Mul(S::Load(q), sv));
      } else {
        S::StoreU(q, S::Mul(S::LoadU(q), sv));
      }
    }
  }
  return i;
}

// One element at a time; by 4-byte copies, since p need not be 4-byte aligned.
inline void ScaleSingles(float s, float* p, std::ptrdiff_t begin, std::ptrdiff_t end) {
  auto* bytes = reinterpret_cast<unsigned char*>(p);
  for (std::ptrdiff_t i = begin; i < end; ++i) {
    float v;
    std::memcpy(&v, bytes + 4 * i, sizeof v);
    v = s * v;
    std::memcpy(bytes + 4 * i, &v, sizeof v);
  }
}

// The inline multiply of ApplyScaleV5: singles to the next 32-byte boundary, blocks of 16, then
// singles; all singles for short arrays, unaligned p, or fewer than 16 left after the head.
inline void ScaleInlineAvx(float s, float* p, std::ptrdiff_t n) {
  if (n < 16 || !Aligned4(p)) return ScaleSingles(s, p, 0, n);
  const std::ptrdiff_t head = FloatsTo32(p);
  if (n - head < 16) return ScaleSingles(s, p, 0, n);
  ScaleSingles(s, p, 0, head);
  const std::ptrdiff_t i = ScaleBlocks<16>(s, p, head, n, true);
  ScaleSingles(s, p, i, n);
}

// The inline multiply of ApplyScaleV6: below 16 singles; 16 to 32 blocks of 16 from the start;
// from 33 singles to the next 32-byte boundary (unless p is not 4-byte aligned, which stays on
// singles), blocks of 16; then blocks of 8 and singles.
inline void ScaleInlineAvxFma(float s, float* p, std::ptrdiff_t n) {
  if (n < 16) return ScaleSingles(s, p, 0, n);
  std::ptrdiff_t i = 0;
  bool aligned = false;
  if (n > 32) {
    if (!Aligned4(p)) return ScaleSingles(s, p, 0, n);
    i = FloatsTo32(p);
    ScaleSingles(s, p, 0, i);
    aligned = true;
  }
  i = ScaleBlocks<16>(s, p, i, n, aligned);
  i = ScaleBlocks<8>(s, p, i, n, aligned);
  ScaleSingles(s, p, i, n);
}

// ApplyScale: null StatusNullPointer, len <= 0 StatusBadSize, s == 1 nothing, s == +-0 a clear
// through the variant's ZeroFloats, anything else (NaN included) one product per element.
template <TransformStatus (*ZeroFloatsFn)(float*, int),
          void (*ScaleInline)(float, float*, std::ptrdiff_t)>
TransformStatus ApplyScale256(float s, float* p, int len) {
  if (p == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  if (s == 1.0f) return StatusOk;
  if (s == 0.0f) return ZeroFloatsFn(p, len);
  ScaleInline(s, p, len);
  return StatusOk;
}

// srcdst = src x srcdst bin by bin (PackedSpectrum of len floats). With (a, b) from src and
// (c, d) from srcdst: re = a*c - b*d, im = a*d + b*c; b*d and b*c are rounded products, a*c
// and a*d go through MulAddOps (two rounded steps, or fused in VariantAvxFma). Four pairs per
// vector:
//   src    | a0 b0 a1 b1 | a2 b2 a3 b3 |   ->  A = | a0 a0 a1 a1 | ... |, B = | b0 b0 ... |
//   srcdst | c0 d0 c1 d1 | c2 d2 c3 d3 |   ->  re/im = A*cd -/+ B*swap(cd), lane by lane
template <class Variant>
TransformStatus MultiplyPackedSpectrum256(const float* src, float* srcdst, int len) {
  using S = Simd256;
  using M = MulAddOps<Variant>;
  if (src == nullptr || srcdst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  srcdst[0] = src[0] * srcdst[0];
  std::ptrdiff_t m;
  if (len % 2 == 0) {
    srcdst[len - 1] = srcdst[len - 1] * src[len - 1];
    m = (len - 2) / 2;
  } else {
    m = (len - 1) / 2;
  }
  std::ptrdiff_t k = 1;
  for (; k + 3 <= m; k += 4) {
    const S::V ab = S::LoadU(src + 2 * k - 1);
    float* pc = srcdst + 2 * k - 1;
    const S::V cd = S::LoadU(pc);
    const S::V a = _mm256_moveldup_ps(ab);
    const S::V b = _mm256_movehdup_ps(ab);
    const S::V bdc = S::Mul(b, S::SwapPairs(cd));  // | b*d  b*c | ...
    S::StoreU(pc, M::MulSubAdd(a, cd, bdc));
  }
  for (; k <= m; ++k) {
    const float a = src[2 * k - 1];
    const float b = src[2 * k];
    const float c = srcdst[2 * k - 1];
    const float d = srcdst[2 * k];
    srcdst[2 * k - 1] = M::MulSub(a, c, b * d);
    srcdst[2 * k] = M::MulAdd(a, d, b * c);
  }
  return StatusOk;
}

// What the 256-bit drivers call (see real_driver_body.h). B is the variant's own set, a struct
// of static members:
//   ForwardGroup(), InverseGroup()          its kernel groups of kKernelTable
//   PostPass(data, h, table)                RealForwardPostPass of the variant
//   PrePass(src, dst, h, table)             RealInversePrePass of the variant
//   ApplyScale(s, p, len)
//   ForwardMid, InverseMid, InverseMidScaled, ForwardLarge, InverseLarge
//                                           its mid-size and large-size bodies (see
//                                           real_driver_body.h)
template <class B>
struct DriverCallees256 : B {
  // The post-pass in place, then X[1 .. h-1] moved down one float to its PackedSpectrum place
  // (float 1 is overwritten; the driver stores Nyquist last).
  static void ForwardPostPassToPacked(float* data, int h, const float* table) {
    B::PostPass(data, h, table);
    std::memmove(data + 1, data + 2, static_cast<std::size_t>(2 * h - 2) * sizeof(float));
  }
  // X[1 .. h-1] moved from their PackedSpectrum places of src up one float into dst, then the
  // pre-pass in place there (src is only read when it differs from dst).
  static void InversePrePassFromPacked(const float* src, float* dst, int h, const float* table) {
    std::memmove(dst + 2, src + 1, static_cast<std::size_t>(2 * h - 2) * sizeof(float));
    B::PrePass(dst, dst, h, table);
  }
  static void* AllocBytes(int bytes) { return AllocBytesV5(bytes); }
  static void FreeAligned(void* p) { FreeAlignedImplV5(p); }
};

}  // namespace
}  // namespace qx
