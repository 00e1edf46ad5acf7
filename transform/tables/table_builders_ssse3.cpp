// Table builders of VariantSsse3 (the stage twiddles also serve VariantSse41), instantiated under
// its instruction set.
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/large_tables_body.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/tables/table_builders_body.h"

namespace qx {

// Instantiates the SSSE3 table builders and size queries under external names ending in 2, the
// variant's dispatch slot. Control goes straight from each function into a body template that
// carries the tag, and the sine table built first feeds the other builders.
float* BuildSineTableV2(int order, float* out) { return SineTableBody<VariantSsse3>(order, out); }

// Sharing these twiddles with VariantSse41 relies on both traits having the same stage plans,
// group widths of 4 and direct limit of 17; changing one of them for a single variant breaks the
// sharing.
float* BuildStageTwiddlesV2(int c, const float* sine, int tableOrder, float* out) {
  return StageTwiddlesBody<VariantSsse3>(c, sine, tableOrder, out);
}

float* BuildForwardSplitTwiddlesV2(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSsse3, true>(order, sine, tableOrder, out);
}
float* BuildInverseSplitTwiddlesV2(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSsse3, false>(order, sine, tableOrder, out);
}

// Must use the same tag as BuildLargeTablesV2, since a size worked out from other traits would not
// match the tables that are written.
void LargeSpecSizesV2(int k, int* specBytes, int* initBytes, int* workBytes) {
  LargeSpecSizesBody<VariantSsse3, LargeSpecSizesLevelV2>(k, specBytes, initBytes, workBytes);
}
void LargeSpecSizesLevelV2(int k, int* specBytes, int* workBytes) {
  LargeSpecSizesLevelBody<VariantSsse3, LargeSpecSizesLevelV2>(k, specBytes, workBytes);
}
float* BuildLargeTablesV2(RealSpec* spec, int k, const float* sine, int tableOrder,
                          std::int32_t* area, const float* sineEnd) {
  return LargeTablesBody<VariantSsse3, BuildLargeLevelTwiddlesV2>(spec, k, sine, tableOrder, area,
                                                                  sineEnd);
}
float* BuildLargeLevelTwiddlesV2(RealSpec* spec, int K, const float* sine, int tableOrder,
                                 int depth, float* out, const float* sineEnd) {
  return LargeLevelTwiddlesBody<VariantSsse3, BuildLargeLevelTwiddlesV2>(spec, K, sine, tableOrder,
                                                                         depth, out, sineEnd);
}

}  // namespace qx
