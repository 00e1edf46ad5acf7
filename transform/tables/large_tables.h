// Tables of the large-size complex transforms: the bit-reversal table, the stage twiddles of
// the innermost row length and one ColumnTwiddleTable per level, with their sizes.
//
// A level of complex order K has n = kSplitOrder[K] column bits, s = K - n, L = 2^s (the row
// length), B = kColumnBlockOrder[K], C = 2^(B-n) columns per gathered block and L/C blocks
// (TableTraits<V>, transform/tables/table_traits.h). When s is above the variant's direct limit the
// rows are a level of their own (depth + 1); otherwise they use the StageTwiddleTable of s.
//
// Large-band area of a spec, from spec + 136:
//
//   | bit-reversal table | stage twiddles (s_in) | column table, level 1 | column table, level 0 |
//     Plain or blocked     8 * 2^s_in bytes        4 * 2^s0 bytes          4 * 2^k bytes
//     (next 64-byte        (innermost rows)        (only when level 0's
//     boundary)                                    rows s0 need a level)
//
// ColumnTwiddleTable of a level: blocks b = 0 ... L/C - 1 one after another, D = b * C. Each
// block holds its column stages in order: done = 0; while done < n the radix is 4 if n - done
// is 2, 4 or 6, else 8. A stage with `done` bits before it and radix R has t = C * 2^done
// positions; position x stands for m = D + (x mod C) + L * floor(x / C) in transforms of span
// E = L * 2^done * R. Its factors w^(jm) = e^(-2 pi i jm / E) are grouped by G consecutive x
// (G = kColumnGroup):
//
//   group = | j=1: G cos | j=1: G -sin | ... | j=R-1: G cos | j=R-1: G -sin |
//
// The last stage (radix 4, n - done = 2) stores only x < t/2 and only j = 1, 2. Stage sizes in
// floats: radix 8 14t, radix 4 6t, last radix 4 2t; a level holds 2^K - 2L floats in the
// 2^K it reserves.
#pragma once

#include "transform/front_end/real_spec.h"

namespace qx {

// Bytes of the large-band area (*specBytes, without header and split tables), 0 init bytes and
// the work bytes (*workBytes, before the 64 bytes of alignment room the size query adds), for
// a complex order k of the variant's large band. The Level members handle one level; the rows
// of a level beyond the direct limit are sized by the Level member, which does the same for
// its own rows. The Level members here and below are kept out of line, so that each deeper
// level runs as a call of its named routine.
void LargeSpecSizes(int k, int* specBytes, int* initBytes, int* workBytes);
void LargeSpecSizesV2(int k, int* specBytes, int* initBytes, int* workBytes);
void LargeSpecSizesV3(int k, int* specBytes, int* initBytes, int* workBytes);
void LargeSpecSizesV4(int k, int* specBytes, int* initBytes, int* workBytes);
void LargeSpecSizesV5(int k, int* specBytes, int* initBytes, int* workBytes);
void LargeSpecSizesV6(int k, int* specBytes, int* initBytes, int* workBytes);
[[gnu::noinline]] void LargeSpecSizesLevel(int k, int* specBytes, int* workBytes);
[[gnu::noinline]] void LargeSpecSizesLevelV2(int k, int* specBytes, int* workBytes);
[[gnu::noinline]] void LargeSpecSizesLevelV3(int k, int* specBytes, int* workBytes);
[[gnu::noinline]] void LargeSpecSizesLevelV4(int k, int* specBytes, int* workBytes);
[[gnu::noinline]] void LargeSpecSizesLevelV5(int k, int* specBytes, int* workBytes);
[[gnu::noinline]] void LargeSpecSizesLevelV6(int k, int* specBytes, int* workBytes);

// Builds the large-band area at `area` (spec + 136) for complex order k: the bit-reversal table,
// then every level. Sets the RealSpec's stageTwiddles, columnTwiddles and workBytes
// (bitReverseTable is the caller's: it is `area`). Returns the first address after level 0's
// reservation (64-byte aligned). The sine table is the RealSpec's (table order = the RealSpec's
// order) at every level; sineEnd is passed down and not read.
float* BuildLargeTables(RealSpec* spec, int k, const float* sine, int tableOrder,
                        std::int32_t* area, const float* sineEnd);
float* BuildLargeTablesV2(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd);
float* BuildLargeTablesV3(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd);
float* BuildLargeTablesV4(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd);
float* BuildLargeTablesV5(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd);
float* BuildLargeTablesV6(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd);

// Builds level `depth` of order K (and, first, everything below it, through itself at depth + 1)
// at out; returns the end of its reservation. BuildLargeTables builds level 0 through it.
[[gnu::noinline]] float* BuildLargeLevelTwiddles(RealSpec* spec, int K, const float* sine,
                                                 int tableOrder, int depth, float* out,
                                                 const float* sineEnd);
[[gnu::noinline]] float* BuildLargeLevelTwiddlesV2(RealSpec* spec, int K, const float* sine,
                                                   int tableOrder, int depth, float* out,
                                                   const float* sineEnd);
[[gnu::noinline]] float* BuildLargeLevelTwiddlesV3(RealSpec* spec, int K, const float* sine,
                                                   int tableOrder, int depth, float* out,
                                                   const float* sineEnd);
[[gnu::noinline]] float* BuildLargeLevelTwiddlesV4(RealSpec* spec, int K, const float* sine,
                                                   int tableOrder, int depth, float* out,
                                                   const float* sineEnd);
[[gnu::noinline]] float* BuildLargeLevelTwiddlesV5(RealSpec* spec, int K, const float* sine,
                                                   int tableOrder, int depth, float* out,
                                                   const float* sineEnd);
[[gnu::noinline]] float* BuildLargeLevelTwiddlesV6(RealSpec* spec, int K, const float* sine,
                                                   int tableOrder, int depth, float* out,
                                                   const float* sineEnd);

}  // namespace qx
