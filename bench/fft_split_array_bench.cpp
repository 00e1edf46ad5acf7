// Split-array mid-size forward transforms of slot 0 and of the 256-bit slot 5 beside FFTW's
// split-array plan of the same size (guru interface, FFTW_MEASURE), measured in the same run.
// Both out of place, so every call sees the same input.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "transform/passes_alt/passes_alt.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/stage_twiddles.h"

namespace {

using StageBuilder = float* (*)(int, const float*, int, float*);
using MidSplitFn = void (*)(const float*, const float*, float*, float*, std::int32_t, const float*,
                            const std::int32_t*, float*);

// One row of the table below. `build` writes the twiddle table that `forward` reads, so the two
// have to be replaced together.
struct SplitMember {
  const char* family;
  bool needsAvx;
  StageBuilder build;
  MidSplitFn forward;
};

const SplitMember kMembers[] = {
    {"split_mid_forward", false, qx::BuildStageTwiddles, qx::ComplexForwardMidSplit},
    {"split_mid_forward_v5", true, qx::BuildStageTwiddlesV5, qx::ComplexForwardMidSplitV5},
};

// 64-byte aligned floats, freed with the holder.
struct AlignedFloats {
  // std::aligned_alloc wants a size that is a multiple of the alignment, so the bytes are rounded
  // up to 64: 20 floats are 80 bytes and take 128. The contents start uninitialised.
  explicit AlignedFloats(std::size_t count)
      : p(static_cast<float*>(std::aligned_alloc(64, (count * 4 + 63) / 64 * 64))) {}
  ~AlignedFloats() { std::free(p); }
  // A copy would free the same block twice.
  AlignedFloats(const AlignedFloats&) = delete;
  AlignedFloats& operator=(const AlignedFloats&) = delete;
  float* p;
};

// A fixed seed gives the same values on every run, and BM_Ours and BM_Fftw use the same seeds (7
// and 8), so both transform identical data.
void Fill(float* p, std::size_t count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::size_t i = 0; i < count; ++i) p[i] = dist(gen);
}

void BM_Ours(benchmark::State& state, const SplitMember& member) {
  // Checked before anything is built, because the row's table builder may need the instructions as
  // well as its transform.
  if (member.needsAvx && !__builtin_cpu_supports("avx")) {
    state.SkipWithError("not on this processor");
    return;
  }
  const int c = static_cast<int>(state.range(0));
  const std::size_t n = std::size_t{1} << c;
  // Sizes count 4-byte elements: for c = 6, n is 64, giving 144 twiddle floats, 32 bit-reversal
  // entries and 128 work floats.
  AlignedFloats twiddles(2 * n + 16), bitReverse(n / 4 + 16), work(2 * n);
  AlignedFloats srcRe(n), srcIm(n), dstRe(n), dstIm(n);
  // The sine table a RealSpec of real order c + 1 uses.
  const int realOrder = c + 1;
  AlignedFloats sine((std::size_t{1} << realOrder) / 4 + 16);
  // Orders up to kSineTable1024Order share the library's constant table and leave `sine` unused;
  // larger ones build their own. The order passed to the builder must be that of the table given.
  if (realOrder > qx::kSineTable1024Order) {
    qx::BuildSineTable(realOrder, sine.p);
    member.build(c, sine.p, realOrder, twiddles.p);
  } else {
    member.build(c, qx::kSineTable1024, qx::kSineTable1024Order, twiddles.p);
  }
  auto* brt = reinterpret_cast<std::int32_t*>(bitReverse.p);
  qx::BuildBitReverseTable(c, brt);
  Fill(srcRe.p, n, 7);
  Fill(srcIm.p, n, 8);
  for (auto _ : state) {
    member.forward(srcRe.p, srcIm.p, dstRe.p, dstIm.p, static_cast<std::int32_t>(n), twiddles.p,
                   brt, work.p);
    benchmark::DoNotOptimize(dstRe.p);
    benchmark::DoNotOptimize(dstIm.p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(n));
}

void BM_Fftw(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  const int n = 1 << c;
  const auto count = static_cast<std::size_t>(n);
  float* ri = fftwf_alloc_real(count);
  float* ii = fftwf_alloc_real(count);
  float* ro = fftwf_alloc_real(count);
  float* io = fftwf_alloc_real(count);
  fftwf_iodim dim{n, 1, 1};
  // One dimension of length n with stride 1 on both sides, and no outer loop. Planning with
  // FFTW_MEASURE overwrites the arrays, so they are filled only afterwards.
  fftwf_plan plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, ri, ii, ro, io, FFTW_MEASURE);
  Fill(ri, count, 7);
  Fill(ii, count, 8);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(ro);
    benchmark::DoNotOptimize(io);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
  fftwf_destroy_plan(plan);
  fftwf_free(ri);
  fftwf_free(ii);
  fftwf_free(ro);
  fftwf_free(io);
}

// Complex orders 6 to 16, each member beside its own FFTW pair so the ratio report pairs them.
[[maybe_unused]] const bool kRegistered = [] {
  // Runs during static initialisation, so the benchmarks are registered before main starts. The
  // step of 2 gives orders 6, 8, 10, 12, 14 and 16.
  for (const SplitMember& member : kMembers) {
    const std::string family = member.family;
    benchmark::RegisterBenchmark((family + "/ours").c_str(), BM_Ours, member)->DenseRange(6, 16, 2);
    benchmark::RegisterBenchmark((family + "/fftw").c_str(), BM_Fftw)->DenseRange(6, 16, 2);
  }
  return true;
}();

}  // namespace
