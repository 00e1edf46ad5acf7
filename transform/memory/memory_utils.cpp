/*
 * Copies, clears and scales memory with 128-bit SSE2 moves, choosing a path by block size, address
 * alignment and the processor's cache size. The checking entries at the end lead to CopyBlock and
 * ZeroBlock, which, past their short cases, first bring the destination to a 16-byte boundary
 * because the aligned and non-temporal stores need one. Large blocks may then ask
 * StreamingCacheBytes, which works through gCpuidQuery, whether to bypass the caches; an answer of
 * 0 keeps them on ordinary stores.
 */
#include "transform/memory/memory_utils.h"

#include <cpuid.h>
#include <emmintrin.h>

#include <cstring>

#include "transform/memory/memory_utils_body.h"
#include "transform/variant.h"

namespace qx {

namespace {

void CpuidHardware(std::uint32_t leaf, std::uint32_t subleaf, std::uint32_t regs[4]) {
  __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
}

// The copy limit is inclusive and the clear limit exclusive: exactly 0x80000 bytes may stream in a
// copy but not in a clear. Smaller blocks cost no processor query.
constexpr std::size_t kStreamCopyFrom = 0x80000;
constexpr std::size_t kStreamZeroAbove = 0x80000;

using mem::Aligned16;

// Under 64 bytes: single bytes below 8, else overlapping 8-byte moves aligned on dst.
void CopySmall(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  if (n < 8) {
    for (std::size_t i = n; i-- > 0;) d[i] = s[i];
    return;
  }
  // The last 8 bytes go first, unaligned; e is how far the end lies past an 8-byte boundary, so
  // the moves below it are aligned on d. With d at 3 mod 8 and n = 20, e = 7 and off = 5: bytes
  // 12-19 are moved, then 5-12, and the final move fills 0-7.
  std::memcpy(d + n - 8, s + n - 8, 8);
  const std::size_t e = (reinterpret_cast<std::uintptr_t>(d) + n) & 7;
  std::ptrdiff_t off = static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(e) - 8;
  std::ptrdiff_t lowest = -1;
  for (; off >= 0; off -= 8) {
    std::memcpy(d + off, s + off, 8);
    lowest = off;
  }
  // lowest is 0 only if the loop landed exactly on the start, and stays -1 if no aligned move
  // fitted.
  if (lowest != 0) std::memcpy(d, s, 8);
}

// Both pointers must be 16-byte aligned, since these loads and stores fault otherwise.
void CopyAligned(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i e = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 48));
    _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 48), e);
  }
  for (; n >= 16; n -= 16, s += 16, d += 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(s)));
  }
  CopySmall(s, d, n);
}

// dst 16-byte aligned, src not.
void CopyUnalignedSource(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
    _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 48), e);
  }
  // Up to 63 bytes are left, as there is no 16-byte loop here; that is the most CopySmall is meant
  // for.
  CopySmall(s, d, n);
}

}  // namespace

// Called afresh for each cache question with no result kept, so a replacement takes effect at
// once. It must fill all four registers, because the caller's array starts uninitialised.
CpuidFn gCpuidQuery = &CpuidHardware;

// clang-format off
const CacheDescriptorCode kCacheDescriptorCodes[44] = {
    {0xEC, 0xC3},                                                                  // 24 MiB
    {0xEB, 0x93},                                                                  // 18 MiB
    {0x4D, 0x16},                                                                  // 16 MiB
    {0xEA, 0x34}, {0x4C, 0x34},                                                    // 12 MiB
    {0xE4, 0x15}, {0xDE, 0x15}, {0x4B, 0x15}, {0x47, 0x15},                        // 8 MiB
    {0x4E, 0x33}, {0x4A, 0x33},                                                    // 6 MiB
    {0xE3, 0x14}, {0xDD, 0x14}, {0xD8, 0x14}, {0x49, 0x14}, {0x29, 0x14}, {0x46, 0x14},  // 4 MiB
    {0x48, 0x32},                                                                  // 3 MiB
    {0xE2, 0x13}, {0xDC, 0x13}, {0xD7, 0x13}, {0xD2, 0x13},
    {0x25, 0x13}, {0x7D, 0x13}, {0x85, 0x13}, {0x45, 0x13},                        // 2 MiB
    {0xD6, 0x12}, {0xD1, 0x12}, {0x23, 0x12}, {0x87, 0x12},
    {0x7C, 0x12}, {0x78, 0x12}, {0x84, 0x12}, {0x44, 0x12},                        // 1 MiB
    {0xD0, 0x11}, {0x22, 0x11}, {0x7B, 0x11}, {0x80, 0x11}, {0x86, 0x11},
    {0x3E, 0x11}, {0x7F, 0x11}, {0x83, 0x11}, {0x43, 0x11},                        // 512 KiB
    {0x00, 0x00},
};
// clang-format on

std::size_t StreamingCacheBytes(bool perCore) {
  std::uint32_t r[4];
  gCpuidQuery(0, 0, r);
  const std::uint32_t maxLeaf = r[0];
  // The vendor text runs through EBX, EDX, ECX, hence the index order 1, 3, 2.
  if (std::memcmp(&r[1], "Genu", 4) != 0 || std::memcmp(&r[3], "ineI", 4) != 0 ||
      std::memcmp(&r[2], "ntel", 4) != 0) {
    return 0;
  }
  std::uint32_t sharing = 1;
  if (perCore && maxLeaf >= 4) {
    gCpuidQuery(4, 0, r);
    // The field holds a count less one: a 3 there divides by 4, turning 8 MiB into 2 MiB.
    sharing = 1 + ((r[0] >> 26) & 0x3f);
  }
  gCpuidQuery(2, 0, r);
  if ((r[0] & 0xff) != 1) return 0;
  std::uint8_t bytes[16];
  int count = 0;
  for (int reg = 0; reg < 4; ++reg) {
    // A set top bit marks a register without valid descriptors. The low byte of EAX is the value
    // checked above, not a descriptor, so at most 15 bytes are gathered.
    if ((r[reg] & 0x80000000u) != 0 || r[reg] == 0) continue;
    for (int b = reg == 0 ? 1 : 0; b < 4; ++b) bytes[count++] = (r[reg] >> (8 * b)) & 0xff;
  }
  // The table is the outer loop, so the largest known cache wins whatever the register order.
  for (const CacheDescriptorCode* e = kCacheDescriptorCodes; e->descriptor != 0; ++e) {
    for (int i = 0; i < count; ++i) {
      if (bytes[i] == e->descriptor) {
        // Code 0x15 gives 1 << 23, or 8 MiB; 0xC3 gives 12 << 21, or 24 MiB.
        const std::size_t size = static_cast<std::size_t>(e->sizeCode >> 4)
                                 << ((e->sizeCode & 15) + 18);
        return size / sharing;
      }
    }
  }
  return 0;
}

void* CopyBlock(const void* src, void* dst, std::size_t n) {
  auto* s = static_cast<const std::uint8_t*>(src);
  auto* d = static_cast<std::uint8_t*>(dst);
  if (n < 64) {
    CopySmall(s, d, n);
    return dst;
  }
  bool mayStream = n >= kStreamCopyFrom;
  if (!Aligned16(d)) {
    // At least 64 bytes remain, so a full 16 fit. With d ending in 5, adv is 11 and bytes 11-15
    // are later written again with the same values.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    const std::size_t adv = 16 - (reinterpret_cast<std::uintptr_t>(d) & 15);
    s += adv;
    d += adv;
    n -= adv;
    if (n < 64) {
      CopySmall(s, d, n);
      return dst;
    }
    // Areas misaligned alike finish here whatever their size, without streaming.
    if (Aligned16(s)) {
      CopyAligned(s, d, n);
      return dst;
    }
    // The head may have taken n below the limit, so it is tested again.
    mayStream = n >= kStreamCopyFrom;
  }
  if (mayStream) {
    const std::size_t cache = StreamingCacheBytes(true);
    if (cache != 0 && n >= cache / 2) {
      StreamCopy<128, CopySmall>(s, d, n);
      return dst;
    }
  }
  if (Aligned16(s)) {
    CopyAligned(s, d, n);
  } else {
    CopyUnalignedSource(s, d, n);
  }
  return dst;
}

namespace {

void ZeroSmall(std::uint8_t* p, std::size_t n) {
  const std::uint64_t z8 = 0;
  const std::uint32_t z4 = 0;
  // The two stores overlap to cover every length: n = 11 clears bytes 0-7 and 3-10.
  if (n >= 8) {
    std::memcpy(p, &z8, 8);
    std::memcpy(p + n - 8, &z8, 8);
  } else if (n >= 4) {
    std::memcpy(p, &z4, 4);
    std::memcpy(p + n - 4, &z4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) p[i] = 0;
  }
}

}  // namespace

void* ZeroBlock(void* dst, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(dst);
  if (n < 16) {
    ZeroSmall(p, n);
    return dst;
  }
  if (!Aligned16(p)) {
    const std::size_t a = 16 - (reinterpret_cast<std::uintptr_t>(p) & 15);
    // The bits of a pick ascending stores, each naturally aligned. With p ending in 3, a is 13: 1
    // byte at 0, 4 at 1, 8 at 5.
    if (a & 1) *p = 0;
    if (a & 2) std::memset(p + (a & 1), 0, 2);
    if (a & 4) std::memset(p + (a & 3), 0, 4);
    if (a & 8) std::memset(p + (a & 7), 0, 8);
    p += a;
    n -= a;
    if (n == 0) return dst;
  }
  const __m128i z = _mm_setzero_si128();
  if (n > kStreamZeroAbove) {
    // Unlike the copy, a clear is measured against the whole cache, neither halved nor shared out.
    const std::size_t cache = StreamingCacheBytes(false);
    if (cache != 0 && n >= cache) {
      for (; n >= 16; n -= 16, p += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(p), z);
      // Non-temporal stores are weakly ordered; the fence puts them before any later store.
      _mm_sfence();
      ZeroSmall(p, n);
      return dst;
    }
  }
  for (; n >= 64; n -= 64, p += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), z);
  }
  for (; n >= 16; n -= 16, p += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p), z);
  ZeroSmall(p, n);
  return dst;
}

// The entry rejects sizes below 1 before widening, as a negative int would become a huge
// std::size_t.
TransformStatus CopyBytes(const void* src, void* dst, int bytes) {
  return CopyBytesEntry<CopyBlock>(src, dst, bytes);
}

TransformStatus ZeroFloats(float* p, int count) { return ZeroFloatsEntry<ZeroBlock>(p, count); }

TransformStatus ZeroBytes(void* p, int bytes) { return ZeroBytesEntry<ZeroBlock>(p, bytes); }

// A count of 0 or less leaves the array untouched.
void ScaleFloatsInPlace(float s, float* p, int count) { ScaleFloatsBody<VariantSse2>(s, p, count); }

}  // namespace qx
