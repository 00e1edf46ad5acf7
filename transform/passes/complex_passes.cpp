// Passes on bit-reversed data of VariantSse2.
#include "transform/passes/complex_passes_impl.h"
#include "transform/passes/passes.h"

namespace qx {
namespace {
using Sse2Pass = PassTraits<VariantSse2>;
}  // namespace

void ComplexForwardPasses(float* data, unsigned n, const float* stageTwiddles, void* work,
                          std::int32_t mode) {
  ComplexPass<Sse2Pass, false>::Passes(data, n, stageTwiddles, work, mode);
}

void ComplexInversePasses(float* data, unsigned n, const float* stageTwiddles, void* work,
                          std::int32_t mode) {
  ComplexPass<Sse2Pass, true>::Passes(data, n, stageTwiddles, work, mode);
}

}  // namespace qx
