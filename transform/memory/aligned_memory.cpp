/*
 * Hands out 64-byte aligned blocks by over-allocating through gMemoryHooks and keeping the raw
 * pointer just below each block. Release reads that pointer back for the free hook, so the hook in
 * place then must match the malloc that made the block.
 */
#include "transform/memory/aligned_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qx {

MemoryHooks gMemoryHooks = {&std::malloc, &std::calloc, &std::realloc, &std::free};

namespace {

// The block of `bytes` (1 to kMaxAlignedBytes), size arithmetic in 64 bits.
void* AlignedMallocBytes(std::size_t bytes) {
  void* raw = gMemoryHooks.malloc(bytes + 72);
  if (raw == nullptr) return nullptr;
  // Rounding down after adding 71 leaves room for the pointer: raw = 56 gives 64, a gap of 8, and
  // raw = 57 gives 128, a gap of 71.
  const auto start = (reinterpret_cast<std::uintptr_t>(raw) + 71) & ~std::uintptr_t{63};
  void* p = reinterpret_cast<void*>(start);
  std::memcpy(static_cast<char*>(p) - 8, &raw, sizeof raw);
  return p;
}

// n floats, the byte count formed in 64 bits.
float* AllocFloatsBody(int n) {
  if (n <= 0) return nullptr;
  // Widening before the product keeps n = 2^30 from wrapping to 0 and passing the limit test.
  const std::size_t bytes = static_cast<std::size_t>(n) * 4;
  if (bytes > kMaxAlignedBytes) return nullptr;
  return static_cast<float*>(AlignedMallocBytes(bytes));
}

}  // namespace

void* AlignedMalloc(int size) {
  if (size <= 0) return nullptr;
  return AlignedMallocBytes(static_cast<std::size_t>(size));
}

void AlignedFree(void* p) {
  if (p == nullptr) return;
  void* raw;
  std::memcpy(&raw, static_cast<char*>(p) - 8, sizeof raw);
  gMemoryHooks.free(raw);
}

float* AllocFloatsImpl(int n) { return AllocFloatsBody(n); }
float* AllocFloatsImplV2(int n) { return AllocFloatsBody(n); }

void FreeAlignedImpl(void* p) { AlignedFree(p); }
void FreeAlignedImplV2(void* p) { AlignedFree(p); }

void* AllocBytes(int bytes) { return AlignedMalloc(bytes); }
void* AllocBytesV3(int bytes) { return AlignedMalloc(bytes); }

}  // namespace qx
