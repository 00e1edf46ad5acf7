// Kernels of VariantAvxFma, built with -mavx2 -mfma -mbmi2: its forward and inverse members.
#include "transform/kernels/complex_inverse_kernels_256_body.h"
#include "transform/kernels/complex_inverse_kernels_body.h"
#include "transform/kernels/kernels.h"
#include "transform/kernels/real_inverse_kernels_256_body.h"
#include "transform/mul_add.h"
#include "transform/simd256.h"
#include "transform/variant.h"

namespace qx {

namespace {
using Variant = VariantAvxFma;
template <int kN>
using Real = RealInverse256<Variant, kN>;
using Complex = ComplexInverse256<Variant>;
// The 4- and 8-point members are the 128-bit bodies' arithmetic (no operation fuses).
using Complex128 = ComplexInverseBody<Variant>;
}  // namespace

void RealInverseKernelOrder2V6(const float* src, float* dst) {
  Real<4>::Run<false>(src, dst, 1.0f);
}
void RealInverseKernelOrder3V6(const float* src, float* dst) {
  Real<8>::Run<false>(src, dst, 1.0f);
}
void RealInverseKernelOrder4V6(const float* src, float* dst) {
  Real<16>::Run<false>(src, dst, 1.0f);
}
void RealInverseKernelOrder5V6(const float* src, float* dst) {
  Real<32>::Run<false>(src, dst, 1.0f);
}
void RealInverseScaledKernelOrder3V6(const float* src, float* dst, float scale) {
  Real<8>::Run<true>(src, dst, scale);
}
void RealInverseScaledKernelOrder4V6(const float* src, float* dst, float scale) {
  Real<16>::Run<true>(src, dst, scale);
}
void RealInverseScaledKernelOrder5V6(const float* src, float* dst, float scale) {
  Real<32>::Run<true>(src, dst, scale);
}
void ComplexInverseKernelOrder2V6(const float* src, float* dst) {
  Complex128::Dft4<false>(src, dst, 1.0f);
}
void ComplexInverseKernelOrder3V6(const float* src, float* dst) {
  Complex128::Dft8<false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder2V6(const float* src, float* dst, float scale) {
  Complex128::Dft4<true>(src, dst, scale);
}
void ComplexInverseScaledKernelOrder3V6(const float* src, float* dst, float scale) {
  Complex128::Dft8<true>(src, dst, scale);
}
void ComplexInverseKernelOrder4V6(const float* src, float* dst) {
  Complex::Run<16, false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder4V6(const float* src, float* dst, float scale) {
  Complex::Run<16, true>(src, dst, scale);
}
void ComplexInverseKernelOrder5V6(const float* src, float* dst) {
  Complex::Run<32, false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder5V6(const float* src, float* dst, float scale) {
  Complex::Run<32, true>(src, dst, scale);
}
void ComplexInverseKernelOrder6V6(const float* src, float* dst) {
  Complex::Run<64, false>(src, dst, 1.0f);
}
void ComplexInverseScaledKernelOrder6V6(const float* src, float* dst, float scale) {
  Complex::Run<64, true>(src, dst, scale);
}

}  // namespace qx
