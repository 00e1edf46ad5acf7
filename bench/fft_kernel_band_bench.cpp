// Real transforms of the kernel band (orders 1 to 7) of slot 0 and of the 256-bit slots 5 and 6,
// each beside FFTW's r2c/c2r plans measured in the same run (registered once per slot, so the
// program's reporter prints each slot's ratio ours / fftw per order). The slots are reached
// through their dispatch-table entries; a slot whose instructions the processor lacks is
// skipped.
#include <string>

#include "real_transform_bench.h"
#include "transform/dispatch.h"

namespace {

using namespace qx::bench;

bool SlotRunsHere(int slot) {
  if (slot == qx::kSlotAvx) return __builtin_cpu_supports("avx");
  if (slot == qx::kSlotAvxFma)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return true;
}

// A spec of the slot (no work buffer: the kernel band needs none) and aligned buffers.
struct SlotSetup {
  SlotSetup(int slotIndex, int order) : slot(slotIndex) {
    qx::kDispatchTables.createRealSpec[slot](&spec, order, qx::ScaleInverseByN, 1);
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
  float* src = nullptr;
  float* dst = nullptr;
};

void SlotForward(benchmark::State& state, int slot) {
  if (!SlotRunsHere(slot)) return state.SkipWithError("processor lacks the variant");
  FlushToZero();
  SlotSetup s(slot, static_cast<int>(state.range(0)));
  const auto forward = qx::kDispatchTables.forwardReal[slot];
  for (auto _ : state) {
    forward(s.src, s.dst, s.spec, nullptr);
    benchmark::DoNotOptimize(s.dst);
    benchmark::ClobberMemory();
  }
}

void SlotInverse(benchmark::State& state, int slot) {
  if (!SlotRunsHere(slot)) return state.SkipWithError("processor lacks the variant");
  FlushToZero();
  const int order = static_cast<int>(state.range(0));
  SlotSetup s(slot, order);
  const auto inverse = qx::kDispatchTables.inverseRealInPlace[slot];
  RunInPlace(state, s.dst, s.src, std::size_t{1} << order,
             [&] { inverse(s.dst, s.spec, nullptr); });
}

[[maybe_unused]] const bool kRegistered = [] {
  for (int slot : {int{qx::kSlotSse2}, int{qx::kSlotAvx}, int{qx::kSlotAvxFma}}) {
    const std::string prefix = "kernels/slot" + std::to_string(slot);
    benchmark::RegisterBenchmark((prefix + "/forward/ours").c_str(), SlotForward, slot)
        ->DenseRange(1, 7);
    benchmark::RegisterBenchmark((prefix + "/forward/fftw").c_str(), BM_FftwForward)
        ->DenseRange(1, 7);
    benchmark::RegisterBenchmark((prefix + "/inverse/ours").c_str(), SlotInverse, slot)
        ->DenseRange(1, 7)
        ->UseManualTime();
    benchmark::RegisterBenchmark((prefix + "/inverse/fftw").c_str(), BM_FftwInverse)
        ->DenseRange(1, 7)
        ->UseManualTime();
  }
  return true;
}();

}  // namespace
