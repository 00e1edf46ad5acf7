// Stage twiddle tables of the complex cores.
//
// A complex FFT of N = 2^c points runs as radix-4 and radix-8 stages on bit-reversed data,
// following its variant's stage plan (TableTraits<V>::kPlans[c], transform/tables/table_traits.h).
// The first stage is radix 4 and has no twiddles. Every later stage, of radix R and span E
// (the length of the transforms it forms), owns one segment of the table, in plan order from
// float 0, without gaps. A segment holds, for k = 0 ... E/R - 1 and j = 1 ... R - 1, the factor
// w^(jk) = e^(-2 pi i jk / E) as cos(2 pi jk / E) and -sin(2 pi jk / E) (forward; the inverse
// passes conjugate in use), grouped by G consecutive k:
//
//   segment = group 0, group 1, ...           (E / R / G groups)
//   group g = | j=1: G cos | j=1: G -sin | j=2: G cos | j=2: G -sin | ... | j=R-1: G -sin |
//             (each run of G lists k = G*g ... G*g + G - 1 in increasing order)
//
// G is 4 in the 128-bit variants. The AVX variants use G = 4 for the span-16 stage and G = 8
// for every later stage. A radix-4 segment holds 1.5 E floats, a radix-8 segment 1.75 E; the
// whole table holds 2N - 8 floats whatever the plan.
#pragma once

#include <cstddef>

namespace qx {

// Writes the StageTwiddleTable of complex order c at out (64-byte aligned) from the SineTable
// `sine` of order tableOrder (>= c). Returns out + 8 * 2^c bytes rounded up to a multiple of 64;
// for c <= 3 writes nothing and returns out.
float* BuildStageTwiddles(int c, const float* sine, int tableOrder, float* out);  // VariantSse2
float* BuildStageTwiddlesV2(int c, const float* sine, int tableOrder,
                            float* out);  // VariantSsse3, VariantSse41
float* BuildStageTwiddlesV3(int c, const float* sine, int tableOrder,
                            float* out);  // VariantSse2InOrder
float* BuildStageTwiddlesV5(int c, const float* sine, int tableOrder, float* out);  // VariantAvx
float* BuildStageTwiddlesV6(int c, const float* sine, int tableOrder, float* out);  // VariantAvxFma

// Floats in the segment of a twiddled stage of radix R and span E.
constexpr std::ptrdiff_t StageSegmentFloats(int radix, std::ptrdiff_t span) {
  return span / radix * (radix - 1) * 2;
}

}  // namespace qx
