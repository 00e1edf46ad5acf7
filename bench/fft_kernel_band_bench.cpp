// Real transforms of the kernel band (orders 1 to 7) of slot 0 and of the 256-bit slots 5 and 6,
// each beside FFTW's r2c/c2r plans measured in the same run (registered once per slot, so the
// program's reporter prints each slot's ratio ours / fftw per order). The slots are reached
// through their dispatch-table entries; a slot whose instructions the processor lacks is
// skipped.
#include "real_transform_bench.h"

namespace {

[[maybe_unused]] const bool kRegistered = qx::bench::RegisterSlotBand("kernels", 1, 7);

}  // namespace
