// Complex passes and mid-size transforms of VariantSsse3.
#include "transform/passes/complex_passes_impl.h"
#include "transform/passes/passes.h"

namespace qx {
namespace {
using Pass = PassTraits<VariantSsse3>;
}  // namespace

// Pass takes its vector operations, radix-8 constant and size thresholds from
// PassTraits<VariantSse2>; only the stage plan and the prefetch distance are its own.
// stageTwiddles must therefore follow the V2 plan, since a table built for another plan would not
// line up with the stages.
void ComplexForwardMidV2(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work) {
  ComplexPass<Pass, false>::Mid<false>(src, dst, n, stageTwiddles, bitReverseTable, work, 1.0f);
}

void ComplexInverseMidV2(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work) {
  ComplexPass<Pass, true>::Mid<false>(src, dst, n, stageTwiddles, bitReverseTable, work, 1.0f);
}

// The only Mid entry of this variant that passes the caller's scale on; the other two use the
// unscaled instantiation.
void ComplexInverseMidScaledV2(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                               const std::int32_t* bitReverseTable, void* work, float scale) {
  ComplexPass<Pass, true>::Mid<true>(src, dst, n, stageTwiddles, bitReverseTable, work, scale);
}

// The first stage prefetches 256 bytes ahead, which is 32 complex values or eight QuadSplitLayout
// groups.
void ComplexForwardPassesV2(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode) {
  ComplexPass<Pass, false>::Passes<false>(data, n, stageTwiddles, work, mode, 1.0f);
}

void ComplexInversePassesV2(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode) {
  ComplexPass<Pass, true>::Passes<false>(data, n, stageTwiddles, work, mode, 1.0f);
}

// With scale = 1/n this undoes ComplexForwardPassesV2, provided its output is first put back into
// bit-reversed order.
void ComplexInversePassesScaledV2(float* data, unsigned n, const float* stageTwiddles, void* work,
                                  std::int32_t mode, float scale) {
  ComplexPass<Pass, true>::Passes<true>(data, n, stageTwiddles, work, mode, scale);
}

}  // namespace qx
