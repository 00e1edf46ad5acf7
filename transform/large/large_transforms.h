// What the real transform drivers call of the large-size path (VariantSse2 members): the
// blocked large-size complex transforms. The bit-reversal permutations they also call are in
// transform/large/bit_reverse_permutation.h. Nothing here checks, allocates or reports.
#pragma once

namespace qx {

struct RealSpec;

// Complex DFT of 2^k interleaved values of src into dst (src may equal dst), natural order.
// Scaled by the spec's scale when its scaleForward (scaleInverse) is set, so the driver does
// not scale again. work: the spec's workBytes, 64-byte aligned.
void ComplexForwardLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work);
void ComplexInverseLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work);

}  // namespace qx
