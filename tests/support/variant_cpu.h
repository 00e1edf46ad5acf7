// Whether this processor runs the code of a transform variant (by dispatch slot), so a test
// can skip a variant whose instructions it lacks.
#pragma once

#include "transform/front_end/driver_traits.h"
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

// The last transform order a slot's variant runs (its specs of higher orders are refused).
inline int LastBuiltOrder(int slot) {
  switch (slot) {
    case kSlotSsse3:
      return DriverTraits<VariantSsse3>::kLastBuiltOrder;
    case kSlotSse2InOrder:
      return DriverTraits<VariantSse2InOrder>::kLastBuiltOrder;
    case kSlotSse41:
      return DriverTraits<VariantSse41>::kLastBuiltOrder;
    case kSlotAvx:
      return DriverTraits<VariantAvx>::kLastBuiltOrder;
    case kSlotAvxFma:
      return DriverTraits<VariantAvxFma>::kLastBuiltOrder;
    default:
      return DriverTraits<VariantSse2>::kLastBuiltOrder;
  }
}

}  // namespace qx::test
