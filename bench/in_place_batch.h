// Timing of in-place transforms that are repeated on their own output.
//
// An unscaled in-place transform grows its data by up to n per call and overflows to inf/NaN
// after a few calls, so each iteration restores the input (not timed) and then times a batch of
// kInPlaceBatch calls (growth of at most n^4 stays far inside the float range for every size
// benchmarked, n <= 2^22). Register the
// benchmark with UseManualTime(); the time reported is per call.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace qx::bench {

inline constexpr int kInPlaceBatch = 4;

template <typename F>
void RunInPlace(benchmark::State& state, float* data, const float* input, std::size_t floats,
                F transform) {
  for (auto _ : state) {
    std::memcpy(data, input, floats * sizeof(float));
    benchmark::ClobberMemory();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kInPlaceBatch; ++i) {
      transform();
      benchmark::DoNotOptimize(data);
      benchmark::ClobberMemory();
    }
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count() / kInPlaceBatch);
  }
}

}  // namespace qx::bench
