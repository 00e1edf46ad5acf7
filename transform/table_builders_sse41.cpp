// Table builders of VariantSse41, instantiated under its instruction set.
#include "transform/bit_reverse_table.h"
#include "transform/sine_table.h"
#include "transform/split_twiddles.h"
#include "transform/stage_twiddles.h"
#include "transform/table_builders_body.h"

namespace qx {

// Forwards to the shared templates for the sine and split tables of VariantSse41; stage twiddles
// have no builder here because the VariantSsse3 ones also serve this variant.
float* BuildSineTableV4(int order, float* out) { return SineTableBody<VariantSse41>(order, out); }

float* BuildForwardSplitTwiddlesV4(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantSse41, true>(order, sine, tableOrder, out);
}
float* BuildInverseSplitTwiddlesV4(int order, const float* sine, int tableOrder, float* out) {
  // Only this flag separates the inverse table from the forward one.
  return SplitTwiddlesBody<VariantSse41, false>(order, sine, tableOrder, out);
}

}  // namespace qx
