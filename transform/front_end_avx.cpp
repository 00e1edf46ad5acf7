// Front-end members of VariantAvx (slot 5), built with -mavx: aligned memory (shared with
// slot 6), the memory-utility entries, scaling and the packed-spectrum multiply, the RealSpec
// routines and the real transform drivers.
#include <cstddef>

#include "transform/aligned_memory.h"
#include "transform/variant.h"

namespace qx {

float* AllocFloatsImplV5(int n) {
  if (n <= 0) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(n) * 4;
  if (bytes > kMaxAlignedBytes) return nullptr;
  return static_cast<float*>(AlignedMalloc(static_cast<int>(bytes)));
}

void FreeAlignedImplV5(void* p) { AlignedFree(p); }

void* AllocBytesV5(int bytes) { return AlignedMalloc(bytes); }

}  // namespace qx
