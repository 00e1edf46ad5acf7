// Bit-reversal index tables. rev_b(i) is i with its low b bits reversed.
//
// BitReverseTable of complex order c (c >= 2), M = 2^(c-2) int32 entries and an end mark:
//
//   entry i (0 <= i < M)   2 * rev_(c-2)(i)
//   entry M                0
//
// BlockedBitReverseTable of complex order k and tile order b (2^b x 2^b tiles):
//
//   slice table   2^(k-2b) entries   rev_(k-2b)(i) * 2^b     (no end mark)
//   swap list     of 2b bits, directly after the slice table
//
// Swap list of `bits` bits, M = 2^(bits-2), slots 0 ... M:
//
//   | 4a 4r | 4a 4r | ... | 0 | 4f ... (fixed points, decreasing f) | 0 |
//     P pairs, a < r = rev(a),  slot 2P    slots 2P+1 ... M-1          slot M
//     increasing a
//
// A reader takes pairs until the first 0, then fixed points until the final 0. a = 0 appears
// neither as a pair nor as a fixed point.
#pragma once

#include <cstdint>

namespace qx {

// Writes the BitReverseTable of order c at out; returns out + 4 * (2^(c-2) + 1) bytes rounded up
// to a multiple of 64. For c < 2 writes nothing and returns out.
std::int32_t* BuildBitReverseTable(
    int c, std::int32_t* out);  // VariantSse2, VariantSsse3, VariantSse41, VariantAvx
std::int32_t* BuildBitReverseTableV3(int c, std::int32_t* out);  // VariantSse2InOrder
std::int32_t* BuildBitReverseTableV6(int c, std::int32_t* out);  // VariantAvxFma

// Writes the slice table of order k with tile order b at out, then the swap list of 2b bits
// right after it; returns what the swap-list builder returns.
std::int32_t* BuildBlockedBitReverseTable(
    int k, int b, std::int32_t* out);  // VariantSse2, VariantSsse3, VariantSse41
std::int32_t* BuildBlockedBitReverseTableV3(int k, int b, std::int32_t* out);  // VariantSse2InOrder
std::int32_t* BuildBlockedBitReverseTableV5(int k, int b, std::int32_t* out);  // VariantAvx
std::int32_t* BuildBlockedBitReverseTableV6(int k, int b, std::int32_t* out);  // VariantAvxFma

// Writes the M + 1 slots of the swap list of `bits` bits at out; returns out + 4 * (M + 1) bytes
// rounded up to a multiple of 64. For bits < 2 writes nothing and returns out.
std::int32_t* BuildBitReverseSwapList(
    int bits, std::int32_t* out);  // VariantSse2, VariantSsse3, VariantSse41
std::int32_t* BuildBitReverseSwapListV3(int bits, std::int32_t* out);  // VariantSse2InOrder
std::int32_t* BuildBitReverseSwapListV5(int bits, std::int32_t* out);  // VariantAvx
std::int32_t* BuildBitReverseSwapListV6(int bits, std::int32_t* out);  // VariantAvxFma

}  // namespace qx
