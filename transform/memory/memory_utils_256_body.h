// Bodies of the 256-bit copy, clear and fill routines (VariantAvx, VariantAvxFma).
//
// Included only by the two 256-bit translation units; everything here sits in an unnamed
// namespace so each unit keeps its own copy. Moves are whole 32-byte vectors where the
// destination allows, 16-byte vectors in the backward loops, and bit-decomposed tails.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/memory/processor_probes.h"

namespace qx {
namespace {

using Byte = std::uint8_t;

inline std::uintptr_t Bits(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

template <std::size_t kBytes>
[[gnu::always_inline]] inline void Move(const Byte* s, Byte* d) {
  std::memcpy(d, s, kBytes);
}

[[gnu::always_inline]] inline void Move32(const Byte* s, Byte* d) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}

// Forward moves of kTop, kTop / 2, ..., 1 bytes as the bits of n (< 2 kTop) say.
template <std::size_t kTop>
[[gnu::always_inline]] inline void CopyByBits(const Byte* s, Byte* d, std::size_t n) {
  static_assert(kTop >= 32);
  for (std::size_t chunk = kTop; chunk >= 32; chunk /= 2) {
    if (n & chunk) {
      for (std::size_t i = 0; i < chunk; i += 32) Move32(s + i, d + i);
      s += chunk;
      d += chunk;
    }
  }
  if (n & 16) {
    Move<16>(s, d);
    s += 16;
    d += 16;
  }
  if (n & 8) {
    Move<8>(s, d);
    s += 8;
    d += 8;
  }
  if (n & 4) {
    Move<4>(s, d);
    s += 4;
    d += 4;
  }
  if (n & 2) {
    Move<2>(s, d);
    s += 2;
    d += 2;
  }
  if (n & 1) *d = *s;
}

// 64-byte blocks of 16-byte moves from the end down to the start; d 16-byte aligned, n a
// multiple of 64. The source is loaded aligned when kAlignedSource.
template <bool kAlignedSource>
[[gnu::always_inline]] inline void CopyBackward64(const Byte* s, Byte* d, std::size_t n) {
  auto load = [](const Byte* p) {
    if constexpr (kAlignedSource) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    } else {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
  };
  while (n != 0) {
    n -= 64;
    const __m128i a = load(s + n + 48), b = load(s + n + 32), c = load(s + n + 16),
                  e = load(s + n);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + n + 48), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + n + 32), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + n + 16), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + n), e);
  }
}

// Below 0x8000 bytes (VariantAvx).
inline void CopyBlockAvxBody(const void* src, void* dst, std::size_t n) {
  auto* s = static_cast<const Byte*>(src);
  auto* d = static_cast<Byte*>(dst);
  if (n < 256) {
    CopyByBits<128>(s, d, n);
    return;
  }
  Move32(s, d);
  const std::size_t adv = 32 - (Bits(d) & 31);
  s += adv;
  d += adv;
  n -= adv;
  const bool srcAligned32 = (Bits(s) & 31) == 0;
  if (n >= 0x4000) {
    if (n % 64 != 0) {
      Move32(s + n - 64, d + n - 64);
      Move32(s + n - 32, d + n - 32);
      n &= ~std::size_t{63};
    }
    if (srcAligned32) {
      CopyBackward64<true>(s, d, n);
    } else {
      CopyBackward64<false>(s, d, n);
    }
    return;
  }
  if (srcAligned32 || (Bits(s) & 15) == 0) {
    for (; n >= 256; n -= 256, s += 256, d += 256) {
      for (std::size_t i = 0; i < 256; i += 32) {
        const __m256i v = srcAligned32
                              ? _mm256_load_si256(reinterpret_cast<const __m256i*>(s + i))
                              : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), v);
      }
    }
  } else {
    for (; n >= 64; n -= 64, s += 64, d += 64) {
      for (std::size_t i = 0; i < 64; i += 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(d + i),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
      }
    }
  }
  CopyByBits<128>(s, d, n);
}

// Below 0x8000 bytes (VariantAvxFma).
inline void CopyBlockAvxFmaBody(const void* src, void* dst, std::size_t n) {
  auto* s = static_cast<const Byte*>(src);
  auto* d = static_cast<Byte*>(dst);
  if (n < 128) {
    CopyByBits<64>(s, d, n);
    return;
  }
  if (n >= 225) {
    for (; (Bits(d) & 31) != 0; --n) *d++ = *s++;
  }
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    Move32(s, d);
    Move32(s + 32, d + 32);
  }
  for (; n >= 16; n -= 16, s += 16, d += 16) Move<16>(s, d);
  for (; n != 0; --n) *d++ = *s++;
}

// Whether the direction flag is set.
inline bool DirectionFlagSet() {
  std::uint64_t flags;
  __asm__ volatile("pushfq\n\tpopq %0" : "=r"(flags));
  return (flags >> 10) & 1;
}

// 0x8000 bytes and more: one string move of the widest element on which src and dst agree.
inline void CopyBlockByStringMoveBody(const void* src, void* dst, std::size_t n) {
  auto* s = static_cast<const Byte*>(src);
  auto* d = static_cast<Byte*>(dst);
  const bool wasSet = DirectionFlagSet();
  __asm__ volatile("cld");
  const std::uintptr_t apart = Bits(s) ^ Bits(d);
  const std::size_t width = (apart & 7) == 0 ? 8 : (apart & 3) == 0 ? 4 : (apart & 1) == 0 ? 2 : 1;
  auto head = [&](std::size_t bytes) {
    if (width > bytes && (Bits(d) & bytes) != 0 && n >= bytes) {
      std::memcpy(d, s, bytes);
      s += bytes;
      d += bytes;
      n -= bytes;
    }
  };
  head(1);
  head(2);
  head(4);
  std::size_t count = n / width;
  n -= count * width;
  switch (width) {
    case 8:
      __asm__ volatile("rep movsq" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
      break;
    case 4:
      __asm__ volatile("rep movsl" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
      break;
    case 2:
      __asm__ volatile("rep movsw" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
      break;
    default:
      __asm__ volatile("rep movsb" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
      break;
  }
  for (std::size_t bytes = 4; bytes >= 1; bytes /= 2) {
    if (n & bytes) {
      std::memcpy(d, s, bytes);
      s += bytes;
      d += bytes;
    }
  }
  if (wasSet) __asm__ volatile("std");
}

// Stores of the repeated pattern v: kBytes at p.
template <std::size_t kBytes>
[[gnu::always_inline]] inline void Put(Byte* p, __m256i v) {
  const __m128i h = _mm256_castsi256_si128(v);
  if constexpr (kBytes == 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  } else if constexpr (kBytes == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), h);
  } else if constexpr (kBytes == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), h);
  } else {
    const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(h));
    std::memcpy(p, &word, kBytes);
  }
}

// Bit-decomposed stores below 256 bytes: 128, 64, ..., 1 as the bits of n say.
[[gnu::always_inline]] inline void FillByBits(Byte* p, std::size_t n, __m256i v) {
  for (std::size_t chunk = 128; chunk >= 32; chunk /= 2) {
    if (n & chunk) {
      for (std::size_t i = 0; i < chunk; i += 32) Put<32>(p + i, v);
      p += chunk;
    }
  }
  if (n & 16) {
    Put<16>(p, v);
    p += 16;
  }
  if (n & 8) {
    Put<8>(p, v);
    p += 8;
  }
  if (n & 4) {
    Put<4>(p, v);
    p += 4;
  }
  if (n & 2) {
    Put<2>(p, v);
    p += 2;
  }
  if (n & 1) Put<1>(p, v);
}

// n bytes of the pattern v from p. The pattern repeats every element (1, 2 or 4 bytes); p and
// n are multiples of that element, so every store lands on whole elements. A clear is the
// pattern 0.
inline void FillBody(void* dst, std::size_t n, __m256i v) {
  auto* p = static_cast<Byte*>(dst);
  if (n < 256) {
    FillByBits(p, n, v);
    return;
  }
  Put<32>(p, v);
  const std::size_t adv = 32 - (Bits(p) & 31);
  p += adv;
  n -= adv;
  if (n < 0x8000) {
    for (; n >= 256; n -= 256, p += 256) {
      for (std::size_t i = 0; i < 256; i += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + i), v);
      }
    }
    FillByBits(p, n, v);
    return;
  }
  if (n % 64 != 0) {
    Put<32>(p + n - 64, v);
    Put<32>(p + n - 32, v);
    n &= ~std::size_t{63};
  }
  const __m128i h = _mm256_castsi256_si128(v);
  while (n != 0) {
    n -= 64;
    for (std::size_t i = 64; i != 0; i -= 16) {
      _mm_store_si128(reinterpret_cast<__m128i*>(p + n + i - 16), h);
    }
  }
}

inline void ZeroBlockBody(void* p, std::size_t n) { FillBody(p, n, _mm256_setzero_si256()); }

// Above 0x200000 bytes and above the processor's largest cache: non-temporal stores.
template <void (*kZeroBlock)(void*, std::size_t)>
inline void ZeroBlockNonTemporalBody(void* dst, std::size_t n) {
  if (n <= 0x200000) {
    kZeroBlock(dst, n);
    return;
  }
  int cache = 0;
  if (QueryCacheSize(&cache) != StatusOk || cache <= 0 ||
      n <= static_cast<std::size_t>(cache)) {
    kZeroBlock(dst, n);
    return;
  }
  auto* p = static_cast<Byte*>(dst);
  const __m256i z = _mm256_setzero_si256();
  if ((Bits(p) & 63) != 0) {
    std::memset(p, 0, 64);
    const std::size_t adv = 64 - (Bits(p) & 63);
    p += adv;
    n -= adv;
  }
  for (; n >= 64; n -= 64, p += 64) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), z);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p + 32), z);
  }
  if (n & 32) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), z);
    p += 32;
  }
  if (n & 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(z));
    p += 16;
  }
  FillByBits(p, n & 15, z);
  _mm_sfence();
}

// Fills count elements of T with value: element by element when dst is not aligned to T.
template <class T>
inline void FillElementsBody(T value, T* dst, std::size_t count) {
  if (count == 0) return;
  if (Bits(dst) % sizeof(T) != 0) {
    auto* p = reinterpret_cast<Byte*>(dst);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(p + i * sizeof(T), &value, sizeof(T));
    return;
  }
  __m256i v;
  if constexpr (sizeof(T) == 4) {
    v = _mm256_set1_epi32(static_cast<int>(value));
  } else if constexpr (sizeof(T) == 2) {
    v = _mm256_set1_epi16(static_cast<short>(value));
  } else {
    v = _mm256_set1_epi8(static_cast<char>(value));
  }
  FillBody(dst, count * sizeof(T), v);
}

}  // namespace
}  // namespace qx
