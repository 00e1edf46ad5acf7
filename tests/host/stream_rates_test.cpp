// Stream sample rates on both roads: rates outside the bounds of the public header are refused
// with nothing allocated and the running stream kept; the bounds themselves start quickly and
// allocate no more than their rate needs; the shipped preset is heard at low rates.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/block_builder.h"
#include "engine/gfx_engine/gfx_engine.h"
#include "engine/lfx_engine/lfx_engine.h"
#include "engine/parameters/module_id.h"
#include "engine/test_files.h"
#include "failing_allocator.h"
#include "host/flat_interface.h"
#include "host/processors/tz_proc.h"
#include "qalvex64.h"
#include "support/fake_platform.h"
#if defined(QX_DEMO_DIR)
#include "tools/param_block_file.h"
#endif

namespace qx {
namespace {

using test::BlockBuilder;
using test::F;
using test::I;

constexpr std::int32_t kRefusedRates[] = {
    INT32_MIN, -48000, 0, kQxMinSampleRate - 1, kQxMaxSampleRate + 1, INT32_MAX};

struct ProcDeleter {
  void operator()(ITZProc* p) const { p->Destroy(); }
};
using ProcPtr = std::unique_ptr<ITZProc, ProcDeleter>;

void ResetFlat() {
  DllMain(nullptr, kProcessDetach, nullptr);
  gFlat = FlatState{};
  DllMain(nullptr, kProcessAttach, nullptr);
}

// Every stage whose memory or set-up time grows with the rate, at its largest: echo, the
// seven delays at their longest, the output limiter and the FIR stage with a 2048-tap
// response (resampled from 44100 Hz to the stream rate).
BlockBuilder RateSizedBlock(const std::u16string& responsePath) {
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(0, 8), I(1, 1)});
  b.Add(ModuleEcho, 1, {F(0, 1e9f), F(1, 0.3f)});
  b.Add(ModuleDelays, 2, {F(0, 1e9f), F(1, 1e9f), F(2, 1e9f), F(3, 1e9f)});
  b.Add(ModuleOutputLimiter, 1, {});
  b.AddPath(1, responsePath);
  return b;
}

std::u16string WriteLongResponse(test::TempDir& dir) {
  test::ResponseFile f;
  f.r1.assign(2048, 0.0);
  for (std::size_t i = 0; i < f.r1.size(); ++i) f.r1[i] = std::exp(-0.01 * static_cast<double>(i));
  f.r2 = f.r1;
  f.r3 = {0.0};
  f.r4 = {0.0};
  return test::ToU16(dir.Write("long.ir", f.Bytes()));
}

std::vector<float> Signal(std::uint32_t frames, int channels, double rate) {
  std::vector<float> v(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      v[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<float>(
          0.25 * std::sin(2.0 * 3.141592653589793 * (220.0 * (c + 1)) * f / rate));
    }
  }
  return v;
}

double RmsOf(const std::vector<float>& v, std::size_t from) {
  double s = 0.0;
  for (std::size_t i = from; i < v.size(); ++i) s += static_cast<double>(v[i]) * v[i];
  return std::sqrt(s / static_cast<double>(v.size() - from));
}

class StreamRateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFlat(); }
  void TearDown() override { ResetFlat(); }
  test::TempRegistryRoot root_;  // no metering
};

TEST_F(StreamRateTest, ObjectRoadRefusesRatesOutsideTheBoundsAndKeepsTheStream) {
  ProcPtr fresh(CreateTZProc());
  ProcPtr running(CreateTZProc());
  ProcPtr twin(CreateTZProc());
  BlockBuilder block;
  block.Add(ModuleConfig, 2, {I(0, 2), I(1, 1)});
  block.Add(ModuleEcho, 1, {F(0, 20.0f), F(1, 0.5f)});
  ITZGFXProc* gfx = running->InitGFXStream(2, 2, 3, 3, 44100);
  ITZGFXProc* gfxTwin = twin->InitGFXStream(2, 2, 3, 3, 44100);
  ASSERT_NE(gfx, nullptr);
  gfx->SetDSPParams(block.size() * 4, block.data());
  gfxTwin->SetDSPParams(block.size() * 4, block.data());
  for (std::int32_t rate : kRefusedRates) {
    SCOPED_TRACE(rate);
    test::AllocationWatch watch;
    EXPECT_EQ(fresh->InitGFXStream(2, 2, 3, 3, rate), nullptr);
    EXPECT_EQ(fresh->CreateLFXProc(2, 2, 3, 3, rate), nullptr);
    EXPECT_EQ(running->InitGFXStream(6, 6, 0x3F, 0x3F, rate), nullptr);
    EXPECT_EQ(watch.count(), 0u);
  }
  CTZGFXProc& kept = static_cast<CTZProc*>(running.get())->Gfx();
  EXPECT_EQ(kept.Engine().sampleRate(), 44100);
  EXPECT_EQ(kept.Engine().channels(), 2);
  // The running stream goes on exactly as its twin that saw no refused start.
  const std::vector<float> in = Signal(3000, 2, 44100.0);
  std::vector<float> out(in.size()), want(in.size());
  gfx->Process(in.data(), out.data(), 3000, false);
  gfxTwin->Process(in.data(), want.data(), 3000, false);
  EXPECT_EQ(std::memcmp(out.data(), want.data(), out.size() * sizeof(float)), 0);
}

TEST_F(StreamRateTest, FlatRoadRefusesRatesOutsideTheBoundsAndKeepsThePair) {
  for (std::int32_t rate : kRefusedRates) {
    SCOPED_TRACE(rate);
    test::AllocationWatch watch;
    EXPECT_EQ(tziInitStream(rate, 2, 2), 0);
    EXPECT_EQ(watch.count(), 0u);
    EXPECT_EQ(gFlat.lfxEngine, nullptr);
    EXPECT_EQ(gFlat.gfxEngine, nullptr);
  }
  ASSERT_EQ(tziInitStream(44100, 6, 6), 1);
  for (std::int32_t rate : kRefusedRates) {
    SCOPED_TRACE(rate);
    test::AllocationWatch watch;
    EXPECT_EQ(tziInitStream(rate, 2, 2), 0);
    EXPECT_EQ(watch.count(), 0u);
  }
  EXPECT_EQ(gFlat.gfxEngine->sampleRate(), 44100);
  EXPECT_EQ(gFlat.gfxEngine->channels(), 6);
  EXPECT_EQ(gFlat.gfxChannels, 6);
  EXPECT_EQ(gFlat.lfxChannels, 6);
}

// At both bounds, on both roads: the start is accepted, the rate-sized stages take no single
// block larger than one second of audio at the highest rate (the longest delay), the whole
// start with the FIR resampling stays far below a second, and the stream then processes.
TEST_F(StreamRateTest, BoundsStartQuicklyAndAllocateOnlyWhatTheirRateNeeds) {
  test::TempDir dir;
  const BlockBuilder block = RateSizedBlock(WriteLongResponse(dir));
  constexpr std::size_t kLargestBlock = (static_cast<std::size_t>(kQxMaxSampleRate) + 1) * 4;
  for (std::int32_t rate : {kQxMinSampleRate, kQxMaxSampleRate}) {
    for (bool flat : {false, true}) {
      SCOPED_TRACE(std::to_string(rate) + (flat ? " flat" : " object"));
      ProcPtr proc(CreateTZProc());
      test::AllocationWatch watch;
      const auto start = std::chrono::steady_clock::now();
      ITZGFXProc* gfx = nullptr;
      if (flat) {
        ASSERT_EQ(tziInitStream(rate, 8, 8), 1);
        EXPECT_GT(tziLoadDSPParams(block.size(), block.data()), 0);
      } else {
        gfx = proc->InitGFXStream(8, 8, 0x63F, 0x63F, rate);
        ASSERT_NE(gfx, nullptr);
        EXPECT_GT(gfx->SetDSPParams(block.size() * 4, block.data()), 0);
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_LT(seconds, 2.0);  // a generous sanity bound; the benchmark measures the start
      EXPECT_LE(watch.largest(), kLargestBlock);
      const GfxEngine& engine =
          flat ? *gFlat.gfxEngine : static_cast<CTZProc*>(proc.get())->Gfx().Engine();
      EXPECT_EQ(engine.fileLoaded(), 1);
      EXPECT_EQ(engine.stages().fir[0].irRate, static_cast<double>(rate));

      std::vector<float> samples = Signal(4096, 8, rate);
      if (flat) {
        tziEnableDSPEngine(1);
        tziProcess(samples.data(), static_cast<std::int32_t>(samples.size()));
      } else {
        const std::vector<float> in = samples;
        gfx->Process(in.data(), samples.data(), 4096, false);
      }
      for (float x : samples) ASSERT_TRUE(std::isfinite(x));
      ResetFlat();
    }
  }
}

#if defined(QX_DEMO_DIR)
// The shipped preset sets a gain on its 10 kHz band: at rates whose half lies below that, the
// band passes and the rest of the chain is heard, on both roads.
TEST_F(StreamRateTest, ShippedPresetIsHeardAtLowRates) {
  std::vector<std::uint32_t> words;
  std::string error;
  ASSERT_TRUE(tools::ReadParameterBlockFile(std::string(QX_DEMO_DIR) + "/preset.txt",
                                            tools::BlockFileForm::kDetect, &words, &error))
      << error;
  const auto count = static_cast<std::uint32_t>(words.size());
  for (std::int32_t rate : {8000, 11025, 16000, 22050}) {
    SCOPED_TRACE(rate);
    const std::uint32_t frames = static_cast<std::uint32_t>(rate);  // one second
    const std::vector<float> in = Signal(frames, 2, rate);
    ProcPtr proc(CreateTZProc());
    ITZGFXProc* gfx = proc->InitGFXStream(2, 2, 3, 3, rate);
    ASSERT_NE(gfx, nullptr);
    // The whole block is read: the parser ends three words past its last record.
    EXPECT_EQ(gfx->SetDSPParams(count * 4, words.data()), static_cast<std::int32_t>(count + 3));
    ASSERT_EQ(static_cast<CTZProc*>(proc.get())->Gfx().Engine().fileLoaded(), 1);
    std::vector<float> out(in.size());
    for (std::uint32_t done = 0; done < frames; done += 480) {
      const std::uint32_t n = std::min<std::uint32_t>(480, frames - done);
      gfx->Process(in.data() + 2 * done, out.data() + 2 * done, n, false);
    }
    // Within a few dB of the input over the second half: boosts and the limiter only.
    const double db = 20.0 * std::log10(RmsOf(out, out.size() / 2) / RmsOf(in, in.size() / 2));
    EXPECT_GT(db, -12.0);
    EXPECT_LT(db, 12.0);

    ASSERT_EQ(tziInitStream(rate, 2, 2), 1);
    EXPECT_EQ(tziLoadDSPParams(count, words.data()), static_cast<std::int32_t>(count + 3));
    tziEnableDSPEngine(1);
    std::vector<float> flat = in;
    tziProcess(flat.data(), static_cast<std::int32_t>(flat.size()));
    const double flatDb =
        20.0 * std::log10(RmsOf(flat, flat.size() / 2) / RmsOf(in, in.size() / 2));
    EXPECT_GT(flatDb, -12.0);
    EXPECT_LT(flatDb, 12.0);
    ResetFlat();
  }
}
#endif

}  // namespace
}  // namespace qx
