// Mid-size complex transforms and passes of VariantAvx, over the 256-bit body.
#include "transform/passes/complex_passes_256_body.h"
#include "transform/passes/passes.h"

namespace qx {
namespace {
using Forward = ComplexPass256<VariantAvx, false>;
using Inverse = ComplexPass256<VariantAvx, true>;
}  // namespace

// Forward and Inverse differ only in the second template argument, and both aliases are local to
// this file, so the FMA file can use the same names for its own variant. Mid<false> is the
// unscaled form; 1.0f merely fills the scale parameter.
void ComplexForwardMidV5(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work) {
  Forward::Mid<false>(src, dst, n, stageTwiddles, bitReverseTable, work, 1.0f);
}
void ComplexInverseMidV5(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work) {
  Inverse::Mid<false>(src, dst, n, stageTwiddles, bitReverseTable, work, 1.0f);
}
// A forward and an unscaled inverse transform together return n times the input, so a caller who
// wants the input back passes 1/n here: 0.015625 for n = 64.
void ComplexInverseMidScaledV5(const float* src, float* dst, unsigned n,
                               const float* stageTwiddles, const std::int32_t* bitReverseTable,
                               void* work, float scale) {
  Inverse::Mid<true>(src, dst, n, stageTwiddles, bitReverseTable, work, scale);
}

// There is no bitReverseTable parameter because data must already be in bit-reversed order.
void ComplexForwardPassesV5(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode) {
  Forward::Passes(data, n, stageTwiddles, work, mode);
}
void ComplexInversePassesV5(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode) {
  Inverse::Passes(data, n, stageTwiddles, work, mode);
}

}  // namespace qx
