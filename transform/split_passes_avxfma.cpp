// Real split passes of VariantAvxFma, built with -mavx2 -mfma -mbmi2: the forward pass fuses,
// the inverse pass is the VariantAvx body.
#include "transform/split_passes.h"

namespace qx {}  // namespace qx
