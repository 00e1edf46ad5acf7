// Split-array mid-size transforms and passes of VariantAvxFma (fused twiddle products).
#include "transform/passes_alt/passes_alt.h"
#include "transform/passes_alt/split_array_256_body.h"

namespace qx {
namespace {
// Binds the shared 256-bit template to one variant; the entry points differ in direction and in
// whether the first stage permutes its input through a table.
template <bool kInverse>
using Split = SplitArray256<VariantAvxFma, kInverse>;
}  // namespace

// The source is read completely into work before the last stage writes, so both array pairs may
// coincide. For n = 64 the table is read at 8 and 16, and the zero at 16 ends the first stage.
void ComplexForwardMidSplitV6(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work) {
  Split<false>::Mid(srcRe, srcIm, dstRe, dstIm, static_cast<std::size_t>(n), stageTwiddles,
                    bitReverseTable, work);
}

void ComplexInverseMidSplitV6(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work) {
  Split<true>::Mid(srcRe, srcIm, dstRe, dstIm, static_cast<std::size_t>(n), stageTwiddles,
                   bitReverseTable, work);
}

// No table is passed because re and im already hold bit-reversed values.
void ComplexForwardPassesSplitV6(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work) {
  Split<false>::Passes(re, im, static_cast<std::size_t>(n), stageTwiddles, work);
}

// As in the forward form, work needs 8n bytes, 32-byte aligned, apart from re and im.
void ComplexInversePassesSplitV6(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work) {
  Split<true>::Passes(re, im, static_cast<std::size_t>(n), stageTwiddles, work);
}

}  // namespace qx
