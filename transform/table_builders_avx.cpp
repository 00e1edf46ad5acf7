// Table builders of VariantAvx, instantiated under its instruction set.
#include "transform/bit_reverse_table.h"
#include "transform/sine_table.h"
#include "transform/split_twiddles.h"
#include "transform/stage_twiddles.h"
#include "transform/table_builders_body.h"

namespace qx {

// Binds the shared table templates to VariantAvx, passing arguments through unchanged and
// returning the template's pointer; the stage and split builders take a sine table through their
// const sine argument, so that table must be filled first.
float* BuildSineTableV5(int order, float* out) { return SineTableBody<VariantAvx>(order, out); }

float* BuildStageTwiddlesV5(int c, const float* sine, int tableOrder, float* out) {
  return StageTwiddlesBody<VariantAvx>(c, sine, tableOrder, out);
}

std::int32_t* BuildBlockedBitReverseTableV5(int k, int b, std::int32_t* out) {
  return BlockedBitReverseTableBody<VariantAvx>(k, b, out);
}
std::int32_t* BuildBitReverseSwapListV5(int bits, std::int32_t* out) {
  return SwapListBody<VariantAvx>(bits, out);
}

float* BuildForwardSplitTwiddlesV5(int order, const float* sine, int tableOrder, float* out) {
  // The flag true selects the forward table; the inverse builder below differs only in passing
  // false.
  return SplitTwiddlesBody<VariantAvx, true>(order, sine, tableOrder, out);
}
float* BuildInverseSplitTwiddlesV5(int order, const float* sine, int tableOrder, float* out) {
  return SplitTwiddlesBody<VariantAvx, false>(order, sine, tableOrder, out);
}

}  // namespace qx
