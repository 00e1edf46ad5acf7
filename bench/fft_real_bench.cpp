// Real transforms of orders 7 to 16 (kernels, mid-size cores and the bit-reversal band)
// against FFTW; the program's reporter prints the time ratio ours / fftw per order.
#include "real_transform_bench.h"

namespace {

using namespace qx::bench;

BENCHMARK(BM_OursForward)->Name("real/forward/ours")->DenseRange(7, 16);
BENCHMARK(BM_FftwForward)->Name("real/forward/fftw")->DenseRange(7, 16);
BENCHMARK(BM_OursInverse)->Name("real/inverse/ours")->DenseRange(7, 16)->UseManualTime();
BENCHMARK(BM_FftwInverse)->Name("real/inverse/fftw")->DenseRange(7, 16)->UseManualTime();

}  // namespace
