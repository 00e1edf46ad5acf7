// Whether this processor runs the code of a transform variant (by dispatch slot), so a test
// can skip a variant whose instructions it lacks.
#pragma once

#include "transform/variant.h"

namespace qx::test {

inline bool VariantRunsHere(int slot) {
  switch (slot) {
    case kSlotSsse3:
      return __builtin_cpu_supports("ssse3");
    case kSlotSse41:
      return __builtin_cpu_supports("sse4.1");
    case kSlotAvx:
      return __builtin_cpu_supports("avx");
    case kSlotAvxFma:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
             __builtin_cpu_supports("bmi2");
    default:
      return true;
  }
}

}  // namespace qx::test
