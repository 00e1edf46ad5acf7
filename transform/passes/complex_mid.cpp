// Mid-size complex transforms of VariantSse2.
#include "transform/passes/complex_passes_impl.h"
#include "transform/passes/passes.h"

namespace qx {
namespace {
using Sse2Pass = PassTraits<VariantSse2>;
}  // namespace

// The direction is the second template argument of ComplexPass, so it is fixed at compile time and
// costs no run-time test.
void ComplexForwardMid(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                       const std::int32_t* bitReverseTable, void* work) {
  ComplexPass<Sse2Pass, false>::Mid<false>(src, dst, n, stageTwiddles, bitReverseTable, work,
                                           1.0f);
}

void ComplexInverseMid(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                       const std::int32_t* bitReverseTable, void* work) {
  // Mid<false> is the unscaled form; 1.0f merely fills the scale parameter, and any normalization
  // is left to the caller.
  ComplexPass<Sse2Pass, true>::Mid<false>(src, dst, n, stageTwiddles, bitReverseTable, work,
                                          1.0f);
}

void ComplexInverseMidScaled(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                             const std::int32_t* bitReverseTable, void* work, float scale) {
  // Mid<true> applies the caller's scale within the transform, which saves a separate pass over
  // dst.
  ComplexPass<Sse2Pass, true>::Mid<true>(src, dst, n, stageTwiddles, bitReverseTable, work,
                                         scale);
}

}  // namespace qx
