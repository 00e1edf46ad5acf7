// Real transforms of the large band, orders 17 to 22 (order 17: bit reversal and passes; 18
// and up: the blocked large-size transforms), against FFTW in the same run; the program's
// reporter prints the time ratio ours / fftw per order.
#include "real_transform_bench.h"

namespace {

using namespace qx::bench;

constexpr int kFirstOrder = 17;
constexpr int kLastOrder = 22;

BENCHMARK(BM_OursForward)->Name("large/forward/ours")->DenseRange(kFirstOrder, kLastOrder);
BENCHMARK(BM_FftwForward)->Name("large/forward/fftw")->DenseRange(kFirstOrder, kLastOrder);
BENCHMARK(BM_OursInverse)
    ->Name("large/inverse/ours")
    ->DenseRange(kFirstOrder, kLastOrder)
    ->UseManualTime();
BENCHMARK(BM_FftwInverse)
    ->Name("large/inverse/fftw")
    ->DenseRange(kFirstOrder, kLastOrder)
    ->UseManualTime();

}  // namespace
