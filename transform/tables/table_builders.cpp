// Table builders of VariantSse2, instantiated under its instruction set.
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/large_tables_body.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/tables/table_builders_body.h"

namespace qx {

// Binds the shared table templates to VariantSse2, so its tables are filled by code built for that
// instruction set. The sine table has to exist first, because the stage, split and large builders
// only look values up in it; the bit-reversal builders work from indices alone. For large orders
// LargeSpecSizes gives the room and BuildLargeTables fills it, both walking the same chain of
// levels.
float* BuildSineTable(int order, float* out) { return SineTableBody<VariantSse2>(order, out); }

float* BuildStageTwiddles(int c, const float* sine, int tableOrder, float* out) {
  return StageTwiddlesBody<VariantSse2>(c, sine, tableOrder, out);
}

// Entry i is twice the bit reversal of i over 2^(c-2) indices, and a 0 closes the table: c = 4
// gives 0, 4, 2, 6, 0. Below c = 2 nothing is written and out comes back unchanged.
std::int32_t* BuildBitReverseTable(int c, std::int32_t* out) {
  return BitReverseTableBody<VariantSse2>(c, out);
}
std::int32_t* BuildBlockedBitReverseTable(int k, int b, std::int32_t* out) {
  return BlockedBitReverseTableBody<VariantSse2>(k, b, out);
}
std::int32_t* BuildBitReverseSwapList(int bits, std::int32_t* out) {
  return SwapListBody<VariantSse2>(bits, out);
}

float* BuildForwardSplitTwiddles(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSse2, true>(order, sine, tableOrder, out);
}
float* BuildInverseSplitTwiddles(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSse2, false>(order, sine, tableOrder, out);
}

void LargeSpecSizes(int k, int* specBytes, int* initBytes, int* workBytes) {
  LargeSpecSizesBody<VariantSse2, LargeSpecSizesLevel>(k, specBytes, initBytes, workBytes);
}
void LargeSpecSizesLevel(int k, int* specBytes, int* workBytes) {
  LargeSpecSizesLevelBody<VariantSse2, LargeSpecSizesLevel>(k, specBytes, workBytes);
}
// The tile need is folded into workBytes after the levels are built, because the innermost level
// assigns that field outright and would wipe out an earlier value.
float* BuildLargeTables(RealSpec* spec, int k, const float* sine, int tableOrder,
                        std::int32_t* area, const float* sineEnd) {
  return LargeTablesBody<VariantSse2, BuildLargeLevelTwiddles>(spec, k, sine, tableOrder, area,
                                                               sineEnd);
}
float* BuildLargeLevelTwiddles(RealSpec* spec, int K, const float* sine, int tableOrder, int depth,
                               float* out, const float* sineEnd) {
  return LargeLevelTwiddlesBody<VariantSse2, BuildLargeLevelTwiddles>(spec, K, sine, tableOrder,
                                                                      depth, out, sineEnd);
}

}  // namespace qx
