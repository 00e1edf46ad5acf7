// Table builders of VariantSse41, instantiated under its instruction set.
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/large_tables_body.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/tables/table_builders_body.h"

namespace qx {

// Instantiates the SSE4.1 table builders and size queries under external names ending in 4, the
// variant's dispatch slot. Every function is a plain forward to a body template, so the behaviour
// specific to this variant comes from the tag and its traits. The sine table is the input of the
// split and large-size builders and must be filled first.
float* BuildSineTableV4(int order, float* out) { return SineTableBody<VariantSse41>(order, out); }

// The traits select the paired split layout, cosine next to sine, and two-level tables from real
// order 21 on.
float* BuildForwardSplitTwiddlesV4(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSse41, true>(order, sine, tableOrder, out);
}
float* BuildInverseSplitTwiddlesV4(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSse41, false>(order, sine, tableOrder, out);
}

void LargeSpecSizesV4(int k, int* specBytes, int* initBytes, int* workBytes) {
  LargeSpecSizesBody<VariantSse41, LargeSpecSizesLevelV4>(k, specBytes, initBytes, workBytes);
}
void LargeSpecSizesLevelV4(int k, int* specBytes, int* workBytes) {
  LargeSpecSizesLevelBody<VariantSse41, LargeSpecSizesLevelV4>(k, specBytes, workBytes);
}
float* BuildLargeTablesV4(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd) {
  return LargeTablesBody<VariantSse41, BuildLargeLevelTwiddlesV4>(spec, k, sine, tableOrder, area,
                                                                  sineEnd);
}
// The traits split a level of K = 20 into 2^8 = 256 rows, with gathered blocks of 2^(14-8) = 64
// columns.
float* BuildLargeLevelTwiddlesV4(RealSpec* spec, int K, const float* sine, int tableOrder,
                                 int depth, float* out, const float* sineEnd) {
  return LargeLevelTwiddlesBody<VariantSse41, BuildLargeLevelTwiddlesV4>(spec, K, sine, tableOrder,
                                                                         depth, out, sineEnd);
}

}  // namespace qx
