// Alternative complex pass forms. Nothing in the library calls them and no dispatch table holds
// them; each reproduces, bit for bit, the interleaved transform or passes of its variant and
// direction on another data layout. None checks, allocates or reports anything.
#pragma once

#include <cstdint>

namespace qx {

// ---- split-array mid-size transforms and passes --------------------------------------------
//
// Complex data as two arrays of n floats, real parts and imaginary parts:
//
//   re | Re x0 | Re x1 | ... | Re xn-1 |      im | Im x0 | Im x1 | ... | Im xn-1 |
//
// The stages in between run in `work` (8n bytes, overlapping nothing else): QuadSplitLayout in
// the 128-bit members, OctSplitLayout from the second stage on in the 256-bit ones. The arrays
// need only float alignment; work and stageTwiddles need 16-byte (V5, V6: 32-byte) alignment.
// stageTwiddles is the StageTwiddleTable of complex order log2 n from the variant's own
// builder, bitReverseTable the BitReverseTable of that order. Forward computes
// X(k) = sum x(m) e^(-2 pi i k m / n), inverse the same with e^(+...); neither scales.

// Mid-size: natural order in (srcRe, srcIm) and out (dstRe, dstIm); the destination may
// coincide with or overlap the source. n is 8 or a power of two from 16 on (at most 131072 for
// V2 to V4); the 128-bit members read only T(4), T(8), ..., T(n/4) of bitReverseTable, and for
// n = 8 neither table nor work.
// V5, V6: n a power of two from 64 on; only T(8), T(16), ..., T(n/4) are read.
void ComplexForwardMidSplit(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                            std::int32_t n, const float* stageTwiddles,
                            const std::int32_t* bitReverseTable, float* work);
void ComplexInverseMidSplit(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                            std::int32_t n, const float* stageTwiddles,
                            const std::int32_t* bitReverseTable, float* work);
void ComplexForwardMidSplitV2(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexInverseMidSplitV2(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexForwardMidSplitV3(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexInverseMidSplitV3(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexForwardMidSplitV4(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexInverseMidSplitV4(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexForwardMidSplitV5(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexInverseMidSplitV5(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexForwardMidSplitV6(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);
void ComplexInverseMidSplitV6(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                              std::int32_t n, const float* stageTwiddles,
                              const std::int32_t* bitReverseTable, float* work);

// Passes: (re, im) hold x(rev_c(p)) at p on entry and X(k) at k on return; the two arrays do
// not overlap. n is a power of two from 64 to 131072 (V5, V6: to 262144; below 4096 their one
// chunk of 2048 values is the whole array). After the VariantSse2 forward member work holds
// the result in QuadSplitLayout, after the others the input of the last stage.
void ComplexForwardPassesSplit(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                               float* work);
void ComplexInversePassesSplit(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                               float* work);
void ComplexForwardPassesSplitV2(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexInversePassesSplitV2(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexForwardPassesSplitV3(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexInversePassesSplitV3(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexForwardPassesSplitV4(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexInversePassesSplitV4(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexForwardPassesSplitV5(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexInversePassesSplitV5(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexForwardPassesSplitV6(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);
void ComplexInversePassesSplitV6(float* re, float* im, std::int64_t n, const float* stageTwiddles,
                                 float* work);

}  // namespace qx
