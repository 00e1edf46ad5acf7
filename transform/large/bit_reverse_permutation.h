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

// The uncalled members of the other variants: the same code per variant (the 256-bit copies
// with a vzeroupper on exit). VariantSsse3 (V2) and VariantSse2InOrder (V3) keep the plain
// members' names; from VariantSse41 (V4) on the copies are named as below and count in 64 bits.
void PermuteBySwapListInPlace32V2(float* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace32BV2(float* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace64V2(double* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace64BV2(double* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace128V2(double* data, int count, const std::int32_t* list);
void PermuteBySwapListCopy32V2(const float* src, float* dst, int count, const std::int32_t* list);
void PermuteBySwapListCopy64V2(const double* src, double* dst, int count, const std::int32_t* list);
void BitReverseInPlace32V2(float* data, int n, const std::int32_t* table);
void BitReverseCopy32V2(const float* src, float* dst, int n, const std::int32_t* table);
void BitReverseInPlace64V2(double* data, int n, const std::int32_t* table);
void BitReverseCopy64V2(const double* src, double* dst, int n, const std::int32_t* table);
void BitReverseInPlace128V2(double* data, int n, const std::int32_t* table);
void BitReverseCopy128V2(const double* src, double* dst, int n, const std::int32_t* table);

void PermuteBySwapListInPlace32V3(float* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace32BV3(float* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace64V3(double* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace64BV3(double* data, int count, const std::int32_t* list);
void PermuteBySwapListInPlace128V3(double* data, int count, const std::int32_t* list);
void PermuteBySwapListCopy32V3(const float* src, float* dst, int count, const std::int32_t* list);
void PermuteBySwapListCopy64V3(const double* src, double* dst, int count, const std::int32_t* list);
void BitReverseInPlace32V3(float* data, int n, const std::int32_t* table);
void BitReverseCopy32V3(const float* src, float* dst, int n, const std::int32_t* table);
void BitReverseInPlace64V3(double* data, int n, const std::int32_t* table);
void BitReverseCopy64V3(const double* src, double* dst, int n, const std::int32_t* table);
void BitReverseInPlace128V3(double* data, int n, const std::int32_t* table);
void BitReverseCopy128V3(const double* src, double* dst, int n, const std::int32_t* table);

void PermuteBySwapList32V4(float* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList32V4(float* data, std::int64_t count, const std::int32_t* list);
void PermuteBySwapList64V4(double* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList64V4(double* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList128V4(double* data, std::int64_t count, const std::int32_t* list);
void PermuteCopyBySwapList32V4(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list);
void PermuteCopyBySwapList64V4(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list);
void BitReverseInPlace32V4(float* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy32V4(const float* src, float* dst, std::int64_t n, const std::int32_t* table);
void BitReverseInPlace64V4(double* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy64V4(const double* src, double* dst, std::int64_t n, const std::int32_t* table);
void BitReverseInPlace128V4(double* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy128V4(const double* src, double* dst, std::int64_t n, const std::int32_t* table);

void PermuteBySwapList32V5(float* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList32V5(float* data, std::int64_t count, const std::int32_t* list);
void PermuteBySwapList64V5(double* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList64V5(double* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList128V5(double* data, std::int64_t count, const std::int32_t* list);
void PermuteCopyBySwapList32V5(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list);
void PermuteCopyBySwapList64V5(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list);
void BitReverseInPlace32V5(float* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy32V5(const float* src, float* dst, std::int64_t n, const std::int32_t* table);
void BitReverseInPlace64V5(double* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy64V5(const double* src, double* dst, std::int64_t n, const std::int32_t* table);
void BitReverseInPlace128V5(double* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy128V5(const double* src, double* dst, std::int64_t n, const std::int32_t* table);

void PermuteBySwapList32V6(float* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList32V6(float* data, std::int64_t count, const std::int32_t* list);
void PermuteBySwapList64V6(double* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList64V6(double* data, std::int64_t count, const std::int32_t* list);
void PermuteBlockBySwapList128V6(double* data, std::int64_t count, const std::int32_t* list);
void PermuteCopyBySwapList32V6(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list);
void PermuteCopyBySwapList64V6(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list);
void BitReverseInPlace32V6(float* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy32V6(const float* src, float* dst, std::int64_t n, const std::int32_t* table);
void BitReverseInPlace64V6(double* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy64V6(const double* src, double* dst, std::int64_t n, const std::int32_t* table);
void BitReverseInPlace128V6(double* data, std::int64_t n, const std::int32_t* table);
void BitReverseCopy128V6(const double* src, double* dst, std::int64_t n, const std::int32_t* table);

}  // namespace qx
