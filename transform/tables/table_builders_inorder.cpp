// Table builders of VariantSse2InOrder, instantiated under its instruction set.
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/large_tables_body.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/tables/table_builders_body.h"

namespace qx {

// Gives the table code of the in-order SSE2 variant external names whose suffix 3 is its dispatch
// slot. Each function passes its arguments unchanged to a body template, and the variant tag
// selects the stage plans, layouts and thresholds in TableTraits. The sine table has to exist
// before the stage, split and large-size builders run, because they take it as input.
float* BuildSineTableV3(int order, float* out) {
  return SineTableBody<VariantSse2InOrder>(order, out);
}

// The tag selects the SSSE3 plan rule here: for c = 7, 5 bits remain after the first stage, giving
// radix 4, then 3 remain, giving radix 8, so the plan is 4, 4, 8.
float* BuildStageTwiddlesV3(int c, const float* sine, int tableOrder, float* out) {
  return StageTwiddlesBody<VariantSse2InOrder>(c, sine, tableOrder, out);
}

std::int32_t* BuildBitReverseTableV3(int c, std::int32_t* out) {
  return BitReverseTableBody<VariantSse2InOrder>(c, out);
}
// With this variant's kTileBits of 5 as b, a tile is 32 by 32.
std::int32_t* BuildBlockedBitReverseTableV3(int k, int b, std::int32_t* out) {
  return BlockedBitReverseTableBody<VariantSse2InOrder>(k, b, out);
}
std::int32_t* BuildBitReverseSwapListV3(int bits, std::int32_t* out) {
  return SwapListBody<VariantSse2InOrder>(bits, out);
}

float* BuildForwardSplitTwiddlesV3(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSse2InOrder, true>(order, sine, tableOrder, out);
}
float* BuildInverseSplitTwiddlesV3(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSse2InOrder, false>(order, sine, tableOrder, out);
}

void LargeSpecSizesV3(int k, int* specBytes, int* initBytes, int* workBytes) {
  LargeSpecSizesBody<VariantSse2InOrder, LargeSpecSizesLevelV3>(k, specBytes, initBytes, workBytes);
}
void LargeSpecSizesLevelV3(int k, int* specBytes, int* workBytes) {
  LargeSpecSizesLevelBody<VariantSse2InOrder, LargeSpecSizesLevelV3>(k, specBytes, workBytes);
}
float* BuildLargeTablesV3(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd) {
  return LargeTablesBody<VariantSse2InOrder, BuildLargeLevelTwiddlesV3>(spec, k, sine, tableOrder,
                                                                        area, sineEnd);
}
// Hands itself to the body as a template argument, so a nested level started through it keeps the
// V3 traits.
float* BuildLargeLevelTwiddlesV3(RealSpec* spec, int K, const float* sine, int tableOrder,
                                 int depth, float* out, const float* sineEnd) {
  return LargeLevelTwiddlesBody<VariantSse2InOrder, BuildLargeLevelTwiddlesV3>(
      spec, K, sine, tableOrder, depth, out, sineEnd);
}

}  // namespace qx
