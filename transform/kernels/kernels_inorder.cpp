// Fixed-size kernels of VariantSse2InOrder, both directions: every member of its two kernel
// groups but the shared 1-point complex members. The arithmetic is the SSE2 members', operation
// by operation, so the results are theirs bit for bit; the code is scheduled for in-order cores.
#include <cstring>

#include "transform/kernels/complex_forward_kernels_body.h"
#include "transform/kernels/complex_inverse_kernels_body.h"
#include "transform/kernels/direction_free_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/kernels/real_forward_kernels_body.h"
#include "transform/kernels/real_inverse_kernels_body.h"
#include "transform/variant.h"

namespace qx {

using V = VariantSse2InOrder;
using Forward = ComplexForwardBody<V>;
using Inverse = ComplexInverseBody<V>;
using DirectionFree = DirectionFreeKernels<V>;

// A 32-bit move, so a NaN keeps its payload.
void RealKernelOrder0V3(const float* src, float* dst) { std::memcpy(dst, src, sizeof(float)); }
// Two points need arithmetic, so unlike order 0 this cannot be a plain copy of the bits.
void RealKernelOrder1V3(const float* src, float* dst) { DirectionFree::Real1(src, dst); }
// The multiplication by scale rules out the memcpy of the plain one-point member.
void RealScaledKernelOrder0V3(const float* src, float* dst, float scale) {
  DirectionFree::RealScaled0(src, dst, scale);
}
void RealScaledKernelOrder1V3(const float* src, float* dst, float scale) {
  DirectionFree::RealScaled1(src, dst, scale);
}
// The order is the base-2 logarithm of the point count: this is the two-point complex transform,
// with twice as many floats per array as the two-point real one.
void ComplexKernelOrder1V3(const float* src, float* dst) { DirectionFree::Complex1(src, dst); }
void ComplexScaledKernelOrder1V3(const float* src, float* dst, float scale) {
  DirectionFree::ComplexScaled1(src, dst, scale);
}

// The 1.0f only fills the parameter: with the flag false, FirstStage returns its value untouched,
// so another number here would not scale anything. For input 1, 2, 3, 4 the body forms a = 4 and b
// = 6 and writes 10, -2, -2, 2: bin 0, bin 2, then the real and imaginary parts of bin 1.
void RealForwardKernelOrder2V3(const float* src, float* dst) {
  RealForward4<V, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder3V3(const float* src, float* dst) {
  RealForward8<V, false>(src, dst, 1.0f);
}
// V is not the fused variant, so the kFused branches drop out at compile time and g and h come
// from f1r and f3nr, each rounded before it is added. A fusing tag here would change low bits.
void RealForwardKernelOrder4V3(const float* src, float* dst) {
  RealForward16<V, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder5V3(const float* src, float* dst) {
  RealForward32<V, false>(src, dst, 1.0f);
}
// The scale enters at the first stage, not on the outputs. For input 1, 2, 3, 4 and scale 0.25, a
// = 1 and b = 1.5, so the output is 2.5, -0.5, -0.5, 0.5.
void RealForwardScaledKernelOrder2V3(const float* src, float* dst, float scale) {
  RealForward4<V, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder3V3(const float* src, float* dst, float scale) {
  RealForward8<V, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder4V3(const float* src, float* dst, float scale) {
  RealForward16<V, true>(src, dst, scale);
}
// The sums x_j + x_{j+16} are formed before the scale is applied, so a small scale does not keep
// them from overflowing; it only shrinks the later stages.
void RealForwardScaledKernelOrder5V3(const float* src, float* dst, float scale) {
  RealForward32<V, true>(src, dst, scale);
}

// Forward already carries V, which leaves the scaled flag as the one template argument.
void ComplexForwardKernelOrder2V3(const float* src, float* dst) {
  Forward::Dft4<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder3V3(const float* src, float* dst) {
  Forward::Dft8<false>(src, dst, 1.0f);
}
// From 16 points on the entry is Run16 or Run32 instead of a Dft member, so the call changes its
// name here as well as its size.
void ComplexForwardKernelOrder4V3(const float* src, float* dst) {
  Forward::Run16<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder5V3(const float* src, float* dst) {
  Forward::Run32<false>(src, dst, 1.0f);
}
void ComplexForwardScaledKernelOrder2V3(const float* src, float* dst, float scale) {
  Forward::Dft4<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder3V3(const float* src, float* dst, float scale) {
  Forward::Dft8<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder4V3(const float* src, float* dst, float scale) {
  Forward::Run16<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder5V3(const float* src, float* dst, float scale) {
  Forward::Run32<true>(src, dst, scale);
}

// The inverse uses one template with the point count as its last argument, where the forward side
// has one template per size. That count must be 2 to the order in the name: 4, 8, 16, 32. All
// these wrappers have the same signature, so the compiler would accept a wrong count.
void RealInverseKernelOrder2V3(const float* src, float* dst) {
  RealInverse<V, false, 4>(src, dst, 1.0f);
}
void RealInverseKernelOrder3V3(const float* src, float* dst) {
  RealInverse<V, false, 8>(src, dst, 1.0f);
}
void RealInverseKernelOrder4V3(const float* src, float* dst) {
  RealInverse<V, false, 16>(src, dst, 1.0f);
}
void RealInverseKernelOrder5V3(const float* src, float* dst) {
  RealInverse<V, false, 32>(src, dst, 1.0f);
}
void RealInverseScaledKernelOrder2V3(const float* src, float* dst, float scale) {
  RealInverse<V, true, 4>(src, dst, scale);
}
void RealInverseScaledKernelOrder3V3(const float* src, float* dst, float scale) {
  RealInverse<V, true, 8>(src, dst, scale);
}
void RealInverseScaledKernelOrder4V3(const float* src, float* dst, float scale) {
  RealInverse<V, true, 16>(src, dst, scale);
}
void RealInverseScaledKernelOrder5V3(const float* src, float* dst, float scale) {
  RealInverse<V, true, 32>(src, dst, scale);
}

// This differs from the forward wrapper of the same order only in the alias it calls; swapping the
// two would still compile and would reverse the direction.
void ComplexInverseKernelOrder2V3(const float* src, float* dst) {
  Inverse::Dft4<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder3V3(const float* src, float* dst) {
  Inverse::Dft8<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder4V3(const float* src, float* dst) {
  Inverse::Run16<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder5V3(const float* src, float* dst) {
  Inverse::Run32<false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder2V3(const float* src, float* dst, float scale) {
  Inverse::Dft4<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder3V3(const float* src, float* dst, float scale) {
  Inverse::Dft8<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder4V3(const float* src, float* dst, float scale) {
  Inverse::Run16<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder5V3(const float* src, float* dst, float scale) {
  Inverse::Run32<true>(src, dst, scale);
}

}  // namespace qx
