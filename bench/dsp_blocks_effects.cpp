// Cost per stereo frame of the effect blocks on 2048-frame blocks at 48000 Hz, run under the
// engines' floating-point mode. Mono blocks run one instance per channel, as the main engine
// does. Each pass starts from the same input (the copy is part of the time). The per-sample
// forms of the echo and of the exciter's wrap are their peers: the same arithmetic, one sample
// at a time.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstring>
#include <random>
#include <vector>

#include "dsp/bass_enhancer.h"
#include "dsp/cross_mix.h"
#include "dsp/dsp_primitives.h"
#include "dsp/four_band_dynamics.h"
#include "dsp/fp_mode_guard.h"
#include "dsp/mid_injector.h"
#include "dsp/octave_down_bass.h"
#include "dsp/spectral_filter.h"
#include "dsp/tap_echo.h"
#include "dsp/treble_exciter.h"

namespace {

constexpr int kFrames = 2048;
constexpr float kRate = 48000.0f;

std::vector<float> Noise(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<float> v(kFrames);
  for (float& x : v) x = dist(rng);
  return v;
}

// Both channels of one block, refilled from fixed noise before each pass.
struct Stereo {
  std::vector<float> inL = Noise(1), inR = Noise(2), l = inL, r = inR;
  void Refill() {
    std::memcpy(l.data(), inL.data(), kFrames * sizeof(float));
    std::memcpy(r.data(), inR.data(), kFrames * sizeof(float));
  }
};

void PerFrame(benchmark::State& state) {
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(kFrames) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Body>
void RunBlocks(benchmark::State& state, Body body) {
  qx::FpModeGuard guard;
  Stereo s;
  for (auto _ : state) {
    s.Refill();
    body(s.l.data(), s.r.data());
    benchmark::DoNotOptimize(s.l.data());
    benchmark::DoNotOptimize(s.r.data());
    benchmark::ClobberMemory();
  }
  PerFrame(state);
}

void BM_FourBandDynamics(benchmark::State& state) {
  qx::FourBandDynamics d;
  RunBlocks(state, [&](float* l, float* r) {
    for (int i = 0; i < kFrames; ++i) d.Step(l + i, r + i);
  });
}
BENCHMARK(BM_FourBandDynamics);

void BM_TapEcho(benchmark::State& state) {
  qx::TapEcho el, er;
  el.Configure(5.08f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, kRate);
  er.Configure(5.08f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, kRate);
  RunBlocks(state, [&](float* l, float* r) {
    el.Process(l, kFrames);
    er.Process(r, kFrames);
  });
}
BENCHMARK(BM_TapEcho);

// The echo as defined, one sample at a time: filters, ring write, six tap reads, mix.
void EchoPerSample(qx::TapEcho& e, float* v, int n) {
  float* const ring = e.ring.get();
  for (int i = 0; i < n; ++i) {
    const float x = v[i];
    ring[e.writeIndex] = e.highPass.Step(e.lowPass.Step(x));
    if (++e.writeIndex == e.length) e.writeIndex = 0;
    float s = x;
    for (int j = 0; j < e.tapCount; ++j) {
      s = s + ring[e.readIndex[j]] * e.tapGain[j];
      if (++e.readIndex[j] == e.length) e.readIndex[j] = 0;
    }
    v[i] = (1.0f - e.wet) * x + e.wet * s;
  }
}

void BM_TapEchoPerSamplePeer(benchmark::State& state) {
  qx::TapEcho el, er;
  el.Configure(5.08f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, kRate);
  er.Configure(5.08f, 0.5f, 100.0f, 1.0f, 2000.0f, 1.0f, kRate);
  RunBlocks(state, [&](float* l, float* r) {
    EchoPerSample(el, l, kFrames);
    EchoPerSample(er, r, kFrames);
  });
}
BENCHMARK(BM_TapEchoPerSamplePeer);

void BM_TrebleExciter(benchmark::State& state) {
  qx::TrebleExciter xl, xr;
  RunBlocks(state, [&](float* l, float* r) {
    xl.Process(l, kFrames);
    xr.Process(r, kFrames);
  });
}
BENCHMARK(BM_TrebleExciter);

void BM_DriveAndWrap16(benchmark::State& state) {
  RunBlocks(state, [&](float* l, float* r) {
    qx::DriveAndWrap16(l, 31623.0f, kFrames);
    qx::DriveAndWrap16(r, 31623.0f, kFrames);
  });
}
BENCHMARK(BM_DriveAndWrap16);

void WrapPerSample(float* v, float drive, int n) {
  for (int i = 0; i < n; ++i) {
    v[i] = static_cast<float>(static_cast<short>(qx::TruncateToInt32(v[i] * drive)));
  }
}

void BM_DriveAndWrap16PerSamplePeer(benchmark::State& state) {
  RunBlocks(state, [&](float* l, float* r) {
    WrapPerSample(l, 31623.0f, kFrames);
    WrapPerSample(r, 31623.0f, kFrames);
  });
}
BENCHMARK(BM_DriveAndWrap16PerSamplePeer);

void BM_CrossMix(benchmark::State& state) {
  const float k = -1.0f;
  RunBlocks(state, [&](float* l, float* r) { qx::CrossMix(&k, l, r, kFrames); });
}
BENCHMARK(BM_CrossMix);

void BM_MidInjector(benchmark::State& state) {
  qx::MidInjector m;
  m.gain = -0.8f;
  m.delayOn = 1;
  m.delayMs = 1.0f;
  m.delay.SetDelay(1.0f, kRate);
  m.lowPassOn = 1;
  m.highPassOn = 1;
  RunBlocks(state, [&](float* l, float* r) { m.Process(l, r, kFrames); });
}
BENCHMARK(BM_MidInjector);

void BM_BassEnhancer(benchmark::State& state) {
  qx::BassEnhancer e;
  e.Configure(80.0f, 0.707f, 1, 1, 100.0f, 1, 100.0f, 0.01f, 0.8f, 1, 0, 125.0f, 1.41f, 1, 20.0f,
              63.0f, 3.0f, 0.1f, 32700.0f, 1.0f, static_cast<int>(state.range(0)), kRate);
  RunBlocks(state, [&](float* l, float* r) { e.Process(l, r, kFrames); });
}
BENCHMARK(BM_BassEnhancer)->ArgName("mode")->Arg(0)->Arg(1);

void BM_OctaveDownBass(benchmark::State& state) {
  qx::OctaveDownBass bl, br;
  bl.Configure(70.0f, 1.0f, 90.0f, 2.0f, kRate);
  br.Configure(70.0f, 1.0f, 90.0f, 2.0f, kRate);
  RunBlocks(state, [&](float* l, float* r) {
    bl.Process(l, kFrames);
    br.Process(r, kFrames);
  });
}
BENCHMARK(BM_OctaveDownBass);

void BM_SpectralFilter(benchmark::State& state) {
  qx::SpectralFilter f;
  f.Configure(1, 1, 0.325f, 1.0f, 7000.0f, 1.8f, 0.5f, 0, kRate);
  RunBlocks(state, [&](float* l, float* r) { f.Process(l, r, kFrames); });
}
BENCHMARK(BM_SpectralFilter);

}  // namespace

// Weak, so that another benchmark file of this program may bring its own main.
[[gnu::weak]] int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
