// The complex inverse kernels of 16, 32 and 64 points (real orders 5 to 7 of the inverse
// drivers) of slot 0 and the 256-bit slots, each beside FFTW's backward plan of the same size
// measured in the same run. Out of place, so repeated calls do not grow the data.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdlib>
#include <random>

#include "transform/kernels/kernels.h"

namespace {

float* AllocAligned(std::size_t floats) {
  return static_cast<float*>(std::aligned_alloc(64, (floats * 4 + 63) / 64 * 64));
}

void Fill(float* p, std::size_t count) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::size_t i = 0; i < count; ++i) p[i] = dist(gen);
}

// Entry c (complex order) of one variant's inverse complex kernels, or null.
using Table = qx::KernelFn[7];
const Table kSse2 = {nullptr, nullptr, nullptr, nullptr, qx::ComplexInverseKernelOrder4,
                     qx::ComplexInverseKernelOrder5, nullptr};
const Table kAvx = {nullptr, nullptr, nullptr, nullptr, qx::ComplexInverseKernelOrder4V5,
                    qx::ComplexInverseKernelOrder5V5, qx::ComplexInverseKernelOrder6V5};
const Table kAvxFma = {nullptr, nullptr, nullptr, nullptr, qx::ComplexInverseKernelOrder4V6,
                       qx::ComplexInverseKernelOrder5V6, qx::ComplexInverseKernelOrder6V6};

void BM_Ours(benchmark::State& state, const Table* table, bool runsHere) {
  const int c = static_cast<int>(state.range(0));
  const qx::KernelFn kernel = (*table)[c];
  if (kernel == nullptr || !runsHere) {
    state.SkipWithError("no such kernel on this processor");
    return;
  }
  const std::size_t floats = std::size_t{2} << c;
  float* src = AllocAligned(floats);
  float* dst = AllocAligned(floats);
  Fill(src, floats);
  for (auto _ : state) {
    kernel(src, dst);
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) << c);
  std::free(src);
  std::free(dst);
}

void BM_Fftw(benchmark::State& state) {
  const int n = 1 << state.range(0);
  auto* in = fftwf_alloc_complex(static_cast<std::size_t>(n));
  auto* out = fftwf_alloc_complex(static_cast<std::size_t>(n));
  fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_MEASURE);
  Fill(reinterpret_cast<float*>(in), 2 * static_cast<std::size_t>(n));
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

const bool kAvxHere = __builtin_cpu_supports("avx");
const bool kAvxFmaHere = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

// Each family is paired with its own FFTW run of the same sizes ("<x>/ours/<c>", "<x>/fftw/<c>").
BENCHMARK_CAPTURE(BM_Ours, sse2, &kSse2, true)->Name("kernels/inverse_slot0/ours")->DenseRange(4, 5);
BENCHMARK(BM_Fftw)->Name("kernels/inverse_slot0/fftw")->DenseRange(4, 5);
BENCHMARK_CAPTURE(BM_Ours, avx, &kAvx, kAvxHere)->Name("kernels/inverse_slot5/ours")->DenseRange(4, 6);
BENCHMARK(BM_Fftw)->Name("kernels/inverse_slot5/fftw")->DenseRange(4, 6);
BENCHMARK_CAPTURE(BM_Ours, avxfma, &kAvxFma, kAvxFmaHere)
    ->Name("kernels/inverse_slot6/ours")
    ->DenseRange(4, 6);
BENCHMARK(BM_Fftw)->Name("kernels/inverse_slot6/fftw")->DenseRange(4, 6);

}  // namespace
