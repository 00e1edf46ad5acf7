// Mid-size complex transforms (slot 0's, and those of slots 2 to 4 beside them) against FFTW's
// single-precision complex plans of the same size, measured in the same run. Ours: forward out of
// place (dst serves as the work area), inverse in place through a work buffer, as the real drivers
// call them. FFTW: FFTW_MEASURE plans, forward out of place, backward in place. The in-place
// benchmarks restore their input before every timed batch (in_place_batch.h).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "in_place_batch.h"
#include "transform/passes/passes.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/stage_twiddles.h"

namespace {

float* AllocAligned(std::size_t floats) {
  return static_cast<float*>(std::aligned_alloc(64, (floats * 4 + 63) / 64 * 64));
}

using StageBuilder = float* (*)(int c, const float* sine, int tableOrder, float* out);

struct Tables {
  explicit Tables(int c, StageBuilder buildStage = qx::BuildStageTwiddles) {
    const std::size_t n = std::size_t{1} << c;
    twiddles = AllocAligned(2 * n + 16);
    bitReverse = reinterpret_cast<std::int32_t*>(AllocAligned(n / 4 + 16));
    const int realOrder = c + 1;
    std::vector<float> sineBuffer((std::size_t{1} << realOrder) / 4 + 64);
    const float* sine = qx::kSineTable1024;
    int tableOrder = qx::kSineTable1024Order;
    if (realOrder > qx::kSineTable1024Order) {
      float* at = reinterpret_cast<float*>(
          (reinterpret_cast<std::uintptr_t>(sineBuffer.data()) + 63) & ~std::uintptr_t{63});
      qx::BuildSineTable(realOrder, at);
      sine = at;
      tableOrder = realOrder;
    }
    buildStage(c, sine, tableOrder, twiddles);
    qx::BuildBitReverseTable(c, bitReverse);
  }
  ~Tables() {
    std::free(twiddles);
    std::free(bitReverse);
  }
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;
  float* twiddles;
  std::int32_t* bitReverse;
};

void Fill(float* p, std::size_t count) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::size_t i = 0; i < count; ++i) p[i] = dist(gen);
}

void SetItems(benchmark::State& state, std::size_t n) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

using qx::bench::RunInPlace;

using MidFn = void (*)(const float*, float*, unsigned, const float*, const std::int32_t*, void*);

// One slot's mid-size cores and the stage-twiddle builder of their plan.
struct MidCores {
  MidFn forward;
  MidFn inverse;
  StageBuilder build;
};
constexpr MidCores kSlotZeroMid = {qx::ComplexForwardMid, qx::ComplexInverseMid,
                                   qx::BuildStageTwiddles};

void MidForward(benchmark::State& state, const MidCores& cores) {
  const int c = static_cast<int>(state.range(0));
  const std::size_t n = std::size_t{1} << c;
  Tables tables(c, cores.build);
  float* src = AllocAligned(2 * n);
  float* dst = AllocAligned(2 * n);
  Fill(src, 2 * n);
  for (auto _ : state) {
    cores.forward(src, dst, static_cast<unsigned>(n), tables.twiddles, tables.bitReverse, nullptr);
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
  SetItems(state, n);
  std::free(src);
  std::free(dst);
}

void MidInverse(benchmark::State& state, const MidCores& cores) {
  const int c = static_cast<int>(state.range(0));
  const std::size_t n = std::size_t{1} << c;
  Tables tables(c, cores.build);
  float* data = AllocAligned(2 * n);
  float* input = AllocAligned(2 * n);
  float* work = AllocAligned(2 * n);
  Fill(input, 2 * n);
  RunInPlace(state, data, input, 2 * n, [&] {
    cores.inverse(data, data, static_cast<unsigned>(n), tables.twiddles, tables.bitReverse, work);
  });
  SetItems(state, n);
  std::free(data);
  std::free(input);
  std::free(work);
}

// The passes on bit-reversed data, mode 1, in place (the drivers' real order 17 uses 2^16).
void BM_OursPasses(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  const std::size_t n = std::size_t{1} << c;
  Tables tables(c);
  float* data = AllocAligned(2 * n);
  float* input = AllocAligned(2 * n);
  Fill(input, 2 * n);
  RunInPlace(state, data, input, 2 * n, [&] {
    qx::ComplexForwardPasses(data, static_cast<unsigned>(n), tables.twiddles, nullptr, 1);
  });
  SetItems(state, n);
  std::free(data);
  std::free(input);
}

void BM_FftwForwardInPlace(benchmark::State& state) {
  const int n = 1 << state.range(0);
  auto* data = fftwf_alloc_complex(static_cast<std::size_t>(n));
  fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
  std::vector<float> input(2 * static_cast<std::size_t>(n));
  Fill(input.data(), input.size());
  RunInPlace(state, reinterpret_cast<float*>(data), input.data(), input.size(),
             [&] { fftwf_execute(plan); });
  SetItems(state, static_cast<std::size_t>(n));
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}

void BM_FftwForward(benchmark::State& state) {
  const int n = 1 << state.range(0);
  auto* in = fftwf_alloc_complex(static_cast<std::size_t>(n));
  auto* out = fftwf_alloc_complex(static_cast<std::size_t>(n));
  fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
  Fill(reinterpret_cast<float*>(in), 2 * static_cast<std::size_t>(n));
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  SetItems(state, static_cast<std::size_t>(n));
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

void BM_FftwInverse(benchmark::State& state) {
  const int n = 1 << state.range(0);
  auto* data = fftwf_alloc_complex(static_cast<std::size_t>(n));
  fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
  std::vector<float> input(2 * static_cast<std::size_t>(n));
  Fill(input.data(), input.size());
  RunInPlace(state, reinterpret_cast<float*>(data), input.data(), input.size(),
             [&] { fftwf_execute(plan); });
  SetItems(state, static_cast<std::size_t>(n));
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}

void BM_OursForward(benchmark::State& state) { MidForward(state, kSlotZeroMid); }
void BM_OursInverse(benchmark::State& state) { MidInverse(state, kSlotZeroMid); }

// Complex orders 6 .. 17: the sizes the real drivers pass (real orders 7 .. 18 in the slots
// whose mid-size band reaches that far; slot 0's cores run to 17 here for the comparison).
BENCHMARK(BM_OursForward)->Name("passes/mid_forward/ours")->DenseRange(6, 17);
BENCHMARK(BM_FftwForward)->Name("passes/mid_forward/fftw")->DenseRange(6, 17);
BENCHMARK(BM_OursInverse)->Name("passes/mid_inverse/ours")->DenseRange(6, 17)->UseManualTime();
BENCHMARK(BM_FftwInverse)->Name("passes/mid_inverse/fftw")->DenseRange(6, 17)->UseManualTime();

// The mid-size cores of slots 2 to 6 ("<x>/slotN/<c>"), where the processor has their
// instructions, beside slot 0's.
const bool kSlotCoresRegistered = [] {
  struct SlotCores {
    int slot;
    bool runsHere;
    MidCores cores;
  };
  static const SlotCores kSlots[] = {
      {2,
       __builtin_cpu_supports("ssse3") != 0,
       {qx::ComplexForwardMidV2, qx::ComplexInverseMidV2, qx::BuildStageTwiddlesV2}},
      {3, true, {qx::ComplexForwardMidV3, qx::ComplexInverseMidV3, qx::BuildStageTwiddlesV3}},
      {4,
       __builtin_cpu_supports("sse4.1") != 0,
       {qx::ComplexForwardMidV4, qx::ComplexInverseMidV4, qx::BuildStageTwiddlesV2}},
      {5,
       __builtin_cpu_supports("avx") != 0,
       {qx::ComplexForwardMidV5, qx::ComplexInverseMidV5, qx::BuildStageTwiddlesV5}},
      {6,
       __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0,
       {qx::ComplexForwardMidV6, qx::ComplexInverseMidV6, qx::BuildStageTwiddlesV6}},
  };
  for (const SlotCores& s : kSlots) {
    if (!s.runsHere) continue;
    const std::string slot = std::to_string(s.slot);
    const MidCores* cores = &s.cores;
    benchmark::RegisterBenchmark(("passes/mid_forward/slot" + slot).c_str(),
                                 [cores](benchmark::State& st) { MidForward(st, *cores); })
        ->DenseRange(6, 17);
    benchmark::RegisterBenchmark(("passes/mid_inverse/slot" + slot).c_str(),
                                 [cores](benchmark::State& st) { MidInverse(st, *cores); })
        ->DenseRange(6, 17)
        ->UseManualTime();
  }
  return true;
}();
BENCHMARK(BM_OursPasses)->Name("passes/passes_forward/ours")->Arg(13)->Arg(16)->UseManualTime();
BENCHMARK(BM_FftwForwardInPlace)
    ->Name("passes/passes_forward/fftw")
    ->Arg(13)
    ->Arg(16)
    ->UseManualTime();

// Console output plus, at the end, the time ratio ours / fftw of every pair "<x>/ours/<c>"
// and "<x>/fftw/<c>" measured in the run (fastest repetition of each; on a shared machine run
// with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const double t = run.GetAdjustedRealTime();
      const auto it = times_.find(name);
      if (it == times_.end()) {
        order_.push_back(name);
        times_[name] = t;
      } else if (t < it->second) {
        it->second = t;  // the fastest repetition: the least disturbed by other load
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Registration order is lost with random interleaving: sort by family, then size.
    std::vector<std::string> names = order_;
    // Names end in the size, or in the size and "/manual_time".
    const auto key = [](std::string name) {
      const std::string manual = "/manual_time";
      if (name.size() > manual.size() &&
          name.compare(name.size() - manual.size(), manual.size(), manual) == 0) {
        name.resize(name.size() - manual.size());
      }
      const std::size_t at = name.rfind('/');
      return std::make_pair(name.substr(0, at), std::atoi(name.c_str() + at + 1));
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    bool header = false;
    for (const std::string& name : names) {
      const double ours = times_[name];
      const std::size_t at = name.find("/ours/");
      if (at == std::string::npos) continue;
      std::string peer = name;
      peer.replace(at, 6, "/fftw/");
      const auto it = times_.find(peer);
      if (it == times_.end() || it->second <= 0.0) continue;
      if (!header) {
        std::printf("\n%-40s %12s %12s %8s\n", "ours / fftw", "ours", "fftw", "ratio");
        header = true;
      }
      std::printf("%-40s %12.1f %12.1f %8.3f\n", name.c_str(), ours, it->second, ours / it->second);
    }
    // Other slots' bodies ("<x>/slotN/<c>") against slot 0 ("<x>/ours/<c>") and FFTW.
    header = false;
    for (const std::string& name : names) {
      const std::size_t at = name.find("/slot");
      const std::size_t end = at == std::string::npos ? at : name.find('/', at + 1);
      if (end == std::string::npos) continue;
      std::string zero = name;
      zero.replace(at, end - at, "/ours");
      std::string peer = name;
      peer.replace(at, end - at, "/fftw");
      const auto z = times_.find(zero);
      const auto f = times_.find(peer);
      if (z == times_.end() || f == times_.end() || z->second <= 0.0 || f->second <= 0.0) continue;
      if (!header) {
        std::printf("\n%-40s %12s %12s %12s %9s %9s\n", "slot / slot 0", "slot", "slot 0", "fftw",
                    "/ slot 0", "/ fftw");
        header = true;
      }
      const double t = times_[name];
      std::printf("%-40s %12.1f %12.1f %12.1f %9.3f %9.3f\n", name.c_str(), t, z->second, f->second,
                  t / z->second, t / f->second);
    }
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, double> times_;
};

}  // namespace

// Weak, so that another benchmark file of this program may bring its own main.
[[gnu::weak]] int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
