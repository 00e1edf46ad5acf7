// Fixed-size kernels of VariantSse41, both directions: the members its kernel groups do not
// share with VariantSse2 (those are the 1- and 2-point members and the 4-point real ones), with
// their own constant pools. Same operations as the SSE2 members, so the same bits.
#include "transform/kernels/complex_forward_kernels_body.h"
#include "transform/kernels/complex_inverse_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/kernels/real_forward_kernels_body.h"
#include "transform/kernels/real_inverse_kernels_body.h"
#include "transform/variant.h"

namespace qx {

using V = VariantSse41;
using Forward = ComplexForwardBody<V>;
using Inverse = ComplexInverseBody<V>;

// The real members start at order 3 here because the 4-point one is shared. The real forward
// bodies sit in an unnamed namespace, so this file gets its own copies and the linker cannot merge
// them with those built for another variant. For input 1 to 8, s is 6, 8, 10, 12 and each d is -4,
// so dst[0] = 16 + 20 = 36 and dst[1] = -4.
void RealForwardKernelOrder3V4(const float* src, float* dst) {
  RealForward8<V, false>(src, dst, 1.0f);
}
// SSE4.1 has no fused multiply-add, and the body's unfused branches are the ones used, with each
// product rounded on its own; the match with the SSE2 bits depends on that.
void RealForwardKernelOrder4V4(const float* src, float* dst) {
  RealForward16<V, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder5V4(const float* src, float* dst) {
  RealForward32<V, false>(src, dst, 1.0f);
}
// A scale that is not a power of two adds a rounding to each first-stage value, so the result need
// not equal the plain output times scale in the last bit.
void RealForwardScaledKernelOrder3V4(const float* src, float* dst, float scale) {
  RealForward8<V, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder4V4(const float* src, float* dst, float scale) {
  RealForward16<V, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder5V4(const float* src, float* dst, float scale) {
  RealForward32<V, true>(src, dst, scale);
}

// Complex members start one order lower than the real ones, since only the 1- and 2-point complex
// kernels are shared. V names a different type here than in the in-order file, so the two files
// cannot be joined into one translation unit.
void ComplexForwardKernelOrder2V4(const float* src, float* dst) {
  Forward::Dft4<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder3V4(const float* src, float* dst) {
  Forward::Dft8<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder4V4(const float* src, float* dst) {
  Forward::Run16<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder5V4(const float* src, float* dst) {
  Forward::Run32<false>(src, dst, 1.0f);
}
void ComplexForwardScaledKernelOrder2V4(const float* src, float* dst, float scale) {
  Forward::Dft4<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder3V4(const float* src, float* dst, float scale) {
  Forward::Dft8<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder4V4(const float* src, float* dst, float scale) {
  Forward::Run16<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder5V4(const float* src, float* dst, float scale) {
  Forward::Run32<true>(src, dst, scale);
}

// Orders 3 to 5 match the real forward set above, so both directions leave the same sizes to the
// shared members.
void RealInverseKernelOrder3V4(const float* src, float* dst) {
  RealInverse<V, false, 8>(src, dst, 1.0f);
}
void RealInverseKernelOrder4V4(const float* src, float* dst) {
  RealInverse<V, false, 16>(src, dst, 1.0f);
}
void RealInverseKernelOrder5V4(const float* src, float* dst) {
  RealInverse<V, false, 32>(src, dst, 1.0f);
}
void RealInverseScaledKernelOrder3V4(const float* src, float* dst, float scale) {
  RealInverse<V, true, 8>(src, dst, scale);
}
void RealInverseScaledKernelOrder4V4(const float* src, float* dst, float scale) {
  RealInverse<V, true, 16>(src, dst, scale);
}
void RealInverseScaledKernelOrder5V4(const float* src, float* dst, float scale) {
  RealInverse<V, true, 32>(src, dst, scale);
}

// The V4 suffix is needed for linking: the other variants define functions with the same signature
// in this namespace, and equal names would clash.
void ComplexInverseKernelOrder2V4(const float* src, float* dst) {
  Inverse::Dft4<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder3V4(const float* src, float* dst) {
  Inverse::Dft8<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder4V4(const float* src, float* dst) {
  Inverse::Run16<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder5V4(const float* src, float* dst) {
  Inverse::Run32<false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder2V4(const float* src, float* dst, float scale) {
  Inverse::Dft4<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder3V4(const float* src, float* dst, float scale) {
  Inverse::Dft8<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder4V4(const float* src, float* dst, float scale) {
  Inverse::Run16<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder5V4(const float* src, float* dst, float scale) {
  Inverse::Run32<true>(src, dst, scale);
}

}  // namespace qx
