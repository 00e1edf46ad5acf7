// Split-array mid-size transforms and passes of VariantSsse3.
#include "transform/passes_alt/passes_alt.h"
#include "transform/passes_alt/split_array_body.h"

namespace qx {
namespace {
// Binds the shared split-array template to the VariantSsse3 traits, with kInverse fixing the
// direction at compile time. The four functions only widen n and forward their pointers, so the
// arithmetic is in the shared body. Real and imaginary parts stay in separate arrays throughout.
template <bool kInverse>
using Split = SplitArray<SplitArrayTraits<VariantSsse3>, kInverse>;
}  // namespace

void ComplexForwardMidSplitV2(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work) {
  // n must not be negative: the cast to an unsigned type would turn it into a huge count.
  Split<false>::Mid(srcRe, srcIm, dstRe, dstIm, static_cast<std::size_t>(n), stageTwiddles,
                    bitReverseTable, work);
}

void ComplexInverseMidSplitV2(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work) {
  Split<true>::Mid(srcRe, srcIm, dstRe, dstIm, static_cast<std::size_t>(n), stageTwiddles,
                   bitReverseTable, work);
}

void ComplexForwardPassesSplitV2(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work) {
  // kForwardPassesCopyOut is false for VariantSsse3, so the last stage writes re and im directly.
  Split<false>::Passes(re, im, static_cast<std::size_t>(n), stageTwiddles, work);
}

void ComplexInversePassesSplitV2(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work) {
  Split<true>::Passes(re, im, static_cast<std::size_t>(n), stageTwiddles, work);
}

}  // namespace qx
