// Copy, clear and scale of float arrays and byte blocks (the VariantSse2 members).
//
// The entries check their arguments (null pointer before size) and return a TransformStatus;
// the bodies do the work. Above their thresholds the copy and clear bodies bypass the caches
// with non-temporal stores when the block is large against the processor's cache, which they
// find from the CPUID leaf-2 descriptors (GenuineIntel only) on every such call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/status.h"

namespace qx {

// src or dst null: StatusNullPointer; bytes <= 0: StatusBadSize. The areas must not overlap.
TransformStatus CopyBytes(const void* src, void* dst, int bytes);
// p null: StatusNullPointer; count <= 0: StatusBadSize. The byte count 4 * count is formed in
// 64 bits, so every positive count clears exactly count floats.
TransformStatus ZeroFloats(float* p, int count);
// p null: StatusNullPointer; bytes <= 0: StatusBadSize.
TransformStatus ZeroBytes(void* p, int bytes);

// p[i] = s * p[i] for i < count, one rounded product each; no checks.
void ScaleFloatsInPlace(float s, float* p, int count);

// Bodies: n >= 1, no checks; they return dst / p.
void* CopyBlock(const void* src, void* dst, std::size_t n);
void* ZeroBlock(void* p, std::size_t n);

// The members of the other 128-bit variants. Their clear entries use ZeroBlock; VariantSsse3
// and VariantSse41 scale with ScaleFloatsInPlace. Copy bodies: CopyBlockV2 and CopyBlockV4 (one
// algorithm) stream from 0x100000 bytes and half the cache, CopyBlockV3 above 0x20000 bytes and
// half the cache; neither divides the cache by its sharing cores.
TransformStatus CopyBytesV2(const void* src, void* dst, int bytes);  // VariantSsse3
TransformStatus ZeroFloatsV2(float* p, int count);
TransformStatus ZeroBytesV2(void* p, int bytes);
void* CopyBlockV2(const void* src, void* dst, std::size_t n);
TransformStatus CopyBytesV3(const void* src, void* dst, int bytes);  // VariantSse2InOrder
TransformStatus ZeroFloatsV3(float* p, int count);
TransformStatus ZeroBytesV3(void* p, int bytes);
void* CopyBlockV3(const void* src, void* dst, std::size_t n);
void ScaleFloatsInPlaceV3(float s, float* p, int count);
TransformStatus CopyBytesV4(const void* src, void* dst, int bytes);  // VariantSse41
TransformStatus ZeroFloatsV4(float* p, int count);
TransformStatus ZeroBytesV4(void* p, int bytes);
void* CopyBlockV4(const void* src, void* dst, std::size_t n);

// Streaming cache size from the leaf-2 descriptors: bytes, or 0 when unknown (another vendor,
// AL != 1, no known descriptor). With perCore, divided by the cores sharing the cache.
std::size_t StreamingCacheBytes(bool perCore);

// The processor query used above: regs = EAX, EBX, ECX, EDX of CPUID(leaf, subleaf). Tests
// replace it with a fake processor.
using CpuidFn = void (*)(std::uint32_t leaf, std::uint32_t subleaf, std::uint32_t regs[4]);
extern CpuidFn gCpuidQuery;

// {descriptor byte, size code}, largest cache first, ended by {0, 0}. Size in bytes:
// (code >> 4) << ((code & 15) + 18).
struct CacheDescriptorCode {
  std::uint8_t descriptor;
  std::uint8_t sizeCode;
};
extern const CacheDescriptorCode kCacheDescriptorCodes[44];

// Entries of the 256-bit variants, with the checks and statuses of CopyBytes, ZeroFloats and
// ZeroBytes. Copies below 0x8000 bytes go to CopyBlockV5/V6, larger ones to the string move;
// clears of up to 0x200000 bytes to ZeroBlockV5/V6, larger ones to the non-temporal bodies.
TransformStatus CopyBytesV5(const void* src, void* dst, int bytes);
TransformStatus ZeroFloatsV5(float* p, int count);
TransformStatus ZeroBytesV5(void* p, int bytes);
TransformStatus CopyBytesV6(const void* src, void* dst, int bytes);
TransformStatus ZeroFloatsV6(float* p, int count);
TransformStatus ZeroBytesV6(void* p, int bytes);

// Bodies of the 256-bit variants (n >= 1, no checks, src and dst apart). The copy bodies serve
// copies below 0x8000 bytes, the string moves those of 0x8000 bytes and more; the plain clears
// serve up to 0x200000 bytes, the non-temporal ones above (they stream only past the cache
// size of QueryCacheSize).
void CopyBlockV5(const void* src, void* dst, std::size_t n);
void CopyBlockV6(const void* src, void* dst, std::size_t n);
void CopyBlockByStringMoveV5(const void* src, void* dst, std::size_t n);
void CopyBlockByStringMoveV6(const void* src, void* dst, std::size_t n);
void ZeroBlockV5(void* p, std::size_t n);
void ZeroBlockV6(void* p, std::size_t n);
void ZeroBlockNonTemporalV5(void* p, std::size_t n);
void ZeroBlockNonTemporalV6(void* p, std::size_t n);
// count elements of value from dst; element by element when dst is not aligned to the element.
void FillInt32V5(std::int32_t value, std::int32_t* dst, std::size_t count);
void FillInt16V5(std::int16_t value, std::int16_t* dst, std::size_t count);
void FillInt8V5(std::int8_t value, std::int8_t* dst, std::size_t count);
void FillInt32V6(std::int32_t value, std::int32_t* dst, std::size_t count);
void FillInt16V6(std::int16_t value, std::int16_t* dst, std::size_t count);
void FillInt8V6(std::int8_t value, std::int8_t* dst, std::size_t count);

}  // namespace qx
