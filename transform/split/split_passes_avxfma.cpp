// Real split passes of VariantAvxFma, built with -mavx2 -mfma -mbmi2: the forward pass fuses,
// the inverse pass is the VariantAvx arithmetic.
#include "transform/split/split_passes.h"
#include "transform/split/split_passes_256_body.h"

namespace qx {

void RealForwardPostPassV6(float* data, int h, int /*direction*/, const float* table) {
  RealForwardPostPass256<VariantAvxFma>(data, h, table);
}

void RealInversePrePassV6(const float* src, float* dst, int h, int /*direction*/,
                          const float* table) {
  RealInversePrePass256<VariantAvxFma>(src, dst, h, table);
}

}  // namespace qx
