// Real-input forward kernels of the SSE2 variant, and the direction-free 1- and 2-point real
// members that both directions share.
#include "transform/kernels/direction_free_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/kernels/real_forward_kernels_body.h"
#include "transform/variant.h"

namespace qx {

using Sse2 = VariantSse2;

void RealKernelOrder0(const float* src, float* dst) { RealCopy1<Sse2>(src, dst); }
void RealKernelOrder1(const float* src, float* dst) { Real2<Sse2, false>(src, dst, 1.0f); }
void RealScaledKernelOrder0(const float* src, float* dst, float scale) {
  RealScaled1<Sse2>(src, dst, scale);
}
void RealScaledKernelOrder1(const float* src, float* dst, float scale) {
  Real2<Sse2, true>(src, dst, scale);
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
void RealForwardKernelOrder5(const float* src, float* dst) {
  RealForward32<Sse2, false>(src, dst, 1.0f);
}

void RealForwardScaledKernelOrder2(const float* src, float* dst, float scale) {
  RealForward4<Sse2, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder3(const float* src, float* dst, float scale) {
  RealForward8<Sse2, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder4(const float* src, float* dst, float scale) {
  RealForward16<Sse2, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder5(const float* src, float* dst, float scale) {
  RealForward32<Sse2, true>(src, dst, scale);
}

}  // namespace qx
