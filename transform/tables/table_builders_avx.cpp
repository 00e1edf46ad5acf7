// Table builders of VariantAvx, instantiated under its instruction set.
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/large_tables_body.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/tables/table_builders_body.h"

namespace qx {

// Instantiates the table templates for VariantAvx; the wrappers pass their arguments straight
// through. The large-size ones also hand the template this variant's own level routine, so a level
// whose rows need a further level recurses within code built for the same instruction set.
float* BuildSineTableV5(int order, float* out) { return SineTableBody<VariantAvx>(order, out); }

float* BuildStageTwiddlesV5(int c, const float* sine, int tableOrder, float* out) {
  return StageTwiddlesBody<VariantAvx>(c, sine, tableOrder, out);
}

std::int32_t* BuildBlockedBitReverseTableV5(int k, int b, std::int32_t* out) {
  return BlockedBitReverseTableBody<VariantAvx>(k, b, out);
}
// Entries are 4 times an index. Swap pairs fill the list from the front, fixed points from the
// back, and the slot left between them gets 0: bits = 4 swaps 1 with 2 and keeps 3, giving 4, 8,
// 0, 12, 0.
std::int32_t* BuildBitReverseSwapListV5(int bits, std::int32_t* out) {
  return SwapListBody<VariantAvx>(bits, out);
}

float* BuildForwardSplitTwiddlesV5(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantAvx, true>(order, sine, tableOrder, out);
}
float* BuildInverseSplitTwiddlesV5(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantAvx, false>(order, sine, tableOrder, out);
}

// With 6 tile bits the blocked table's constant 4160 is 1024 swap-list entries of 4 bytes, the
// closing 0 and up to 60 bytes of alignment. Work bytes are the largest single need, not a sum
// over levels.
void LargeSpecSizesV5(int k, int* specBytes, int* initBytes, int* workBytes) {
  LargeSpecSizesBody<VariantAvx, LargeSpecSizesLevelV5>(k, specBytes, initBytes, workBytes);
}
void LargeSpecSizesLevelV5(int k, int* specBytes, int* workBytes) {
  LargeSpecSizesLevelBody<VariantAvx, LargeSpecSizesLevelV5>(k, specBytes, workBytes);
}
float* BuildLargeTablesV5(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd) {
  return LargeTablesBody<VariantAvx, BuildLargeLevelTwiddlesV5>(spec, k, sine, tableOrder, area,
                                                                sineEnd);
}
float* BuildLargeLevelTwiddlesV5(RealSpec* spec, int K, const float* sine, int tableOrder,
                                 int depth, float* out, const float* sineEnd) {
  return LargeLevelTwiddlesBody<VariantAvx, BuildLargeLevelTwiddlesV5>(spec, K, sine, tableOrder,
                                                                       depth, out, sineEnd);
}

}  // namespace qx
