// Real split passes of VariantSse2.
#include "transform/split/split_passes.h"

#include "transform/split/split_passes_body.h"

namespace qx {

// Instantiates the shared split-pass bodies for VariantSse2, dropping the direction argument
// because each function already fixes its own direction.
void RealForwardPostPass(float* data, int h, int /*direction*/, const float* table) {
  RealForwardPostPassBody<VariantSse2>(data, h, table);
}

void RealForwardPostPassToPacked(float* data, int h, const float* table) {
  RealForwardPostPassToPackedBody<VariantSse2>(data, h, table);
}

void RealInversePrePass(const float* src, float* dst, int h, int /*direction*/,
                        const float* table) {
  RealInversePrePassBody<VariantSse2>(src, dst, h, table);
}

// Places shift up one float: X[1] is read at floats 1 and 2, Z[1] written at 2 and 3.
void RealInversePrePassFromPacked(const float* src, float* dst, int h, const float* table) {
  RealInversePrePassFromPackedBody<VariantSse2>(src, dst, h, table);
}

}  // namespace qx
