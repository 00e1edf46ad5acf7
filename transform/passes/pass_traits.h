// Per-variant numbers of the complex passes: vector operations, the radix-8 constant and the
// stage plan. The plan must match the one the variant's stage-twiddle builder lays down.
#pragma once

#include <cstdint>

#include "transform/simd128.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <typename Variant>
struct PassTraits;

template <>
struct PassTraits<VariantSse2> {
  using Ops = Simd128;

  // sqrt(1/2) of the radix-8 butterflies, rounded up (the kernels use 0x3f3504f3).
  static constexpr std::uint32_t kHalfSqrt2Bits = 0x3f3504f4u;

  // Radix (4 or 8) of the next stage of a transform of 2^c points when `done` bits are done
  // (done = 2 after the first radix-4 stage).
  static constexpr int NextRadix(int c, int done) {
    const int rem = c - done;
    if (rem == 3) return 8;
    if (rem > 4 && done > 2) return 8;
    if (done == 2 && (c == 7 || c == 10 || c == 11 || c == 13 || c == 14)) return 8;
    return 4;
  }
};

}  // namespace
}  // namespace qx
