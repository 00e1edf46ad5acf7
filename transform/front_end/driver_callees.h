// The complex cores a real driver of VariantSsse3 (V2), VariantSse2InOrder (V3) or VariantSse41
// (V4) calls above its kernel band: the mid-size transforms, the bit reversal and passes of the
// passes order, and the large-size transforms. DriverCoreCallees<V> gives them the callee
// signatures of real_driver_body.h; each variant's front end derives its driver binder from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/large_transforms.h"
#include "transform/passes/passes.h"
#include "transform/variant.h"

namespace qx {
namespace {

// Declared without a definition, so using a DriverCoreCallees member for a variant with no
// specialisation below, such as VariantAvx, fails to compile.
template <typename V>
struct DriverCoreNames;

// By DriverTraits this variant's mid-size core ends at order 17, order 18 takes the bit reversal
// and passes, and the large-size cores start at 19.
template <>
struct DriverCoreNames<VariantSsse3> {
  // These are compile-time function pointers, so the variant is fixed by V and gVariantIndex plays
  // no part once a driver is running. auto keeps each core's own signature, which the wrappers
  // below adapt to.
  static constexpr auto ForwardMid = &ComplexForwardMidV2;
  static constexpr auto InverseMid = &ComplexInverseMidV2;
  static constexpr auto InverseMidScaled = &ComplexInverseMidScaledV2;
  static constexpr auto BitReverseInPlace = &BitReverseInPlaceV2;
  static constexpr auto BitReverseCopy = &BitReverseCopyV2;
  static constexpr auto ForwardPasses = &ComplexForwardPassesV2;
  static constexpr auto InversePasses = &ComplexInversePassesV2;
  static constexpr auto InversePassesScaled = &ComplexInversePassesScaledV2;
  static constexpr auto ForwardLarge = &ComplexForwardLargeV2;
  static constexpr auto InverseLarge = &ComplexInverseLargeV2;
};

// The bands sit lower here than for VariantSsse3: mid-size up to order 15, bit reversal and passes
// at 16, large-size from 17.
template <>
struct DriverCoreNames<VariantSse2InOrder> {
  static constexpr auto ForwardMid = &ComplexForwardMidV3;
  static constexpr auto InverseMid = &ComplexInverseMidV3;
  static constexpr auto InverseMidScaled = &ComplexInverseMidScaledV3;
  static constexpr auto BitReverseInPlace = &BitReverseInPlaceV3;
  static constexpr auto BitReverseCopy = &BitReverseCopyV3;
  static constexpr auto ForwardPasses = &ComplexForwardPassesV3;
  static constexpr auto InversePasses = &ComplexInversePassesV3;
  static constexpr auto InversePassesScaled = &ComplexInversePassesScaledV3;
  static constexpr auto ForwardLarge = &ComplexForwardLargeV3;
  static constexpr auto InverseLarge = &ComplexInverseLargeV3;
};

// No passes order: real order 18 is still mid-size.
template <>
struct DriverCoreNames<VariantSse41> {
  static constexpr auto ForwardMid = &ComplexForwardMidV4;
  static constexpr auto InverseMid = &ComplexInverseMidV4;
  static constexpr auto InverseMidScaled = &ComplexInverseMidScaledV4;
  // kPassesOrder is 0 for this variant, meaning none. The bit reversal and passes names still
  // complete the set, so the one DriverCoreCallees template fits all three variants.
  static constexpr auto BitReverseInPlace = &BitReverseInPlaceV4;
  static constexpr auto BitReverseCopy = &BitReverseCopyV4;
  static constexpr auto ForwardPasses = &ComplexForwardPassesV4;
  static constexpr auto InversePasses = &ComplexInversePassesV4;
  static constexpr auto InversePassesScaled = &ComplexInversePassesScaledV4;
  static constexpr auto ForwardLarge = &ComplexForwardLargeV4;
  static constexpr auto InverseLarge = &ComplexInverseLargeV4;
};

// Holds no state: each static member forwards its arguments in order to the core that N names. A
// new core therefore needs a name in every specialisation above as well as a wrapper here.
template <typename V>
struct DriverCoreCallees {
  using N = DriverCoreNames<V>;
  static void ForwardMid(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                         const std::int32_t* bitReverse, void* work) {
    // The cast narrows h to unsigned, so h must be non-negative and fit in 32 bits; even 2^29, the
    // full length at the last built order, does.
    N::ForwardMid(src, dst, static_cast<unsigned>(h), stage, bitReverse, work);
  }
  static void InverseMid(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                         const std::int32_t* bitReverse, void* work) {
    N::InverseMid(src, dst, static_cast<unsigned>(h), stage, bitReverse, work);
  }
  static void InverseMidScaled(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                               const std::int32_t* bitReverse, void* work, float scale) {
    N::InverseMidScaled(src, dst, static_cast<unsigned>(h), stage, bitReverse, work, scale);
  }
  // Unlike the mid-size and passes wrappers, the two bit reversals hand h on as a ptrdiff_t
  // without narrowing.
  static void BitReverseInPlace(float* data, std::ptrdiff_t h, const std::int32_t* table) {
    N::BitReverseInPlace(data, h, table);
  }
  // The passes members take a single data pointer and work in place, so an out-of-place transform
  // in the passes order can use this copy to bring its input into dst first.
  static void BitReverseCopy(const float* src, float* dst, std::ptrdiff_t h,
                             const std::int32_t* table) {
    N::BitReverseCopy(src, dst, h, table);
  }
  static void ForwardPasses(float* data, std::ptrdiff_t h, const float* stage, void* work,
                            int mode) {
    N::ForwardPasses(data, static_cast<unsigned>(h), stage, work, mode);
  }
  static void InversePasses(float* data, std::ptrdiff_t h, const float* stage, void* work,
                            int mode) {
    N::InversePasses(data, static_cast<unsigned>(h), stage, work, mode);
  }
  // mode comes before scale. The two convert implicitly into each other, so swapping them at a
  // call would compile and pass wrong values.
  static void InversePassesScaled(float* data, std::ptrdiff_t h, const float* stage, void* work,
                                  int mode, float scale) {
    N::InversePassesScaled(data, static_cast<unsigned>(h), stage, work, mode, scale);
  }
  // The large-size cores receive the whole spec instead of separate stage and bit-reversal tables,
  // and k goes through as a plain int.
  static void ForwardLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
    N::ForwardLarge(spec, src, dst, k, work);
  }
  // There is no scaled twin as there is for the mid-size and passes inverses, so a driver cannot
  // hand a factor to this core as an argument.
  static void InverseLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
    N::InverseLarge(spec, src, dst, k, work);
  }
};

}  // namespace
}  // namespace qx
