// Forward kernels of VariantAvxFma, built with -mavx2 -mfma -mbmi2. The real 16- and 32-point
// members and the complex 16- to 64-point members fuse products into sums (MulAddOps of the
// variant); the real 8-point and complex 4- and 8-point members are the VariantAvx code. The
// other slots of the group hold VariantAvx routines.
#include "transform/kernels/complex_forward_256_body.h"
#include "transform/kernels/complex_forward_kernels_body.h"
#include "transform/kernels/complex_inverse_kernels_256_body.h"
#include "transform/kernels/complex_inverse_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/kernels/real_forward_kernels_body.h"
#include "transform/kernels/real_inverse_kernels_256_body.h"
#include "transform/variant.h"

namespace qx {

using Fma = VariantAvxFma;
using Complex128 = ComplexForwardBody<Fma>;
using Complex256 = ComplexForward256<Fma>;

// The build flags hold for the whole unit, so the compiler may use AVX2, FMA or BMI2 instructions
// even in this member, whose arithmetic does not fuse. The processor must support the three sets
// before a V6 kernel of whatever size is called.
void RealForwardKernelOrder3V6(const float* src, float* dst) {
  RealForward8<Fma, false>(src, dst, 1.0f);
}
// From this size on the real forward members fuse. For a = b = 1 + 2^-12 and c = -(1 + 2^-11), the
// exact product is 1 + 2^-11 + 2^-24; rounding it to float drops the last term, so two steps give
// 0, while one fused step gives 2^-24. Differences of this kind from the V5 results are expected
// and do not point to an error.
void RealForwardKernelOrder4V6(const float* src, float* dst) {
  RealForward16<Fma, false>(src, dst, 1.0f);
}
void RealForwardKernelOrder5V6(const float* src, float* dst) {
  RealForward32<Fma, false>(src, dst, 1.0f);
}
void RealForwardScaledKernelOrder3V6(const float* src, float* dst, float scale) {
  RealForward8<Fma, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder4V6(const float* src, float* dst, float scale) {
  RealForward16<Fma, true>(src, dst, scale);
}
void RealForwardScaledKernelOrder5V6(const float* src, float* dst, float scale) {
  RealForward32<Fma, true>(src, dst, scale);
}

// At 4 and 8 points the Fma tag yields the same values as the Avx tag, so V5 and V6 can be
// compared exactly here. From the 16-point member on, such a comparison can fail in the last bits.
void ComplexForwardKernelOrder2V6(const float* src, float* dst) {
  Complex128::Dft4<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder3V6(const float* src, float* dst) {
  Complex128::Dft8<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder4V6(const float* src, float* dst) {
  Complex256::Run16<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder5V6(const float* src, float* dst) {
  Complex256::Run32<false>(src, dst, 1.0f);
}
void ComplexForwardKernelOrder6V6(const float* src, float* dst) {
  Complex256::Run64<false>(src, dst, 1.0f);
}
void ComplexForwardScaledKernelOrder2V6(const float* src, float* dst, float scale) {
  Complex128::Dft4<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder3V6(const float* src, float* dst, float scale) {
  Complex128::Dft8<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder4V6(const float* src, float* dst, float scale) {
  Complex256::Run16<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder5V6(const float* src, float* dst, float scale) {
  Complex256::Run32<true>(src, dst, scale);
}
void ComplexForwardScaledKernelOrder6V6(const float* src, float* dst, float scale) {
  Complex256::Run64<true>(src, dst, scale);
}

// Inverse members: real 16 and 32 points and complex 16 to 64 points fuse (MulAddOps of the
// variant), the rest compute what the VariantAvx members compute.
template <int kN>
using InverseReal = RealInverse256<VariantAvxFma, kN>;
using Inverse256 = ComplexInverse256<VariantAvxFma>;
// The 4- and 8-point members are the 128-bit bodies' arithmetic (no operation fuses).
using Inverse128 = ComplexInverseBody<VariantAvxFma>;

void RealInverseKernelOrder2V6(const float* src, float* dst) {
  InverseReal<4>::Run<false>(src, dst, 1.0f);
}
void RealInverseKernelOrder3V6(const float* src, float* dst) {
  InverseReal<8>::Run<false>(src, dst, 1.0f);
}
// This is the smallest real inverse that fuses. Its input may come from a V5 forward kernel as
// well, since the packed order is the same in both variants and just the rounding differs.
void RealInverseKernelOrder4V6(const float* src, float* dst) {
  InverseReal<16>::Run<false>(src, dst, 1.0f);
}
void RealInverseKernelOrder5V6(const float* src, float* dst) {
  InverseReal<32>::Run<false>(src, dst, 1.0f);
}
// The scaled real inverses of this unit start at 8 points; the scaled 4-point slot is filled by
// the V5 member.
void RealInverseScaledKernelOrder3V6(const float* src, float* dst, float scale) {
  InverseReal<8>::Run<true>(src, dst, scale);
}
void RealInverseScaledKernelOrder4V6(const float* src, float* dst, float scale) {
  InverseReal<16>::Run<true>(src, dst, scale);
}
void RealInverseScaledKernelOrder5V6(const float* src, float* dst, float scale) {
  InverseReal<32>::Run<true>(src, dst, scale);
}
// Inverse128 handles 4 and 8 points and Inverse256 takes over at 16, the same split as in the
// forward members. A change to the split in one direction does not carry over to the other,
// because the body is named in each wrapper.
void ComplexInverseKernelOrder2V6(const float* src, float* dst) {
  Inverse128::Dft4<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder3V6(const float* src, float* dst) {
  Inverse128::Dft8<false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder2V6(const float* src, float* dst, float scale) {
  Inverse128::Dft4<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder3V6(const float* src, float* dst, float scale) {
  Inverse128::Dft8<true>(src, dst, scale);
}
void ComplexInverseKernelOrder4V6(const float* src, float* dst) {
  Inverse256::Run<16, false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder4V6(const float* src, float* dst, float scale) {
  Inverse256::Run<16, true>(src, dst, scale);
}
void ComplexInverseKernelOrder5V6(const float* src, float* dst) {
  Inverse256::Run<32, false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder5V6(const float* src, float* dst, float scale) {
  Inverse256::Run<32, true>(src, dst, scale);
}
// 64 complex points span 128 floats, with the last point at floats 126 and 127. The output is 64
// times the original signal after an unscaled forward transform; the scaled member below can take
// the 1/64.
void ComplexInverseKernelOrder6V6(const float* src, float* dst) {
  Inverse256::Run<64, false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder6V6(const float* src, float* dst, float scale) {
  Inverse256::Run<64, true>(src, dst, scale);
}

}  // namespace qx
