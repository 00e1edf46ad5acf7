// Complex FFT passes: the mid-size complex transforms (bit reversal folded into the first
// radix-4 stage) and the radix-4/radix-8 passes on data already in bit-reversed order.
//
// Between stages the data is in QuadSplitLayout: per four consecutive complex values, their
// four real parts, then their four imaginary parts (one 32-byte group).
//
//   group g:  | Re 4g | Re 4g+1 | Re 4g+2 | Re 4g+3 | Im 4g | Im 4g+1 | Im 4g+2 | Im 4g+3 |
//
// None of these routines checks, allocates or reports anything. Forward transforms compute
// X(k) = sum x(m) e^(-2 pi i k m / n), inverse ones the same with e^(+...); only the *Scaled
// forms scale.
// Both directions read the forward StageTwiddleTable (cos, -sin) of complex order log2 n.
#pragma once

#include <cstdint>

namespace qx {

// n interleaved complex values of src into dst, natural order in and out. n is 8, 16 or a
// power of two from 32 upward. src may equal dst; otherwise the two must not overlap.
// stageTwiddles is read for n >= 16, bitReverseTable for n >= 32. work (8n bytes, 16-byte
// aligned) is used only for n >= 32 when src equals dst or dst is not 16-byte aligned; it may
// be null otherwise.
void ComplexForwardMid(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                       const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMid(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                       const std::int32_t* bitReverseTable, void* work);
// ComplexInverseMid with every output value then multiplied by scale (scale * value, rounded
// once), done as the last stage stores it: the bits of ComplexInverseMid followed by that
// multiply, without a second pass over dst.
void ComplexInverseMidScaled(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                             const std::int32_t* bitReverseTable, void* work, float scale);

// In place on n interleaved complex values in bit-reversed order (n a power of two >= 64).
// mode 1 leaves the result interleaved in natural order; any other mode leaves it in
// QuadSplitLayout. work (8n bytes, 16-byte aligned) is used only when data is not 16-byte
// aligned.
void ComplexForwardPasses(float* data, unsigned n, const float* stageTwiddles, void* work,
                          std::int32_t mode);
void ComplexInversePasses(float* data, unsigned n, const float* stageTwiddles, void* work,
                          std::int32_t mode);
// ComplexInversePasses with every output value then multiplied by scale, in the last stage.
void ComplexInversePassesScaled(float* data, unsigned n, const float* stageTwiddles, void* work,
                                std::int32_t mode, float scale);

// The members of VariantSsse3 (V2), VariantSse2InOrder (V3) and VariantSse41 (V4): one family
// with the same contracts, for n up to 131072, under the stage plan of BuildStageTwiddlesV2
// (radix-4 stages first, then radix 8; the same tables for all three). Their bits equal the
// VariantSse2 members' where the two plans agree (n = 8 to 64, 2048, 16384, 65536).
void ComplexForwardMidV2(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidV2(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidScaledV2(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                               const std::int32_t* bitReverseTable, void* work, float scale);
void ComplexForwardPassesV2(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexInversePassesV2(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexInversePassesScaledV2(float* data, unsigned n, const float* stageTwiddles, void* work,
                                  std::int32_t mode, float scale);
void ComplexForwardMidV3(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidV3(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidScaledV3(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                               const std::int32_t* bitReverseTable, void* work, float scale);
void ComplexForwardPassesV3(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexInversePassesV3(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexInversePassesScaledV3(float* data, unsigned n, const float* stageTwiddles, void* work,
                                  std::int32_t mode, float scale);
void ComplexForwardMidV4(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidV4(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidScaledV4(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                               const std::int32_t* bitReverseTable, void* work, float scale);
void ComplexForwardPassesV4(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexInversePassesV4(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexInversePassesScaledV4(float* data, unsigned n, const float* stageTwiddles, void* work,
                                  std::int32_t mode, float scale);

// The 256-bit members: VariantAvx (V5) and VariantAvxFma (V6, fused twiddle products). They
// run the AVX stage plan on the AVX StageTwiddleTable (BuildStageTwiddlesV5/V6) and work in
// OctSplitLayout from their second stage on.
//
// Mid-size: n a power of two from 64 to 262144, src equal to dst or disjoint, any 4-byte
// alignment. The first stage reads only T(16), T(32), ..., T(n/4) of bitReverseTable. work
// (8n bytes, 32-byte aligned) is used when src equals dst or dst is not 32-byte aligned;
// otherwise it is not touched and may be null.
void ComplexForwardMidV5(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidV5(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidScaledV5(const float* src, float* dst, unsigned n,
                               const float* stageTwiddles, const std::int32_t* bitReverseTable,
                               void* work, float scale);
void ComplexForwardMidV6(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidV6(const float* src, float* dst, unsigned n, const float* stageTwiddles,
                         const std::int32_t* bitReverseTable, void* work);
void ComplexInverseMidScaledV6(const float* src, float* dst, unsigned n,
                               const float* stageTwiddles, const std::int32_t* bitReverseTable,
                               void* work, float scale);

// Passes: n a power of two of at least 4096, in bit-reversed order, in place. mode 1 leaves
// the result interleaved, any other mode in OctSplitLayout. work (8n bytes, 32-byte aligned,
// not overlapping data) is used only when data is not 32-byte aligned.
void ComplexForwardPassesV5(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexInversePassesV5(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexForwardPassesV6(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);
void ComplexInversePassesV6(float* data, unsigned n, const float* stageTwiddles, void* work,
                            std::int32_t mode);

}  // namespace qx
