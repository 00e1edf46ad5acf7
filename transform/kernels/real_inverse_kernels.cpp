// Real inverse kernels of the SSE2 variant.
#include "transform/kernels/kernels.h"
#include "transform/kernels/real_inverse_kernels_body.h"
#include "transform/variant.h"

namespace qx {

using Sse2 = VariantSse2;

// The inverse wrappers begin at 4 points because the 1- and 2-point real members serve both
// directions and are defined with the forward kernels.
void RealInverseKernelOrder2(const float* src, float* dst) {
  RealInverse<Sse2, false, 4>(src, dst, 1.0f);
}
void RealInverseKernelOrder3(const float* src, float* dst) {
  RealInverse<Sse2, false, 8>(src, dst, 1.0f);
}
void RealInverseKernelOrder4(const float* src, float* dst) {
  RealInverse<Sse2, false, 16>(src, dst, 1.0f);
}
void RealInverseKernelOrder5(const float* src, float* dst) {
  RealInverse<Sse2, false, 32>(src, dst, 1.0f);
}

// The true flag and the caller's scale belong together: passing scale with the flag left false
// would compile, yet select the plain body. The last argument must stay 2 to the order.
void RealInverseScaledKernelOrder2(const float* src, float* dst, float scale) {
  RealInverse<Sse2, true, 4>(src, dst, scale);
}
void RealInverseScaledKernelOrder3(const float* src, float* dst, float scale) {
  RealInverse<Sse2, true, 8>(src, dst, scale);
}
void RealInverseScaledKernelOrder4(const float* src, float* dst, float scale) {
  RealInverse<Sse2, true, 16>(src, dst, scale);
}
void RealInverseScaledKernelOrder5(const float* src, float* dst, float scale) {
  RealInverse<Sse2, true, 32>(src, dst, scale);
}

}  // namespace qx
