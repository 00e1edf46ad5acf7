// Table builders of VariantSsse3 (the stage twiddles also serve VariantSse41), instantiated under its instruction set.
#include "transform/bit_reverse_table.h"
#include "transform/sine_table.h"
#include "transform/split_twiddles.h"
#include "transform/stage_twiddles.h"
#include "transform/table_builders_body.h"

namespace qx {

float* BuildSineTableV2(int order, float* out) { return SineTableBody<VariantSsse3>(order, out); }

float* BuildStageTwiddlesV2(int c, const float* sine, int tableOrder, float* out) {
  return StageTwiddlesBody<VariantSsse3>(c, sine, tableOrder, out);
}

float* BuildForwardSplitTwiddlesV2(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSsse3, true>(order, sine, tableOrder, out);
}
float* BuildInverseSplitTwiddlesV2(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSsse3, false>(order, sine, tableOrder, out);
}

}  // namespace qx
