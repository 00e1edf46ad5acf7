// Forward kernels of VariantAvx, and the direction-free members that the VariantAvxFma group
// and both 256-bit inverse groups share, built with -mavx. The real members and the 4- and
// 8-point complex members are the VariantSse2 bodies under VEX encoding (bit for bit the same);
// complex 16 to 64 points are the 256-bit body.
#include "transform/kernels/complex_forward_256_body.h"
#include "transform/kernels/complex_forward_kernels_body.h"
#include "transform/kernels/complex_inverse_kernels_256_body.h"
#include "transform/kernels/complex_inverse_kernels_body.h"
#include "transform/kernels/direction_free_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/kernels/real_forward_kernels_body.h"
#include "transform/kernels/real_inverse_kernels_256_body.h"
#include "transform/variant.h"

namespace qx {

using Avx = VariantAvx;
using DirectionFree = DirectionFreeKernels<Avx>;
using Complex128 = ComplexForwardBody<Avx>;
using Complex256 = ComplexForward256<Avx>;

// These wrappers give external names to a body that lives in an unnamed namespace. The copy
// compiled here with -mavx thus stays private to this unit, and the linker cannot pick it for a
// variant meant for processors without AVX.
void RealKernelOrder1V5(const float* src, float* dst) { DirectionFree::Real1(src, dst); }
void RealScaledKernelOrder0V5(const float* src, float* dst, float scale) {
  DirectionFree::RealScaled0(src, dst, scale);
}
// With scale 0.5, [3, 5] gives dst[1] = (3 - 5) * 0.5 = -1 and dst[0] = (3 + 5) * 0.5 = 4. The
// scale is applied after the sum, so a sum that overflows to infinity stays infinite even if a
// small scale would have brought the result back into range.
void RealScaledKernelOrder1V5(const float* src, float* dst, float scale) {
  DirectionFree::RealScaled1(src, dst, scale);
}
void ComplexKernelOrder1V5(const float* src, float* dst) { DirectionFree::Complex1(src, dst); }
void ComplexScaledKernelOrder0V5(const float* src, float* dst, float scale) {
  DirectionFree::ComplexScaled0(src, dst, scale);
}
void ComplexScaledKernelOrder1V5(const float* src, float* dst, float scale) {
  DirectionFree::ComplexScaled1(src, dst, scale);
}

// The second template argument selects the scaled or unscaled form at compile time. The unscaled
// form still has a scale parameter to fill, and 1.0f is the neutral value for it.
void RealForwardKernelOrder2V5(const float* src, float* dst) {
  RealForward4<Avx, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder3V5(const float* src, float* dst) {
  RealForward8<Avx, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder4V5(const float* src, float* dst) {
  RealForward16<Avx, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder5V5(const float* src, float* dst) {
  RealForward32<Avx, false>(src, dst, 1.0f);
}
// The flag and the last argument go together: true with the caller's scale, false with 1.0f. A
// mismatch would still compile, because both forms take the same three arguments.
void RealForwardScaledKernelOrder2V5(const float* src, float* dst, float scale) {
  RealForward4<Avx, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder3V5(const float* src, float* dst, float scale) {
  RealForward8<Avx, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder4V5(const float* src, float* dst, float scale) {
  RealForward16<Avx, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder5V5(const float* src, float* dst, float scale) {
  RealForward32<Avx, true>(src, dst, scale);
}

void ComplexForwardKernelOrder2V5(const float* src, float* dst) {
  Complex128::Dft4<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder3V5(const float* src, float* dst) {
  Complex128::Dft8<false>(src, dst, 1.0f);
}
// The complex members change body here. 16 points are 32 floats, which fill four 256-bit
// registers; 32 points fill eight and 64 points sixteen. The bit-for-bit match with VariantSse2 is
// stated for the 4- and 8-point members above, so an exact comparison between the two variants
// should not be extended to this size and beyond.
void ComplexForwardKernelOrder4V5(const float* src, float* dst) {
  Complex256::Run16<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder5V5(const float* src, float* dst) {
  Complex256::Run32<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder6V5(const float* src, float* dst) {
  Complex256::Run64<false>(src, dst, 1.0f);
}
void ComplexForwardScaledKernelOrder2V5(const float* src, float* dst, float scale) {
  Complex128::Dft4<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder3V5(const float* src, float* dst, float scale) {
  Complex128::Dft8<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder4V5(const float* src, float* dst, float scale) {
  Complex256::Run16<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder5V5(const float* src, float* dst, float scale) {
  Complex256::Run32<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder6V5(const float* src, float* dst, float scale) {
  Complex256::Run64<true>(src, dst, scale);
}

// Inverse members.
template <int kN>
using InverseReal = RealInverse256<VariantAvx, kN>;
using Inverse256 = ComplexInverse256<VariantAvx>;
// The 4- and 8-point members are the 128-bit bodies' arithmetic (no operation fuses).
using Inverse128 = ComplexInverseBody<VariantAvx>;

// InverseReal takes the point count, not the order, so Order2 pairs with 4 and Order5 with 32. A
// wrong count would compile and make the kernel work on the wrong number of floats: 8 in place of
// 4 would run past a 4-float buffer.
void RealInverseKernelOrder2V5(const float* src, float* dst) {
  InverseReal<4>::Run<false>(src, dst, 1.0f);
}
void RealInverseKernelOrder3V5(const float* src, float* dst) {
  InverseReal<8>::Run<false>(src, dst, 1.0f);
}
void RealInverseKernelOrder4V5(const float* src, float* dst) {
  InverseReal<16>::Run<false>(src, dst, 1.0f);
}
void RealInverseKernelOrder5V5(const float* src, float* dst) {
  InverseReal<32>::Run<false>(src, dst, 1.0f);
}
void RealInverseScaledKernelOrder2V5(const float* src, float* dst, float scale) {
  InverseReal<4>::Run<true>(src, dst, scale);
}
void RealInverseScaledKernelOrder3V5(const float* src, float* dst, float scale) {
  InverseReal<8>::Run<true>(src, dst, scale);
}
void RealInverseScaledKernelOrder4V5(const float* src, float* dst, float scale) {
  InverseReal<16>::Run<true>(src, dst, scale);
}
void RealInverseScaledKernelOrder5V5(const float* src, float* dst, float scale) {
  InverseReal<32>::Run<true>(src, dst, scale);
}
// The 128-bit inverse body carries the size in the method name and the scaled flag as its sole
// template argument, in the same way as the forward Complex128.
void ComplexInverseKernelOrder2V5(const float* src, float* dst) {
  Inverse128::Dft4<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder3V5(const float* src, float* dst) {
  Inverse128::Dft8<false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder2V5(const float* src, float* dst, float scale) {
  Inverse128::Dft4<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder3V5(const float* src, float* dst, float scale) {
  Inverse128::Dft8<true>(src, dst, scale);
}
// Run takes the number of complex points first and the scaled flag second. Run<16, false>
// therefore covers 32 floats, whereas InverseReal<16> covers 16.
void ComplexInverseKernelOrder4V5(const float* src, float* dst) {
  Inverse256::Run<16, false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder4V5(const float* src, float* dst, float scale) {
  Inverse256::Run<16, true>(src, dst, scale);
}
void ComplexInverseKernelOrder5V5(const float* src, float* dst) {
  Inverse256::Run<32, false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder5V5(const float* src, float* dst, float scale) {
  Inverse256::Run<32, true>(src, dst, scale);
}
void ComplexInverseKernelOrder6V5(const float* src, float* dst) {
  Inverse256::Run<64, false>(src, dst, 1.0f);
}
// A scale of 1/64 = 0.015625 undoes the growth of an unscaled 64-point forward transform. Being a
// power of two, it changes just the exponent of a normal float and adds no rounding unless a
// result underflows.
void ComplexInverseScaledKernelOrder6V5(const float* src, float* dst, float scale) {
  Inverse256::Run<64, true>(src, dst, scale);
}

}  // namespace qx
