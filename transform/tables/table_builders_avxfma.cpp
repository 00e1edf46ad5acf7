// Table builders of VariantAvxFma, instantiated under its instruction set.
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/large_tables_body.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/tables/table_builders_body.h"

namespace qx {

// Instantiates the table templates for VariantAvxFma. Stage, split and column factors are all read
// from the sine table passed in, whose order must be at least that of the transform, since a
// smaller one would make the index shifts negative. The size routines and the large builders must
// stay in step, as the builders do no bounds checks.
float* BuildSineTableV6(int order, float* out) { return SineTableBody<VariantAvxFma>(order, out); }

float* BuildStageTwiddlesV6(int c, const float* sine, int tableOrder, float* out) {
  return StageTwiddlesBody<VariantAvxFma>(c, sine, tableOrder, out);
}

std::int32_t* BuildBitReverseTableV6(int c, std::int32_t* out) {
  return BitReverseTableBody<VariantAvxFma>(c, out);
}
// Needs k >= 2b. With k = 14 and b = 6 the four slice entries are 0, 128, 64, 192, and the swap
// list for 12 bits follows directly, without alignment between them.
std::int32_t* BuildBlockedBitReverseTableV6(int k, int b, std::int32_t* out) {
  return BlockedBitReverseTableBody<VariantAvxFma>(k, b, out);
}
std::int32_t* BuildBitReverseSwapListV6(int bits, std::int32_t* out) {
  return SwapListBody<VariantAvxFma>(bits, out);
}

// The forward coefficient 0.5 - 0.5 sin t is exact in double either way, so the plain body
// gives the same floats a fused multiply-add in double would.
float* BuildForwardSplitTwiddlesV6(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantAvxFma, true>(order, sine, tableOrder, out);
}
// From the two-level order on this writes the same table as the forward builder. An index k splits
// into 1024m + j with j from 1 to 1024, so k = 2048 is m = 1, j = 1024.
float* BuildInverseSplitTwiddlesV6(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantAvxFma, false>(order, sine, tableOrder, out);
}

void LargeSpecSizesV6(int k, int* specBytes, int* initBytes, int* workBytes) {
  LargeSpecSizesBody<VariantAvxFma, LargeSpecSizesLevelV6>(k, specBytes, initBytes, workBytes);
}
void LargeSpecSizesLevelV6(int k, int* specBytes, int* workBytes) {
  LargeSpecSizesLevelBody<VariantAvxFma, LargeSpecSizesLevelV6>(k, specBytes, workBytes);
}
float* BuildLargeTablesV6(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd) {
  return LargeTablesBody<VariantAvxFma, BuildLargeLevelTwiddlesV6>(spec, k, sine, tableOrder, area,
                                                                   sineEnd);
}
// The rows come first because this level's column table starts where theirs ends. Only the level
// whose rows fit the direct limit sets stageTwiddles and assigns workBytes; levels above it can
// only raise workBytes.
float* BuildLargeLevelTwiddlesV6(RealSpec* spec, int K, const float* sine, int tableOrder,
                                 int depth, float* out, const float* sineEnd) {
  return LargeLevelTwiddlesBody<VariantAvxFma, BuildLargeLevelTwiddlesV6>(spec, K, sine, tableOrder,
                                                                          depth, out, sineEnd);
}

}  // namespace qx
