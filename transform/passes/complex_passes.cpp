// Passes on bit-reversed data of VariantSse2.
#include "transform/passes/complex_passes_impl.h"
#include "transform/passes/passes.h"

namespace qx {
namespace {
using Sse2Pass = PassTraits<VariantSse2>;
}  // namespace

// Works in place on data that must already be in bit-reversed order; mode is handed on unchanged
// to choose the result layout.
void ComplexForwardPasses(float* data, unsigned n, const float* stageTwiddles, void* work,
                          std::int32_t mode) {
  ComplexPass<Sse2Pass, false>::Passes<false>(data, n, stageTwiddles, work, mode, 1.0f);
}

void ComplexInversePasses(float* data, unsigned n, const float* stageTwiddles, void* work,
                          std::int32_t mode) {
  // Differs from the forward call only in the direction argument, and leaves the values unscaled.
  ComplexPass<Sse2Pass, true>::Passes<false>(data, n, stageTwiddles, work, mode, 1.0f);
}

void ComplexInversePassesScaled(float* data, unsigned n, const float* stageTwiddles, void* work,
                                std::int32_t mode, float scale) {
  // The true given to Passes turns scaling on, so scale takes effect here.
  ComplexPass<Sse2Pass, true>::Passes<true>(data, n, stageTwiddles, work, mode, scale);
}

}  // namespace qx
