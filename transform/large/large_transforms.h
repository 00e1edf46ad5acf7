// What the real transform drivers call of the large-size path (VariantSse2 members): the
// bit-reversal permutations and the blocked large-size complex transforms. None of these
// checks, allocates or reports anything.
#pragma once

#include <cstdint>

namespace qx {

struct RealSpec;

// n interleaved complex values in place: value j moves to position rev(j) (log2 n bits),
// using the spec's BitReverseTable of complex order log2 n.
void BitReverseInPlace(float* data, int n, const std::int32_t* bitReverseTable);
// dst[rev(j)] = src[j] for n complex values; src and dst are distinct, src is not written.
void BitReverseCopy(const float* src, float* dst, int n, const std::int32_t* bitReverseTable);

// Complex DFT of 2^k interleaved values of src into dst (src may equal dst), natural order.
// Scaled by the spec's scale when its scaleForward (scaleInverse) is set, so the driver does
// not scale again. work: the spec's workBytes, 64-byte aligned.
void ComplexForwardLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work);
void ComplexInverseLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work);

}  // namespace qx
