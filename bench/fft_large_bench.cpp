// Real transforms of the large band, orders 17 to 22 (order 17: bit reversal and passes; 18
// and up: the blocked large-size transforms), through the library (slot 0) against FFTW's
// single-precision r2c/c2r plans (FFTW_MEASURE) in the same run; the program's reporter prints
// the time ratio ours / fftw per order. Forward out of place, inverse in place (as the FIR
// convolver runs them), with a caller's work buffer so no call allocates; FFTW's c2r runs
// in place on its padded array. Flush-to-zero is on, as in the engine, so transforms repeated
// on their own output never meet subnormals.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "transform/real_spec.h"
#include "transform/transform.h"

namespace {

constexpr int kFirstOrder = 17;
constexpr int kLastOrder = 22;

void LargeFlushToZero() { _mm_setcsr(_mm_getcsr() | 0x8040); }

void LargeFill(float* p, std::size_t count) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::size_t i = 0; i < count; ++i) p[i] = dist(gen);
}

class LargeSetup {
 public:
  explicit LargeSetup(int order) {
    qx::CreateRealSpec(&spec_, order, qx::ScaleInverseByN, 1);
    int specBytes = 0;
    int initBytes = 0;
    int workBytes = 0;
    qx::QueryRealSpecSize(order, qx::ScaleInverseByN, 1, &specBytes, &initBytes, &workBytes);
    work_.resize(static_cast<std::size_t>(workBytes) + 64);
    const std::size_t n = std::size_t{1} << order;
    src_ = qx::AllocFloats(static_cast<int>(n));
    dst_ = qx::AllocFloats(static_cast<int>(n));
    LargeFill(src_, n);
    LargeFill(dst_, n);
  }
  ~LargeSetup() {
    qx::FreeAligned(src_);
    qx::FreeAligned(dst_);
    qx::ReleaseRealSpec(spec_);
  }
  LargeSetup(const LargeSetup&) = delete;
  LargeSetup& operator=(const LargeSetup&) = delete;

  void Forward() { qx::ForwardReal(src_, dst_, spec_, work_.data()); }
  void Inverse() { qx::InverseRealInPlace(dst_, spec_, work_.data()); }
  float* dst() { return dst_; }

 private:
  qx::RealSpec* spec_ = nullptr;
  std::vector<unsigned char> work_;
  float* src_ = nullptr;
  float* dst_ = nullptr;
};

void BM_LargeOursForward(benchmark::State& state) {
  LargeFlushToZero();
  LargeSetup s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s.Forward();
    benchmark::DoNotOptimize(s.dst());
    benchmark::ClobberMemory();
  }
}

void BM_LargeOursInverse(benchmark::State& state) {
  LargeFlushToZero();
  LargeSetup s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s.Inverse();
    benchmark::DoNotOptimize(s.dst());
    benchmark::ClobberMemory();
  }
}

void BM_LargeFftwForward(benchmark::State& state) {
  LargeFlushToZero();
  const int n = 1 << state.range(0);
  float* in = fftwf_alloc_real(static_cast<std::size_t>(n));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  LargeFill(in, static_cast<std::size_t>(n));
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

void BM_LargeFftwInverse(benchmark::State& state) {
  LargeFlushToZero();
  const int n = 1 << state.range(0);
  fftwf_complex* data = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftwf_plan plan = fftwf_plan_dft_c2r_1d(n, data, reinterpret_cast<float*>(data), FFTW_MEASURE);
  LargeFill(reinterpret_cast<float*>(data), static_cast<std::size_t>(n + 2));
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}

BENCHMARK(BM_LargeOursForward)->Name("large/forward/ours")->DenseRange(kFirstOrder, kLastOrder);
BENCHMARK(BM_LargeFftwForward)->Name("large/forward/fftw")->DenseRange(kFirstOrder, kLastOrder);
BENCHMARK(BM_LargeOursInverse)->Name("large/inverse/ours")->DenseRange(kFirstOrder, kLastOrder);
BENCHMARK(BM_LargeFftwInverse)->Name("large/inverse/fftw")->DenseRange(kFirstOrder, kLastOrder);

}  // namespace
