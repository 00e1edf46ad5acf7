// Real split passes of VariantAvx, built with -mavx.
#include "transform/split/split_passes.h"
#include "transform/split/split_passes_256_body.h"

namespace qx {

void RealForwardPostPassV5(float* data, int h, int /*direction*/, const float* table) {
  RealForwardPostPass256<VariantAvx>(data, h, table);
}

void RealInversePrePassV5(const float* src, float* dst, int h, int /*direction*/,
                          const float* table) {
  RealInversePrePass256<VariantAvx>(src, dst, h, table);
}

}  // namespace qx
