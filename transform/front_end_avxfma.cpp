// Front-end members of VariantAvxFma (slot 6), built with -mavx2 -mfma -mbmi2: the
// memory-utility entries, scaling and the fused packed-spectrum multiply, the RealSpec routines
// and the real transform drivers. Aligned memory is VariantAvx's (front_end_avx.cpp).
#include "transform/variant.h"

namespace qx {}  // namespace qx
