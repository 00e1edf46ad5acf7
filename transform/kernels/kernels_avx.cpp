// Forward kernels of VariantAvx (and its direction-free members, which the VariantAvxFma and
// both 256-bit inverse groups share), built with -mavx.
#include "transform/kernels/kernels.h"
#include "transform/mul_add.h"
#include "transform/simd256.h"

namespace qx {}  // namespace qx
