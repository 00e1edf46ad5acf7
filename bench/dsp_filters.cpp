// Per-sample cost of the filter and limiter blocks over 2048-sample blocks. The section-by-
// section cascade is the peer of EqBank: the same arithmetic with no interleaving.
//
// Every pass starts again from the same noise block, under the engines' floating-point mode: a
// block filtered in place over and over would grow into infinities and NaNs (a boosting band
// gains on every pass) or decay into subnormals, and measure neither.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/eq_bank.h"
#include "dsp/filter_design.h"
#include "dsp/fp_mode_guard.h"
#include "dsp/gain_rider.h"
#include "dsp/lookahead_limiter.h"

namespace {

constexpr int kBlock = 2048;

std::vector<float> Noise(int n) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

// The block a pass works on, refilled from the noise (a 2048-float copy, small beside a pass).
void Refill(std::vector<float>& v, const std::vector<float>& in) {
  std::memcpy(v.data(), in.data(), in.size() * sizeof(float));
}

void PerSample(benchmark::State& state, int samplesPerIteration) {
  // Seconds per sample, printed with an SI prefix (3.1n = 3.1 ns).
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(samplesPerIteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BiquadSection(benchmark::State& state) {
  qx::GeneralBiquad f{};
  qx::DesignPeaking(&f, 1000, 1.0f, 2.0f, 48000);
  const std::vector<float> in = Noise(kBlock);
  std::vector<float> v(in);
  qx::FpModeGuard guard;
  for (auto _ : state) {
    Refill(v, in);
    f.Process(v.data(), kBlock);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  PerSample(state, kBlock);
}
BENCHMARK(BM_BiquadSection);

void DesignTenBands(float table[qx::kEqMaxSections][5]) {
  const float freq[11] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 0};
  const float q[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const float gain[11] = {3, -2, 4, -1, 2, -3, 1, 2, -2, 3, 0};
  std::memset(table, 0, sizeof(float) * qx::kEqMaxSections * 5);
  qx::DesignPeakingBank(0x3ff, freq, 48000, q, table, gain);
}

void BM_EqBank10(benchmark::State& state) {
  float table[qx::kEqMaxSections][5];
  DesignTenBands(table);
  qx::EqBank bank;
  qx::EqBank::Build(&bank, 1, 0x3ff, table);
  const std::vector<float> in = Noise(kBlock);
  std::vector<float> v(in);
  qx::FpModeGuard guard;
  for (auto _ : state) {
    Refill(v, in);
    bank.Process(v.data(), kBlock);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  PerSample(state, kBlock);
}
BENCHMARK(BM_EqBank10);

void BM_EqBank10SectionBySection(benchmark::State& state) {
  float table[qx::kEqMaxSections][5];
  DesignTenBands(table);
  qx::GeneralBiquad f[10];
  for (int s = 0; s < 10; ++s) {
    const float* c = table[s];
    f[s] = qx::GeneralBiquad{c[0], c[1], c[2], 1.0f, c[3], c[4], 0, 0, 0, 0};
  }
  const std::vector<float> in = Noise(kBlock);
  std::vector<float> v(in);
  qx::FpModeGuard guard;
  for (auto _ : state) {
    Refill(v, in);
    for (qx::GeneralBiquad& s : f) s.Process(v.data(), kBlock);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  PerSample(state, kBlock);
}
BENCHMARK(BM_EqBank10SectionBySection);

void BM_LookaheadLimiter(benchmark::State& state) {
  qx::LookaheadLimiter lim;
  const std::vector<float> in = Noise(kBlock);
  std::vector<float> v(in);
  qx::FpModeGuard guard;
  for (auto _ : state) {
    Refill(v, in);
    for (float& x : v) x = lim.Step(x * 4.0f);  // loud enough to keep the gain moving
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  PerSample(state, kBlock);
}
BENCHMARK(BM_LookaheadLimiter);

void BM_GainRiderProcess(benchmark::State& state) {
  qx::GainRider r;
  const std::vector<float> in = Noise(kBlock);
  std::vector<float> v(in);
  qx::FpModeGuard guard;
  for (auto _ : state) {
    Refill(v, in);
    r.Process(v.data(), kBlock);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  PerSample(state, kBlock);
}
BENCHMARK(BM_GainRiderProcess);

}  // namespace

BENCHMARK_MAIN();
