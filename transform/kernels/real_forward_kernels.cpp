// Real-input forward kernels of the SSE2 variant, and the direction-free 1- and 2-point real
// members that both directions share.
#include <cstring>

#include "transform/kernels/direction_free_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/kernels/real_forward_kernels_body.h"
#include "transform/variant.h"

namespace qx {

using Sse2 = VariantSse2;
using DirectionFree = DirectionFreeKernels<Sse2>;

// A 32-bit move, so a NaN keeps its payload.
void RealKernelOrder0(const float* src, float* dst) { std::memcpy(dst, src, sizeof(float)); }

// At two points the only factors are 1 and -1, so the undivided forward and inverse transforms are
// the same sum and difference; one function can serve both.
void RealKernelOrder1(const float* src, float* dst) { DirectionFree::Real1(src, dst); }

void RealScaledKernelOrder0(const float* src, float* dst, float scale) {
  DirectionFree::RealScaled0(src, dst, scale);
}

void RealScaledKernelOrder1(const float* src, float* dst, float scale) {
  DirectionFree::RealScaled1(src, dst, scale);
}

void RealForwardKernelOrder2(const float* src, float* dst) {
  RealForward4<Sse2, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder3(const float* src, float* dst) {
  RealForward8<Sse2, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder4(const float* src, float* dst) {
  RealForward16<Sse2, false>(src, dst, 1.0f);
}
// For 32 inputs alternating 1 and -1, the differences dm are all zero, bigL = 16 and bigM = -16.
// So dst[0] = 0 and dst[1] = 32: the second slot holds bin 16, not an imaginary part.
void RealForwardKernelOrder5(const float* src, float* dst) {
  RealForward32<Sse2, false>(src, dst, 1.0f);
}

void RealForwardScaledKernelOrder2(const float* src, float* dst, float scale) {
  RealForward4<Sse2, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder3(const float* src, float* dst, float scale) {
  RealForward8<Sse2, true>(src, dst, scale);
}
// With 16 ones and scale 1/16, each s is 0.125, each e is 0.25 and bigA = bigB = 0.5, which makes
// dst[0] = 1.
void RealForwardScaledKernelOrder4(const float* src, float* dst, float scale) {
  RealForward16<Sse2, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder5(const float* src, float* dst, float scale) {
  RealForward32<Sse2, true>(src, dst, scale);
}

}  // namespace qx
