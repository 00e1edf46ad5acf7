// Bit-reversal permutations: element i of an array of 2^c elements moves to position rev_c(i)
// (its low c bits reversed); the permutation is its own inverse. Elements are moved bit for bit.
//
// Table members take the BitReverseTable of order log2 n and work in 4 x 4 groups of elements;
// n is 8 or a power of two of at least 16 (n = 4 exchanges elements 1 and 2, n <= 2 leaves the
// order as it is; n = 8 reads no table). Swap-list members permute a block of count = 2^b
// elements with the swap list of b bits (see bit_reverse_table.h); count < 4 is the identity.
// Copying members need distinct, non-overlapping arrays. Nothing is checked or reported.
//
// The plain names move 8-byte elements (interleaved complex floats); the suffixes 32, 64 and 128
// name the element size in bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// 8-byte elements, the members the transforms call.
void BitReverseInPlace(float* data, int n, const std::int32_t* table);
void BitReverseCopy(const float* src, float* dst, int n, const std::int32_t* table);
void PermuteBlockBySwapList(float* block, int count, const std::int32_t* list);

// The members the 256-bit variants' large-size transforms call: the same permutations (n and
// count as 64-bit counts), with the upper halves of the vector registers cleared on return.
void BitReverseInPlaceV5(float* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopyV5(const float* src, float* dst, std::int64_t n, const std::int32_t* table);
void PermuteBlockBySwapListV5(float* block, std::int64_t count, const std::int32_t* list);
void BitReverseInPlaceV6(float* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopyV6(const float* src, float* dst, std::int64_t n, const std::int32_t* table);
void PermuteBlockBySwapListV6(float* block, std::int64_t count, const std::int32_t* list);

// The other members of the family (no caller in the library).
void PermuteBySwapListInPlace32(float* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace32B(float* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace64(double* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace64B(double* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace128(double* data, int count, const std::int32_t* list);
void PermuteBySwapListCopy32(const float* src, float* dst, int count, const std::int32_t* list);
void PermuteBySwapListCopy64(const double* src, double* dst, int count, const std::int32_t* list);
void BitReverseInPlace32(float* data, int n, const std::int32_t* table);
void BitReverseCopy32(const float* src, float* dst, int n, const std::int32_t* table);
void BitReverseInPlace64(double* data, int n, const std::int32_t* table);
void BitReverseCopy64(const double* src, double* dst, int n, const std::int32_t* table);
void BitReverseInPlace128(double* data, int n, const std::int32_t* table);
void BitReverseCopy128(const double* src, double* dst, int n, const std::int32_t* table);

// The members the large-size transforms of VariantSsse3 (V2), VariantSse2InOrder (V3) and
// VariantSse41 (V4) call: the same permutations, with 64-bit counts.
void BitReverseInPlaceV2(float* data, std::ptrdiff_t n, const std::int32_t* table);
void BitReverseCopyV2(const float* src, float* dst, std::ptrdiff_t n, const std::int32_t* table);
void PermuteBlockBySwapListV2(float* block, std::ptrdiff_t count, const std::int32_t* list);
void BitReverseInPlaceV3(float* data, std::ptrdiff_t n, const std::int32_t* table);
void BitReverseCopyV3(const float* src, float* dst, std::ptrdiff_t n, const std::int32_t* table);
void PermuteBlockBySwapListV3(float* block, std::ptrdiff_t count, const std::int32_t* list);
void BitReverseInPlaceV4(float* data, std::ptrdiff_t n, const std::int32_t* table);
void BitReverseCopyV4(const float* src, float* dst, std::ptrdiff_t n, const std::int32_t* table);
void PermuteBlockBySwapListV4(float* block, std::ptrdiff_t count, const std::int32_t* list);

}  // namespace qx
