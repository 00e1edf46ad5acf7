// Complex forward kernels of the SSE2 variant, and the direction-free 1- and 2-point complex
// members that both directions share.
#include <cstring>

#include "transform/kernels/complex_forward_kernels_body.h"
#include "transform/kernels/direction_free_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/variant.h"

namespace qx {

using Forward = ComplexForwardBody<VariantSse2>;
using DirectionFree = DirectionFreeKernels<VariantSse2>;

// Two 32-bit moves: the bits pass unchanged.
void ComplexKernelOrder0(const float* src, float* dst) { std::memcpy(dst, src, 2 * sizeof(float)); }

// With two points the only twiddle factors are 1 and -1, the same for either sign of the exponent,
// so kKernelTable lists this function under both directions and a change here reaches both.
void ComplexKernelOrder1(const float* src, float* dst) { DirectionFree::Complex1(src, dst); }

// A one-point transform is the value itself, so only the scaling remains.
void ComplexScaledKernelOrder0(const float* src, float* dst, float scale) {
  DirectionFree::ComplexScaled0(src, dst, scale);
}

void ComplexScaledKernelOrder1(const float* src, float* dst, float scale) {
  DirectionFree::ComplexScaled1(src, dst, scale);
}

// From four points on the factors include -i forward but +i inverse, so the inverse table needs
// its own members. Order n means 2^n complex points: here 4, or 8 floats.
void ComplexForwardKernelOrder2(const float* src, float* dst) {
  Forward::Dft4<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder3(const float* src, float* dst) {
  Forward::Dft8<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder4(const float* src, float* dst) {
  Forward::Run16<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder5(const float* src, float* dst) {
  Forward::Run32<false>(src, dst, 1.0f);
}

void ComplexForwardScaledKernelOrder2(const float* src, float* dst, float scale) {
  Forward::Dft4<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder3(const float* src, float* dst, float scale) {
  Forward::Dft8<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder4(const float* src, float* dst, float scale) {
  Forward::Run16<true>(src, dst, scale);
}
// The factor passes through as given: a normalisation such as 1/32 for these 32 points must come
// from the caller.
void ComplexForwardScaledKernelOrder5(const float* src, float* dst, float scale) {
  Forward::Run32<true>(src, dst, scale);
}

}  // namespace qx
