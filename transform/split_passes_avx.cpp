// Real split passes of VariantAvx, built with -mavx.
#include "transform/split_passes.h"

namespace qx {}  // namespace qx
