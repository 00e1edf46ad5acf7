// Real-transform benchmark bodies shared by the mid-size and large-band programs: the library
// (slot 0) against FFTW's single-precision r2c/c2r plans (FFTW_MEASURE), measured in the same
// run, the order taken from the benchmark's argument. Forward out of place, inverse in place (as
// the FIR convolver runs it), both with a caller's work buffer, so no call allocates.
// Flush-to-zero is on, as in the engine. The in-place inverses restore their input before every
// timed batch (in_place_batch.h), so FFTW's unscaled c2r never runs into inf/NaN and ours never
// decays to zeros; register them with UseManualTime().
#pragma once

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "in_place_batch.h"
#include "transform/front_end/dispatch.h"
#include "transform/front_end/real_spec.h"
#include "transform/transform.h"

namespace qx::bench {

inline void FlushToZero() { _mm_setcsr(_mm_getcsr() | 0x8040); }

inline void FillRandom(float* p, std::size_t count) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::size_t i = 0; i < count; ++i) p[i] = dist(gen);
}

// A spec of the order with its work buffer, made by the entry points or by one slot's bodies.
struct OurSetup {
  explicit OurSetup(int order, const qx::TransformOps& transforms = qx::kEntryPoints)
      : ops(transforms) {
    ops.createRealSpec(&spec, order, qx::ScaleInverseByN, 1);
    // The RealSpec's own work bytes plus the room for aligning the buffer (the size query's count).
    work.resize(static_cast<std::size_t>(spec->workBytes) + 64);
    const std::size_t n = std::size_t{1} << order;
    src = ops.allocFloats(static_cast<int>(n));
    dst = ops.allocFloats(static_cast<int>(n));
    FillRandom(src, n);
    FillRandom(dst, n);
  }
  ~OurSetup() {
    ops.freeAligned(src);
    ops.freeAligned(dst);
    ops.releaseRealSpec(spec);
  }
  OurSetup(const OurSetup&) = delete;
  OurSetup& operator=(const OurSetup&) = delete;

  qx::TransformOps ops;
  qx::RealSpec* spec = nullptr;
  std::vector<unsigned char> work;
  float* src = nullptr;
  float* dst = nullptr;
};

inline void OursForward(benchmark::State& state, const qx::TransformOps& ops) {
  FlushToZero();
  OurSetup s(static_cast<int>(state.range(0)), ops);
  for (auto _ : state) {
    s.ops.forwardReal(s.src, s.dst, s.spec, s.work.data());
    benchmark::DoNotOptimize(s.dst);
    benchmark::ClobberMemory();
  }
}

inline void OursInverse(benchmark::State& state, const qx::TransformOps& ops) {
  FlushToZero();
  const int order = static_cast<int>(state.range(0));
  OurSetup s(order, ops);
  const std::size_t n = std::size_t{1} << order;
  qx::bench::RunInPlace(state, s.dst, s.src, n,
                        [&] { s.ops.inverseRealInPlace(s.dst, s.spec, s.work.data()); });
}

inline void BM_OursForward(benchmark::State& state) { OursForward(state, qx::kEntryPoints); }
inline void BM_OursInverse(benchmark::State& state) { OursInverse(state, qx::kEntryPoints); }

inline void BM_FftwForward(benchmark::State& state) {
  FlushToZero();
  const int n = 1 << state.range(0);
  float* in = fftwf_alloc_real(static_cast<std::size_t>(n));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  FillRandom(in, static_cast<std::size_t>(n));
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

inline void BM_FftwInverse(benchmark::State& state) {
  FlushToZero();
  const int n = 1 << state.range(0);
  fftwf_complex* data = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftwf_plan plan = fftwf_plan_dft_c2r_1d(n, data, reinterpret_cast<float*>(data), FFTW_MEASURE);
  const std::size_t floats = static_cast<std::size_t>(n + 2);
  std::vector<float> input(floats);
  FillRandom(input.data(), floats);
  qx::bench::RunInPlace(state, reinterpret_cast<float*>(data), input.data(), floats,
                        [&] { fftwf_execute(plan); });
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}

// ---- one dispatch slot beside FFTW ----------------------------------------------------------

inline bool SlotRunsHere(int slot) {
  if (slot == qx::kSlotAvx) return __builtin_cpu_supports("avx");
  if (slot == qx::kSlotAvxFma) return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return true;
}

// A spec of the slot with a work buffer of its workBytes, and aligned buffers.
struct SlotSetup {
  SlotSetup(int slotIndex, int order) : slot(slotIndex) {
    qx::kDispatchTables.createRealSpec[slot](&spec, order, qx::ScaleInverseByN, 1);
    work.resize(static_cast<std::size_t>(spec->workBytes) + 64);
    const std::size_t n = std::size_t{1} << order;
    src = qx::AllocFloats(static_cast<int>(n));
    dst = qx::AllocFloats(static_cast<int>(n));
    FillRandom(src, n);
    FillRandom(dst, n);
  }
  ~SlotSetup() {
    qx::FreeAligned(src);
    qx::FreeAligned(dst);
    qx::kDispatchTables.releaseRealSpec[slot](spec);
  }
  SlotSetup(const SlotSetup&) = delete;
  SlotSetup& operator=(const SlotSetup&) = delete;
  int slot;
  qx::RealSpec* spec = nullptr;
  std::vector<unsigned char> work;
  float* src = nullptr;
  float* dst = nullptr;
};

inline void SlotForward(benchmark::State& state, int slot) {
  if (!SlotRunsHere(slot)) return state.SkipWithError("processor lacks the variant");
  FlushToZero();
  SlotSetup s(slot, static_cast<int>(state.range(0)));
  const auto forward = qx::kDispatchTables.forwardReal[slot];
  for (auto _ : state) {
    forward(s.src, s.dst, s.spec, s.work.data());
    benchmark::DoNotOptimize(s.dst);
    benchmark::ClobberMemory();
  }
}

inline void SlotInverse(benchmark::State& state, int slot) {
  if (!SlotRunsHere(slot)) return state.SkipWithError("processor lacks the variant");
  FlushToZero();
  const int order = static_cast<int>(state.range(0));
  SlotSetup s(slot, order);
  const auto inverse = qx::kDispatchTables.inverseRealInPlace[slot];
  RunInPlace(state, s.dst, s.src, std::size_t{1} << order,
             [&] { inverse(s.dst, s.spec, s.work.data()); });
}

// Slots 0, 5 and 6 over orders from .. to, each beside FFTW's plans (registered once per slot,
// so the reporter prints each slot's ratio ours / fftw per order), named area/slotN/...
inline bool RegisterSlotBand(const std::string& area, int from, int to) {
  for (int slot : {int{qx::kSlotSse2}, int{qx::kSlotAvx}, int{qx::kSlotAvxFma}}) {
    const std::string prefix = area + "/slot" + std::to_string(slot);
    benchmark::RegisterBenchmark((prefix + "/forward/ours").c_str(), SlotForward, slot)
        ->DenseRange(from, to);
    benchmark::RegisterBenchmark((prefix + "/forward/fftw").c_str(), BM_FftwForward)
        ->DenseRange(from, to);
    benchmark::RegisterBenchmark((prefix + "/inverse/ours").c_str(), SlotInverse, slot)
        ->DenseRange(from, to)
        ->UseManualTime();
    benchmark::RegisterBenchmark((prefix + "/inverse/fftw").c_str(), BM_FftwInverse)
        ->DenseRange(from, to)
        ->UseManualTime();
  }
  return true;
}

}  // namespace qx::bench
