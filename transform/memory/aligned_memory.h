// 64-byte aligned blocks (AlignedBuffer) through replaceable allocator hooks.
//
//   raw (from the hook's malloc, request + 72 bytes)
//   |<- 8 to 71 bytes ->|
//   | ...   | raw ptr   | block: the request, from a 64-byte boundary p ...     |
//           p - 8       p
//
// Every block the transform library hands out or uses internally (spec blocks, initialisation
// and work buffers, AllocFloats buffers) is one of these; it must go back through FreeAligned
// (or AlignedFree), never the plain free.
#pragma once

#include <cstddef>

namespace qx {

struct MemoryHooks {
  void* (*malloc)(std::size_t bytes);
  void* (*calloc)(std::size_t count, std::size_t bytes);
  void* (*realloc)(void* p, std::size_t bytes);
  void (*free)(void* p);
};

// The runtime's allocator at load. Nothing in the library replaces it; tests do, to count
// allocations or make them fail.
extern MemoryHooks gMemoryHooks;

// Largest request the library honours: sizes stay signed 32-bit byte counts.
inline constexpr std::size_t kMaxAlignedBytes = 0x7fffffff;

// size <= 0: null. Otherwise the hook's malloc(size + 72) aligned up; null when it fails.
void* AlignedMalloc(int size);
// Null: nothing. Otherwise the hook's free of the stored raw pointer.
void AlignedFree(void* p);

// n floats (n * 4 formed in 64 bits): null for n <= 0, for a byte count above kMaxAlignedBytes
// (n >= 2^29) and when the allocator fails.
float* AllocFloatsImpl(int n);  // slots 0, 1, 4
void FreeAlignedImpl(void* p);  // slots 0, 1, 4

// bytes <= 0: null. Spec blocks, initialisation and work buffers of the VariantSse2,
// VariantSsse3 and VariantSse41 routines; AllocBytesV3 of the VariantSse2InOrder ones.
void* AllocBytes(int bytes);
void* AllocBytesV3(int bytes);

// The bodies of slots 2 and 3 (the same behaviour).
float* AllocFloatsImplV2(int n);
void FreeAlignedImplV2(void* p);

// The 256-bit variants' members, same behaviour: slots 5 and 6, and the RealSpec and driver
// routines of VariantAvx and VariantAvxFma.
float* AllocFloatsImplV5(int n);
void FreeAlignedImplV5(void* p);
void* AllocBytesV5(int bytes);

}  // namespace qx
