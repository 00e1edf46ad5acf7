// Real transforms of the kernel band (orders 2 to 7: straight-line kernels and split passes) of
// slot 0 and the 256-bit slots 5 and 6, each beside FFTW's r2c and c2r plans of the same order
// measured in the same run. Out of place both ways with a caller's work buffer. FFTW's c2r
// overwrites its input, so the inverses restore their input before every timed batch
// (in_place_batch.h, manual time) and neither side's data grows.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "in_place_batch.h"
#include "transform/real_driver.h"
#include "transform/real_spec.h"
#include "transform/transform.h"

namespace {

using Driver = qx::TransformStatus (*)(const float*, float*, const qx::RealSpec*, void*);
using Create = qx::TransformStatus (*)(qx::RealSpec**, int, int, int);
using Release = qx::TransformStatus (*)(qx::RealSpec*);

struct Slot {
  Create create;
  Release release;
  Driver forward, inverse;
  bool runsHere;
};

const Slot kSlot0 = {qx::CreateRealSpecImpl, qx::ReleaseRealSpecImpl, qx::RealForwardDriver,
                     qx::RealInverseDriver, true};
const Slot kSlot5 = {qx::CreateRealSpecImplV5, qx::ReleaseRealSpecImplV5, qx::RealForwardDriverV5,
                     qx::RealInverseDriverV5, static_cast<bool>(__builtin_cpu_supports("avx"))};
const Slot kSlot6 = {qx::CreateRealSpecImplV6, qx::ReleaseRealSpecImplV5, qx::RealForwardDriverV6,
                     qx::RealInverseDriverV6,
                     __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")};

void Fill(float* p, std::size_t count) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::size_t i = 0; i < count; ++i) p[i] = dist(gen);
}

void BM_Ours(benchmark::State& state, const Slot* slot, bool forward) {
  if (!slot->runsHere) {
    state.SkipWithError("processor lacks the variant");
    return;
  }
  const int order = static_cast<int>(state.range(0));
  const std::size_t n = std::size_t{1} << order;
  qx::RealSpec* spec = nullptr;
  if (slot->create(&spec, order, qx::ScaleInverseByN, 1) != qx::StatusOk) {
    state.SkipWithError("no spec");
    return;
  }
  float* src = qx::AllocFloats(static_cast<int>(n));
  float* dst = qx::AllocFloats(static_cast<int>(n));
  std::vector<unsigned char> work(4096);
  Fill(src, n);
  if (forward) {
    for (auto _ : state) {
      slot->forward(src, dst, spec, work.data());
      benchmark::DoNotOptimize(dst);
      benchmark::ClobberMemory();
    }
  } else {
    std::vector<float> input(src, src + n);
    qx::bench::RunInPlace(state, src, input.data(), n,
                          [&] { slot->inverse(src, dst, spec, work.data()); });
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  qx::FreeAligned(src);
  qx::FreeAligned(dst);
  slot->release(spec);
}

void BM_Fftw(benchmark::State& state, bool forward) {
  const int n = 1 << state.range(0);
  float* real = fftwf_alloc_real(static_cast<std::size_t>(n));
  fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftwf_plan plan = forward ? fftwf_plan_dft_r2c_1d(n, real, spectrum, FFTW_MEASURE)
                            : fftwf_plan_dft_c2r_1d(n, spectrum, real, FFTW_MEASURE);
  Fill(real, static_cast<std::size_t>(n));
  Fill(reinterpret_cast<float*>(spectrum), static_cast<std::size_t>(n + 2));
  if (forward) {
    for (auto _ : state) {
      fftwf_execute(plan);
      benchmark::DoNotOptimize(spectrum);
      benchmark::ClobberMemory();
    }
  } else {
    std::vector<float> input(reinterpret_cast<float*>(spectrum),
                             reinterpret_cast<float*>(spectrum) + n + 2);
    qx::bench::RunInPlace(state, reinterpret_cast<float*>(spectrum), input.data(), input.size(),
                          [&] { fftwf_execute(plan); });
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
  fftwf_destroy_plan(plan);
  fftwf_free(real);
  fftwf_free(spectrum);
}

// Each family beside its own FFTW run ("<x>/ours/<order>", "<x>/fftw/<order>").
BENCHMARK_CAPTURE(BM_Ours, slot0, &kSlot0, true)->Name("band/forward_slot0/ours")->DenseRange(2, 7);
BENCHMARK_CAPTURE(BM_Fftw, slot0, true)->Name("band/forward_slot0/fftw")->DenseRange(2, 7);
BENCHMARK_CAPTURE(BM_Ours, slot5, &kSlot5, true)->Name("band/forward_slot5/ours")->DenseRange(2, 7);
BENCHMARK_CAPTURE(BM_Fftw, slot5, true)->Name("band/forward_slot5/fftw")->DenseRange(2, 7);
BENCHMARK_CAPTURE(BM_Ours, slot6, &kSlot6, true)->Name("band/forward_slot6/ours")->DenseRange(2, 7);
BENCHMARK_CAPTURE(BM_Fftw, slot6, true)->Name("band/forward_slot6/fftw")->DenseRange(2, 7);
BENCHMARK_CAPTURE(BM_Ours, slot0, &kSlot0, false)
    ->Name("band/inverse_slot0/ours")
    ->DenseRange(2, 7)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Fftw, slot0, false)->Name("band/inverse_slot0/fftw")->DenseRange(2, 7)->UseManualTime();
BENCHMARK_CAPTURE(BM_Ours, slot5, &kSlot5, false)
    ->Name("band/inverse_slot5/ours")
    ->DenseRange(2, 7)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Fftw, slot5, false)->Name("band/inverse_slot5/fftw")->DenseRange(2, 7)->UseManualTime();
BENCHMARK_CAPTURE(BM_Ours, slot6, &kSlot6, false)
    ->Name("band/inverse_slot6/ours")
    ->DenseRange(2, 7)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Fftw, slot6, false)->Name("band/inverse_slot6/fftw")->DenseRange(2, 7)->UseManualTime();

}  // namespace
