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

// ---- grouped-first-stage transforms and single radix-8 stages ------------------------------
//
// Members of VariantSsse3 (V2), VariantSse2InOrder (V3) and VariantSse41 (V4): the same code
// each, with the tables of BuildStageTwiddlesV2 (V3: BuildStageTwiddlesV3) and the
// BitReverseTable. Forward computes X(k) = sum x(m) e^(-2 pi i k m / n), inverse the same with
// e^(+...); neither scales.

// Four sequences of n points (a power of two from 64 to 131072) at once, sequence L in lane L
// of n input groups of 64 bytes: x_L(g) is the complex value at byte 64g + 8L of src (bytes
// 32-63 of each group are not read; any alignment). dst receives four blocks of n values in
// QuadSplitLayout, block L (at byte 8nL) the spectrum of sequence L in natural order, bit for
// bit ComplexForwardMidV2 / ComplexInverseMidV2 of that sequence. The stages run in dst when
// src differs from it and dst is 16-byte aligned (work untouched), otherwise in work (32n
// bytes, 16-byte aligned, overlapping nothing). src may equal dst; otherwise they must not
// overlap. bitReverseTable is read from entry 1 up to its closing 0.
void ComplexForwardMidAltV2(const float* src, float* dst, std::int64_t n,
                            const float* stageTwiddles, const std::int32_t* bitReverseTable,
                            float* work);
void ComplexInverseMidAltV2(const float* src, float* dst, std::int64_t n,
                            const float* stageTwiddles, const std::int32_t* bitReverseTable,
                            float* work);
void ComplexForwardMidAltV3(const float* src, float* dst, std::int64_t n,
                            const float* stageTwiddles, const std::int32_t* bitReverseTable,
                            float* work);
void ComplexInverseMidAltV3(const float* src, float* dst, std::int64_t n,
                            const float* stageTwiddles, const std::int32_t* bitReverseTable,
                            float* work);
void ComplexForwardMidAltV4(const float* src, float* dst, std::int64_t n,
                            const float* stageTwiddles, const std::int32_t* bitReverseTable,
                            float* work);
void ComplexInverseMidAltV4(const float* src, float* dst, std::int64_t n,
                            const float* stageTwiddles, const std::int32_t* bitReverseTable,
                            float* work);

// The same four transforms with lane L of group g at float 8g + L behind srcRe (real part)
// and srcIm (imaginary part), any alignment each (floats 4-7 of every 8 are not read; srcIm =
// srcRe + 4 reads one dense QuadSplitLayout array of 4n values). Every stage runs in dst
// (32n bytes, 16-byte aligned, overlapping neither input). Same bits as the forms above.
void ComplexForwardMidAltSplitV2(const float* srcRe, const float* srcIm, float* dst, std::int64_t n,
                                 const float* stageTwiddles, const std::int32_t* bitReverseTable);
void ComplexInverseMidAltSplitV2(const float* srcRe, const float* srcIm, float* dst, std::int64_t n,
                                 const float* stageTwiddles, const std::int32_t* bitReverseTable);
void ComplexForwardMidAltSplitV3(const float* srcRe, const float* srcIm, float* dst, std::int64_t n,
                                 const float* stageTwiddles, const std::int32_t* bitReverseTable);
void ComplexInverseMidAltSplitV3(const float* srcRe, const float* srcIm, float* dst, std::int64_t n,
                                 const float* stageTwiddles, const std::int32_t* bitReverseTable);
void ComplexForwardMidAltSplitV4(const float* srcRe, const float* srcIm, float* dst, std::int64_t n,
                                 const float* stageTwiddles, const std::int32_t* bitReverseTable);
void ComplexInverseMidAltSplitV4(const float* srcRe, const float* srcIm, float* dst, std::int64_t n,
                                 const float* stageTwiddles, const std::int32_t* bitReverseTable);

// One twiddled radix-8 step: leg j (complex values j d + t, QuadSplitLayout, 16-byte aligned
// src) times w_j of column t from the 56-float records at twiddles (16-byte aligned, one per
// four columns), then the 8-point DFT of each column, output q of column t at complex index
// q d + t. d = legDistance is a positive multiple of 4; ceil(columns / 4) groups are done, at
// least one. With d = columns = N/8, the last radix-8 segment of the StageTwiddleTable of N
// points and leg j the d-point transform of x(8m + j), the output is the N-point transform.
// Interleaved output (any float alignment; dst may equal src). With a dst that is not 16-byte
// aligned, the real vector of each group's block in source leg 0 is left holding a scratch
// value.
void Radix8StageForwardV2(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                          const float* twiddles);
void Radix8StageInverseV2(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                          const float* twiddles);
void Radix8StageForwardV3(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                          const float* twiddles);
void Radix8StageInverseV3(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                          const float* twiddles);
void Radix8StageForwardV4(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                          const float* twiddles);
void Radix8StageInverseV4(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                          const float* twiddles);
// Output as real parts into dstRe and imaginary parts into dstIm (any float alignment, not
// overlapping src); the source is only read.
void Radix8StageForwardSplitOutV2(const float* src, float* dstRe, float* dstIm,
                                  std::int64_t legDistance, std::int32_t columns,
                                  const float* twiddles);
void Radix8StageInverseSplitOutV2(const float* src, float* dstRe, float* dstIm,
                                  std::int64_t legDistance, std::int32_t columns,
                                  const float* twiddles);
void Radix8StageForwardSplitOutV3(const float* src, float* dstRe, float* dstIm,
                                  std::int64_t legDistance, std::int32_t columns,
                                  const float* twiddles);
void Radix8StageInverseSplitOutV3(const float* src, float* dstRe, float* dstIm,
                                  std::int64_t legDistance, std::int32_t columns,
                                  const float* twiddles);
void Radix8StageForwardSplitOutV4(const float* src, float* dstRe, float* dstIm,
                                  std::int64_t legDistance, std::int32_t columns,
                                  const float* twiddles);
void Radix8StageInverseSplitOutV4(const float* src, float* dstRe, float* dstIm,
                                  std::int64_t legDistance, std::int32_t columns,
                                  const float* twiddles);

}  // namespace qx
