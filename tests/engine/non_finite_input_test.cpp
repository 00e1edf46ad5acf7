// Both engines after a burst of special samples: a NaN or an infinity counts as silence at the
// entry, and a huge finite sample leaves no lasting state, so the output is finite at once and
// dies away in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/block_builder.h"
#include "engine/channels.h"
#include "engine/gfx_fixture.h"
#include "engine/lfx_engine/lfx_engine.h"
#include "engine/test_files.h"

namespace qx {
namespace {

using namespace test;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Non-finite samples, which count as silence, and huge finite ones, which overflow inside the
// stages.
constexpr float kNonFinite[] = {kNan, kInf, -kInf, -kNan, kInf, kNan, -kInf, kNan};
constexpr float kBurst[] = {kNan, kInf, -kInf, 1e30f, -1e30f, 3.4e38f, 1e30f, -3.4e38f};

// Every main-engine module switched on: the stages of EverythingOn in mode 0 (pseudo-stereo
// and sub-bass run there), the FIR stage and the modules it leaves alone.
BlockBuilder EveryModuleOn(std::uint32_t code, bool rearFill, const std::u16string& responsePath) {
  BlockBuilder b = EverythingOn(code, 0);
  b.AddPath(1, responsePath);
  b.Add(ModuleFrontGain, 1, {});
  b.Add(ModuleTrims, 1, {});
  b.Add(ModuleLevels, 1, {});
  b.Add(ModulePseudoStereoEqA, 1, {I(1, 0x7FF), F(4, 3.0f)});
  b.Add(ModulePseudoStereoEqB, 1, {I(1, 0x7FF), F(7, 3.0f)});
  b.Add(ModulePseudoStereo, 1, {});
  b.Add(ModuleBlend, 1, {});
  b.Add(ModuleCentreExtraction, 1, {});
  b.Add(ModuleBackSynthesis, 1, {I(4, 1), I(7, 1)});
  b.Add(ModuleBackSpectral, 1, {I(3, 1)});
  b.Add(ModuleCopyUpmix, 1, {});
  b.Add(ModuleRearFill, rearFill ? 1 : 0, {});
  return b;
}

std::u16string WriteResponse(TempDir& dir) {
  ResponseFile f;
  f.r1.assign(512, 0.0);
  for (std::size_t i = 0; i < f.r1.size(); ++i)
    f.r1[i] = 0.5 * std::exp(-0.02 * static_cast<double>(i));
  f.r2 = f.r1;
  f.r3 = {0.0};
  f.r4 = {0.0};
  return ToU16(dir.Write("decay.ir", f.Bytes()));
}

struct Layout {
  int channels;
  std::uint32_t code;
};
constexpr Layout kLayouts[] = {{2, 2}, {4, 4}, {6, 6}, {8, 8}};

struct BurstRun {
  std::vector<double> peaks;  // largest |sample| of each call after the burst, in silence
  std::vector<float> output;  // every output sample from the burst on
};

// Music-like input in the present channels (so every stage holds state), a burst of eight
// samples in every channel (null: zeros in their places), `seconds` of silence, then music
// again. Fails on the first non-finite output from the burst on.
template <class Run>
BurstRun RunBurst(int channels, int rate, double seconds, const float* burst, Run run) {
  constexpr int kFrames = 480;
  BurstRun out;
  const int silent = static_cast<int>(seconds * rate / kFrames);
  for (int call = 0; call < 11 + silent + 20; ++call) {
    const bool music = call <= 10 || call >= 11 + silent;
    Channels c(kFrames);
    if (music) c = Channels::Noise(kFrames, static_cast<std::uint32_t>(call % 11) + 1, 0.4f);
    if (call == 10) {
      for (int ch = 0; ch < 8; ++ch) {
        for (int i = 0; i < 8; ++i) {
          c.ch[ch][static_cast<std::size_t>(100 + 37 * i + ch)] = burst ? burst[i] : 0.0f;
        }
      }
    }
    for (int ch = channels; ch < 8; ++ch) c.ch[ch].assign(kFrames, 0.0f);
    run(c);
    if (call < 10) continue;
    double peak = 0.0;
    for (int ch = 0; ch < 8; ++ch) {
      for (float x : c.ch[ch]) {
        if (!std::isfinite(x)) {
          ADD_FAILURE() << "non-finite output " << (call - 10) * kFrames
                        << " frames after the burst";
          return out;
        }
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
      }
      out.output.insert(out.output.end(), c.ch[ch].begin(), c.ch[ch].end());
    }
    if (call > 10 && !music) out.peaks.push_back(peak);
  }
  return out;
}

// A non-finite burst gives the bits of zeros in its places; any burst leaves finite output
// that is below -120 dBFS after `within` seconds of silence.
template <class Make>
void ExpectRecovery(int channels, double within, Make make) {
  const BurstRun zeros = RunBurst(channels, 48000, 0.5, nullptr, make());
  const BurstRun special = RunBurst(channels, 48000, 0.5, kNonFinite, make());
  ASSERT_EQ(special.output.size(), zeros.output.size());
  EXPECT_EQ(
      std::memcmp(special.output.data(), zeros.output.data(), zeros.output.size() * sizeof(float)),
      0);
  const BurstRun hit = RunBurst(channels, 48000, within + 0.5, kBurst, make());
  ASSERT_FALSE(hit.peaks.empty());
  const std::size_t from = static_cast<std::size_t>(within * 48000 / 480);
  for (std::size_t i = from; i < hit.peaks.size(); ++i) {
    ASSERT_LT(hit.peaks[i], 1e-6) << "at " << static_cast<double>(i) * 0.01 << " s of silence";
  }
}

TEST(NonFiniteInput, MainEngineRecoversFromABurstWithEveryModuleOn) {
  TempDir dir;
  const std::u16string response = WriteResponse(dir);
  for (const Layout& layout : kLayouts) {
    for (bool rearFill : {false, true}) {
      SCOPED_TRACE(std::to_string(layout.channels) + " channels" + (rearFill ? ", rear fill" : ""));
      const BlockBuilder block = EveryModuleOn(layout.code, rearFill, response);
      ExpectRecovery(layout.channels, 3.0, [&] {
        std::shared_ptr<GfxEngine> e = MakeGfx(layout.channels, 48000);
        Load(*e, block);
        EXPECT_EQ(e->fileLoaded(), 1);
        return [e](Channels& c) { ProcessBlock(*e, c); };
      });
    }
  }
}

TEST(NonFiniteInput, DownmixEngineRecoversFromABurst) {
  for (const Layout& layout : kLayouts) {
    for (int out : {2, 6}) {
      SCOPED_TRACE(std::to_string(layout.channels) + " to " + std::to_string(out));
      BlockBuilder b;
      b.Add(ModuleConfig, 2, {I(0, out == 2 ? 2u : 6u), I(1, 1)});
      b.Add(ModuleAgcBoost, 1, {});
      ExpectRecovery(layout.channels, 2.0, [&] {
        auto e = std::make_shared<LfxEngine>(layout.channels, out, -1, -1, 48000);
        e->LoadDSPParams(b.size(), b.data());
        return [e](Channels& c) { ProcessBlock(*e, c, 0.75f); };
      });
    }
  }
}

}  // namespace
}  // namespace qx
