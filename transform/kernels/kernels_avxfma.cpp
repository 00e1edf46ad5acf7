// Forward kernels of VariantAvxFma, built with -mavx2 -mfma -mbmi2.
#include "transform/kernels/kernels.h"
#include "transform/mul_add.h"
#include "transform/simd256.h"

namespace qx {}  // namespace qx
