// What the real transform drivers call of the large-size path (VariantSse2 members): the
// blocked large-size complex transforms of complex orders 17 to 28. The bit-reversal
// permutations they also call are in transform/large/bit_reverse_permutation.h. Nothing here
// checks, allocates or reports.
#pragma once

namespace qx {

struct RealSpec;

// Complex DFT of 2^k interleaved values of src into dst (src may equal dst), natural order.
// Scaled by the RealSpec's scale when its scaleForward (scaleInverse) is set, so the driver does
// not scale again. work: the RealSpec's workBytes, 64-byte aligned.
void ComplexForwardLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work);
void ComplexInverseLarge(const RealSpec* spec, const float* src, float* dst, int k, void* work);

// One level of the above on data, 2^k values in bit-reversed order (a row of the level above):
// its rows, then its column phase with columnTwiddles[depth]. The result is in natural order,
// interleaved at depth 0 and in QuadSplitLayout below (as the level above reads its rows). The
// transforms hand it their rows at depth 1 when the rows are beyond the passes' reach, and it
// hands its own such rows to itself one depth down. Kept out of line, so that a level below the
// top runs as a call of its named routine (once per row of the level above).
[[gnu::noinline]] void ComplexForwardLargeLevel(const RealSpec* spec, float* data, int k, int depth,
                                                void* work);
[[gnu::noinline]] void ComplexInverseLargeLevel(const RealSpec* spec, float* data, int k, int depth,
                                                void* work);

// The 256-bit variants' twins (VariantAvx V5, VariantAvxFma V6), complex orders 19 to 28: rows
// by their passes in OctSplitLayout up to 2^18 values (a level one depth down beyond), 64 x 64
// tiles for every order (tile by tile from the source below order 23 out of place, a copy in
// 64 MiB chunks from there), levels below depth 0 left in OctSplitLayout.
void ComplexForwardLargeV5(const RealSpec* spec, const float* src, float* dst, int k, void* work);
void ComplexInverseLargeV5(const RealSpec* spec, const float* src, float* dst, int k, void* work);
[[gnu::noinline]] void ComplexForwardLargeLevelV5(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);
[[gnu::noinline]] void ComplexInverseLargeLevelV5(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);

void ComplexForwardLargeV6(const RealSpec* spec, const float* src, float* dst, int k, void* work);
void ComplexInverseLargeV6(const RealSpec* spec, const float* src, float* dst, int k, void* work);
[[gnu::noinline]] void ComplexForwardLargeLevelV6(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);
[[gnu::noinline]] void ComplexInverseLargeLevelV6(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);
// The same for VariantSsse3 (V2, complex orders 18 to 28), VariantSse2InOrder (V3, 16 to 28)
// and VariantSse41 (V4, 18 to 28), each with its own thresholds, tiles and callees.
void ComplexForwardLargeV2(const RealSpec* spec, const float* src, float* dst, int k, void* work);
void ComplexInverseLargeV2(const RealSpec* spec, const float* src, float* dst, int k, void* work);
[[gnu::noinline]] void ComplexForwardLargeLevelV2(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);
[[gnu::noinline]] void ComplexInverseLargeLevelV2(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);
void ComplexForwardLargeV3(const RealSpec* spec, const float* src, float* dst, int k, void* work);
void ComplexInverseLargeV3(const RealSpec* spec, const float* src, float* dst, int k, void* work);
[[gnu::noinline]] void ComplexForwardLargeLevelV3(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);
[[gnu::noinline]] void ComplexInverseLargeLevelV3(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);
void ComplexForwardLargeV4(const RealSpec* spec, const float* src, float* dst, int k, void* work);
void ComplexInverseLargeV4(const RealSpec* spec, const float* src, float* dst, int k, void* work);
[[gnu::noinline]] void ComplexForwardLargeLevelV4(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);
[[gnu::noinline]] void ComplexInverseLargeLevelV4(const RealSpec* spec, float* data, int k,
                                                  int depth, void* work);

}  // namespace qx
