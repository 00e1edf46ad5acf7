// FirConvolver::Process: 2230 taps (a 2048-tap response resampled to 48000 Hz, transforms of
// 8192 points), in place on 2048-sample calls as the engine runs it. Reported as ns per sample.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/fir_convolver.h"

namespace {

void BM_FirProcess(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);  // flush-to-zero, as the engine's process calls run
  const int taps = static_cast<int>(state.range(0));
  const int call = static_cast<int>(state.range(1));
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> response(static_cast<std::size_t>(taps));
  for (int i = 0; i < taps; ++i) {
    response[static_cast<std::size_t>(i)] = dist(gen) * std::exp(-4.0 * i / taps) * 0.05;
  }
  qx::FirConvolver fir;
  fir.SetImpulseResponse(response.data(), taps, 48000.0);
  std::vector<float> block(static_cast<std::size_t>(call));
  for (auto& v : block) v = static_cast<float>(dist(gen)) * 0.5f;
  for (auto _ : state) {
    fir.Process(block.data(), block.data(), call);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  // Seconds per sample, printed with its unit (ns).
  state.counters["per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * call,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_FirProcess)->Name("fir/process")->Args({2230, 2048});

}  // namespace

BENCHMARK_MAIN();
