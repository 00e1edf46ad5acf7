// Real transforms of the mid-size and large-size bands (orders 6 to 22) of slot 0 and of the
// 256-bit slots 5 and 6, each beside FFTW's r2c/c2r plans measured in the same run.
#include "real_transform_bench.h"

namespace {

[[maybe_unused]] const bool kRegistered = qx::bench::RegisterSlotBand("slots", 6, 22);

}  // namespace
