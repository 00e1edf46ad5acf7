// Complex inverse kernels of the SSE2 variant.
#include "transform/kernels/complex_inverse_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/variant.h"

namespace qx {

using Inverse = ComplexInverseBody<VariantSse2>;

// Order n means 2^n points, here 8 floats in and out; with the flag false the 1.0f is never
// applied.
void ComplexInverseKernelOrder2(const float* src, float* dst) {
  Inverse::Dft4<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder3(const float* src, float* dst) {
  Inverse::Dft8<false>(src, dst, 1.0f);
}
// Aligned access needs both src and dst on 16-byte boundaries; one misaligned pointer sends both
// down the unaligned path.
void ComplexInverseKernelOrder4(const float* src, float* dst) {
  Inverse::Run16<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder5(const float* src, float* dst) {
  Inverse::Run32<false>(src, dst, 1.0f);
}

void ComplexInverseScaledKernelOrder2(const float* src, float* dst, float scale) {
  Inverse::Dft4<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder3(const float* src, float* dst, float scale) {
  Inverse::Dft8<true>(src, dst, scale);
}
// Here the scale multiplies the last butterflies' sums and differences before the final additions,
// so low bits can differ from scaling finished outputs, as the other three sizes do.
void ComplexInverseScaledKernelOrder4(const float* src, float* dst, float scale) {
  Inverse::Run16<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder5(const float* src, float* dst, float scale) {
  Inverse::Run32<true>(src, dst, scale);
}

}  // namespace qx
