// Mid-size complex transforms and passes of VariantAvxFma, over the 256-bit body.
#include "transform/passes/complex_passes_256_body.h"
#include "transform/passes/passes.h"

namespace qx {
namespace {
using Forward = ComplexPass256<VariantAvxFma, false>;
using Inverse = ComplexPass256<VariantAvxFma, true>;
}  // namespace

// Runs the same body as the V5 member, but the second twiddle product goes into the sum unrounded,
// so the low bits of the result can differ from V5. The stage plan, chunk size and radix-8
// constant are inherited from PassTraits<VariantAvx>; changing them there changes both variants.
void ComplexForwardMidV6(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work) {
  Forward::Mid<false>(src, dst, n, stageTwiddles, bitReverseTable, work, 1.0f);
}
void ComplexInverseMidV6(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work) {
  Inverse::Mid<false>(src, dst, n, stageTwiddles, bitReverseTable, work, 1.0f);
}
// Scaling is chosen at compile time, so a scale of 1.0f still takes the Mid<true> form.
void ComplexInverseMidScaledV6(const float* src, float* dst, unsigned n,
                               const float* stageTwiddles, const std::int32_t* bitReverseTable,
                               void* work, float scale) {
  Inverse::Mid<true>(src, dst, n, stageTwiddles, bitReverseTable, work, scale);
}

void ComplexForwardPassesV6(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode) {
  Forward::Passes(data, n, stageTwiddles, work, mode);
}
// Passes has no scale parameter here, unlike the 128-bit form, so the result is n times the
// normalised inverse and the caller has to apply any 1/n.
void ComplexInversePassesV6(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode) {
  Inverse::Passes(data, n, stageTwiddles, work, mode);
}

}  // namespace qx
