// Template bodies of the copy, clear and scale utilities, instantiated by each variant's
// translation unit (inside an unnamed namespace there, see variant.h):
//
//   CopyBytesEntry, ZeroFloatsEntry, ZeroBytesEntry   the checking entries over a body
//   ScaleFloatsBody                                   p[i] = s * p[i]
//   StreamCopy                                        the non-temporal copy loop
//   CopyBlockPagedBody     (VariantSsse3, VariantSse41)   copy with a page-offset direction
//                                                       and byte-align shifts of the source
//   CopyBlockInOrderBody   (VariantSse2InOrder)         copy in 128-byte steps
//
// Every copy body gives exactly the bytes of a plain copy of n >= 1 bytes between areas that do
// not overlap; they differ in move widths, direction and where they bypass the caches.
#pragma once

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/memory/memory_utils.h"
#include "transform/status.h"

namespace qx {
namespace {

using CopyBodyFn = void* (*)(const void* src, void* dst, std::size_t n);
using ZeroBodyFn = void* (*)(void* p, std::size_t n);

template <CopyBodyFn Body>
TransformStatus CopyBytesEntry(const void* src, void* dst, int bytes) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (bytes <= 0) return StatusBadSize;
  Body(src, dst, static_cast<std::size_t>(bytes));
  return StatusOk;
}

template <ZeroBodyFn Body>
TransformStatus ZeroFloatsEntry(float* p, int count) {
  if (p == nullptr) return StatusNullPointer;
  if (count <= 0) return StatusBadSize;
  Body(p, static_cast<std::size_t>(count) * 4);  // bytes in 64 bits: no count wraps
  return StatusOk;
}

template <ZeroBodyFn Body>
TransformStatus ZeroBytesEntry(void* p, int bytes) {
  if (p == nullptr) return StatusNullPointer;
  if (bytes <= 0) return StatusBadSize;
  Body(p, static_cast<std::size_t>(bytes));
  return StatusOk;
}

namespace mem {

inline bool Aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }
inline std::uintptr_t Bits(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

[[gnu::always_inline]] inline __m128i LoadU(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
[[gnu::always_inline]] inline __m128i LoadA(const std::uint8_t* p) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
// 16 bytes as two 8-byte halves (no alignment needed).
[[gnu::always_inline]] inline __m128i LoadHalves(const std::uint8_t* p) {
  const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8));
  return _mm_unpacklo_epi64(lo, hi);
}
[[gnu::always_inline]] inline void StoreA(std::uint8_t* p, __m128i v) {
  _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}
[[gnu::always_inline]] inline void StoreU(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline void Touch(const std::uint8_t* p) {
  const volatile std::uint8_t* v = p;
  (void)*v;
}

// Moves of w bytes (1 to 8) as one access each.
template <std::size_t w>
[[gnu::always_inline]] inline void Move(const std::uint8_t* s, std::uint8_t* d) {
  std::memcpy(d, s, w);
}

}  // namespace mem

// The non-temporal copy: each kChunk-byte block of the source is first read at one byte of
// every kTouchStride (front to back), then copied in 16-byte units with non-temporal stores;
// what is left is read backwards at the same stride and streamed likewise; a store fence, and
// Small copies the last 0 to 15 bytes. dst is 16-byte aligned.
template <std::size_t kTouchStride, void (*Small)(const std::uint8_t*, std::uint8_t*, std::size_t)>
void StreamCopy(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  constexpr std::size_t kChunk = 0x40000;
  auto stream16 = [&](std::size_t bytes) {
    for (; bytes >= 16; bytes -= 16, n -= 16, s += 16, d += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(d), mem::LoadU(s));
    }
  };
  while (n >= kChunk) {
    for (std::size_t i = 0; i < kChunk; i += kTouchStride) mem::Touch(s + i);
    stream16(kChunk);
  }
  for (auto off = static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(kTouchStride);
       off >= 0; off -= static_cast<std::ptrdiff_t>(kTouchStride)) {
    mem::Touch(s + off);
  }
  stream16(n & ~std::size_t{15});
  _mm_sfence();
  Small(s, d, n);
}

// p[i] = s * p[i], one rounded product each. Under 11 elements one at a time; otherwise single
// elements up to a 16-byte boundary when p is 4-byte aligned, blocks of 8 (aligned or not),
// prefetching 64 bytes ahead above 0x40000 floats, and the rest one at a time.
template <typename V>
void ScaleFloatsBody(float s, float* p, int count) {
  if (count < 11) {
    for (int i = 0; i < count; ++i) p[i] = s * p[i];
    return;
  }
  std::ptrdiff_t n = count;
  const __m128 vs = _mm_set1_ps(s);
  auto blocks = [&](auto load, auto store) {
    const std::ptrdiff_t m = n & ~std::ptrdiff_t{7};
    const bool prefetch = m > 0x40000;
    for (std::ptrdiff_t i = 0; i < m; i += 8) {
      if (prefetch) _mm_prefetch(reinterpret_cast<const char*>(p + i + 16), _MM_HINT_NTA);
      store(p + i, _mm_mul_ps(vs, load(p + i)));
      store(p + i + 4, _mm_mul_ps(vs, load(p + i + 4)));
    }
    for (std::ptrdiff_t i = m; i < n; ++i) p[i] = s * p[i];
  };
  if ((mem::Bits(p) & 3) == 0) {
    while ((mem::Bits(p) & 15) != 0) {
      *p = s * *p;
      ++p;
      --n;
    }
    blocks([](const float* q) { return _mm_load_ps(q); },
           [](float* q, __m128 v) { _mm_store_ps(q, v); });
  } else {
    blocks([](const float* q) { return _mm_loadu_ps(q); },
           [](float* q, __m128 v) { _mm_storeu_ps(q, v); });
  }
}

// ---- VariantSsse3 / VariantSse41 copy ----

namespace paged {

// Under 64 bytes: 32, 16, 8 and 4 bytes forwards as the bits of n say (8-byte moves), then the
// last 0 to 3 bytes singly from the end.
inline void CopySmall(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if (n & 32) {
    for (int k = 0; k < 4; ++k, i += 8) mem::Move<8>(s + i, d + i);
  }
  if (n & 16) {
    mem::Move<8>(s + i, d + i);
    mem::Move<8>(s + i + 8, d + i + 8);
    i += 16;
  }
  if (n & 8) {
    mem::Move<8>(s + i, d + i);
    i += 8;
  }
  if (n & 4) {
    mem::Move<4>(s + i, d + i);
    i += 4;
  }
  for (std::size_t j = n; j-- > i;) d[j] = s[j];
}

// Both 16-byte aligned. The direction follows the offsets within a 4096-byte page:
// forwards when the source is 1 to 160 bytes above the destination or more than 3936 below.
inline void CopyAligned(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(mem::Bits(s) & 4095) -
                             static_cast<std::ptrdiff_t>(mem::Bits(d) & 4095);
  if ((off > 0 && off <= 160) || off < -3936) {
    for (; n >= 64; n -= 64, s += 64, d += 64) {
      const __m128i a = mem::LoadA(s), b = mem::LoadA(s + 16);
      const __m128i c = mem::LoadA(s + 32), e = mem::LoadA(s + 48);
      mem::StoreA(d, a);
      mem::StoreA(d + 16, b);
      mem::StoreA(d + 32, c);
      mem::StoreA(d + 48, e);
    }
    if (n & 32) {
      const __m128i a = mem::LoadA(s), b = mem::LoadA(s + 16);
      mem::StoreA(d, a);
      mem::StoreA(d + 16, b);
      s += 32;
      d += 32;
    }
    if (n & 16) {
      mem::StoreA(d, mem::LoadA(s));
      s += 16;
      d += 16;
    }
    if (n & 8) {
      mem::Move<8>(s, d);
      s += 8;
      d += 8;
    }
    if (n & 4) {
      mem::Move<4>(s, d);
      s += 4;
      d += 4;
    }
    if (n & 2) {
      mem::Move<2>(s, d);
      s += 2;
      d += 2;
    }
    if (n & 1) *d = *s;
    return;
  }
  // Backwards from the end: the odd bytes first, so the rest ends on a 16-byte boundary.
  std::size_t e = n;
  if (n & 1) {
    e -= 1;
    d[e] = s[e];
  }
  if (n & 2) {
    e -= 2;
    mem::Move<2>(s + e, d + e);
  }
  if (n & 4) {
    e -= 4;
    mem::Move<4>(s + e, d + e);
  }
  if (n & 8) {
    e -= 8;
    mem::Move<8>(s + e, d + e);
  }
  if (n & 16) {
    e -= 16;
    mem::StoreA(d + e, mem::LoadA(s + e));
  }
  if (n & 32) {
    e -= 32;
    const __m128i a = mem::LoadA(s + e), b = mem::LoadA(s + e + 16);
    mem::StoreA(d + e + 16, b);
    mem::StoreA(d + e, a);
  }
  while (e >= 64) {
    e -= 64;
    const __m128i a = mem::LoadA(s + e), b = mem::LoadA(s + e + 16);
    const __m128i c = mem::LoadA(s + e + 32), f = mem::LoadA(s + e + 48);
    mem::StoreA(d + e + 48, f);
    mem::StoreA(d + e + 32, c);
    mem::StoreA(d + e + 16, b);
    mem::StoreA(d + e, a);
  }
}

// 64 bytes per step, unaligned loads and aligned stores, while 64 remain.
inline void CopyUnalignedSteps(const std::uint8_t*& s, std::uint8_t*& d, std::size_t& n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    const __m128i a = mem::LoadU(s), b = mem::LoadU(s + 16);
    const __m128i c = mem::LoadU(s + 32), e = mem::LoadU(s + 48);
    mem::StoreA(d, a);
    mem::StoreA(d + 16, b);
    mem::StoreA(d + 32, c);
    mem::StoreA(d + 48, e);
  }
}

// Source kShift bytes past a 16-byte boundary (4, 8 or 12): aligned source loads joined by a
// byte-align shift; the loads run 16 bytes ahead of the stores, hence the 80 bytes.
template <int kShift>
void CopyShifted(const std::uint8_t*& s, std::uint8_t*& d, std::size_t& n) {
  const std::uint8_t* base = s - kShift;
  __m128i prev = mem::LoadA(base);
  for (; n >= 80; n -= 64, s += 64, d += 64, base += 64) {
    const __m128i a = mem::LoadA(base + 16), b = mem::LoadA(base + 32);
    const __m128i c = mem::LoadA(base + 48), e = mem::LoadA(base + 64);
    mem::StoreA(d, _mm_alignr_epi8(a, prev, kShift));
    mem::StoreA(d + 16, _mm_alignr_epi8(b, a, kShift));
    mem::StoreA(d + 32, _mm_alignr_epi8(c, b, kShift));
    mem::StoreA(d + 48, _mm_alignr_epi8(e, c, kShift));
    prev = e;
  }
}

// dst 16-byte aligned, src not. (A template, so only the SSSE3 variants' units instantiate
// the byte-align shifts.)
template <typename V>
void CopyUnalignedSource(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  const std::uintptr_t shift = mem::Bits(s) & 15;
  if ((shift & 3) == 0) {
    mem::StoreA(d, mem::LoadU(s));
    s += 16;
    d += 16;
    n -= 16;
    if (shift == 4) {
      CopyShifted<4>(s, d, n);
    } else if (shift == 8) {
      CopyShifted<8>(s, d, n);
    } else {
      CopyShifted<12>(s, d, n);
    }
  }
  CopyUnalignedSteps(s, d, n);
  CopySmall(s, d, n);
}

template <typename V>
void CopyBySource(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  if (mem::Aligned16(s)) {
    CopyAligned(s, d, n);
  } else {
    CopyUnalignedSource<V>(s, d, n);
  }
}

}  // namespace paged

// VariantSsse3 and VariantSse41 copy body. From 0x100000 bytes (not after a destination head
// that leaves the source aligned) it streams when the block is at least half the cache.
template <typename V>
void* CopyBlockPagedBody(const void* src, void* dst, std::size_t n) {
  auto* s = static_cast<const std::uint8_t*>(src);
  auto* d = static_cast<std::uint8_t*>(dst);
  constexpr std::size_t kStreamFrom = 0x100000;
  if (n < 64) {
    paged::CopySmall(s, d, n);
    return dst;
  }
  if (!mem::Aligned16(d)) {
    mem::StoreU(d, mem::LoadU(s));
    const std::size_t adv = 16 - (mem::Bits(d) & 15);
    s += adv;
    d += adv;
    n -= adv;
    if (n < 64) {
      paged::CopySmall(s, d, n);
      return dst;
    }
    if (mem::Aligned16(s)) {
      paged::CopyAligned(s, d, n);
      return dst;
    }
  }
  if (n >= kStreamFrom) {
    const std::size_t cache = StreamingCacheBytes(false);
    if (cache != 0 && n >= cache / 2) {
      StreamCopy<64, paged::CopySmall>(s, d, n);
      return dst;
    }
  }
  paged::CopyBySource<V>(s, d, n);
  return dst;
}

// ---- VariantSse2InOrder copy ----

namespace inorder {

// Under 16 bytes: 8 and 4 bytes forwards as the bits of n say, then the last 0 to 3 bytes
// singly from the end.
inline void CopySmall(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if (n & 8) {
    mem::Move<8>(s, d);
    i = 8;
  }
  if (n & 4) {
    mem::Move<4>(s + i, d + i);
    i += 4;
  }
  for (std::size_t j = n; j-- > i;) d[j] = s[j];
}

// Under 128 bytes, dst 16-byte aligned: 64, 32 and 16 bytes as the bits say, then the rest.
inline void CopyTail(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (std::size_t w = 64; w >= 16; w /= 2) {
    if ((n & w) == 0) continue;
    for (std::size_t i = 0; i < w; i += 16) mem::StoreA(d + i, mem::LoadHalves(s + i));
    s += w;
    d += w;
  }
  CopySmall(s, d, n & 15);
}

template <bool kSourceAligned>
void Copy128(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (; n >= 128; n -= 128, s += 128, d += 128) {
    __m128i v[8];
    for (int k = 0; k < 8; ++k) {
      v[k] = kSourceAligned ? mem::LoadA(s + 16 * k) : mem::LoadHalves(s + 16 * k);
    }
    for (int k = 0; k < 8; ++k) mem::StoreA(d + 16 * k, v[k]);
  }
  CopyTail(s, d, n);
}

inline void CopyStreamHalves(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (; n >= 16; n -= 16, s += 16, d += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), mem::LoadHalves(s));
  }
  _mm_sfence();
  CopySmall(s, d, n);
}

}  // namespace inorder

// VariantSse2InOrder copy body: the destination brought to a 16-byte boundary, then 128 bytes
// per step; above 0x20000 bytes it streams when the block is more than half the cache.
template <typename V>
void* CopyBlockInOrderBody(const void* src, void* dst, std::size_t n) {
  auto* s = static_cast<const std::uint8_t*>(src);
  auto* d = static_cast<std::uint8_t*>(dst);
  if (n < 16) {
    inorder::CopySmall(s, d, n);
    return dst;
  }
  auto head = [&](std::size_t w) {
    if ((mem::Bits(d) & w) == 0) return;
    std::memcpy(d, s, w);
    s += w;
    d += w;
    n -= w;
  };
  head(1);
  head(2);
  head(4);
  head(8);
  if (n < 128) {
    inorder::CopyTail(s, d, n);
    return dst;
  }
  if (n > 0x20000) {
    const std::size_t cache = StreamingCacheBytes(false);
    if (cache != 0 && n > cache / 2) {
      inorder::CopyStreamHalves(s, d, n);
      return dst;
    }
  }
  if (mem::Aligned16(s)) {
    inorder::Copy128<true>(s, d, n);
  } else {
    inorder::Copy128<false>(s, d, n);
  }
  return dst;
}

}  // namespace
}  // namespace qx
