#include "host/flat_interface.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "engine/block_builder.h"
#include "engine/gfx_engine/gfx_engine.h"
#include "engine/lfx_engine/lfx_engine.h"
#include "engine/parameters/module_id.h"
#include "platform/debug_output.h"
#include "qalvex64.h"

namespace qx {
namespace {

using test::BlockBuilder;
using test::F;
using test::I;

// Each test starts from a freshly loaded library.
class FlatInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { Unload(); }
  void TearDown() override { Unload(); }
  static void Unload() {
    DllMain(nullptr, kProcessDetach, nullptr);
    gFlat = FlatState{};
    DllMain(nullptr, kProcessAttach, nullptr);
  }
  // A stream whose main engine passes every channel of its layout through (engine off, every
  // speaker present), with the given mute words of the trims module (bits 6 to 10).
  static void Stream(int channels, std::initializer_list<test::Item> trims = {}) {
    tziInitStream(48000, channels, channels);
    BlockBuilder block;
    block.Add(ModuleConfig, 2, {I(0, 8)});
    if (trims.size() != 0) block.Add(ModuleTrims, 2, trims);
    tziLoadDSPParams(block.size(), block.data());
    tziEnableDSPEngine(1);
  }
  // Frame f, channel c carries a value naming both.
  static std::vector<float> Tagged(int frames, int channels, int extra = 0) {
    std::vector<float> v(static_cast<std::size_t>(frames * channels + extra));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i + 1);
    return v;
  }
};

TEST_F(FlatInterfaceTest, ReadAndWriteMapsFollowTheChannelCount) {
  // Which interleaved channels each mute reaches: the engine's C, LFE, surround pair (SL, SR)
  // and back pair (BL, BR) sit where the maps put them, and counts other than 1, 4, 6 and 8
  // carry only ch0 and ch1.
  struct Case {
    int channels;
    int muteBit;                // trims bit: 6 L/R, 7 surround, 8 centre, 9 LFE, 10 back
    std::vector<int> silenced;  // interleaved channels that become 0
  };
  const Case cases[] = {
      {2, 6, {0, 1}}, {3, 6, {0, 1}}, {5, 6, {0, 1}}, {7, 6, {0, 1}},  {4, 6, {0, 1}},
      {4, 7, {2, 3}}, {6, 7, {4, 5}}, {8, 7, {6, 7}}, {8, 10, {4, 5}}, {6, 8, {2}},
      {8, 8, {2}},    {6, 9, {3}},    {8, 9, {3}},    {3, 8, {}},      {7, 7, {}},
      {6, 10, {}},    {8, 0, {}},     {1, 6, {0}},    {1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, mute bit " << c.muteBit);
    Unload();
    if (c.muteBit != 0)
      Stream(c.channels, {I(c.muteBit, 1)});
    else
      Stream(c.channels);
    constexpr int kFrames = 37;
    const std::vector<float> in = Tagged(kFrames, c.channels);
    std::vector<float> buffer = in;
    tziProcess(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    for (int f = 0; f < kFrames; ++f) {
      for (int ch = 0; ch < c.channels; ++ch) {
        const bool silenced =
            std::find(c.silenced.begin(), c.silenced.end(), ch) != c.silenced.end();
        const std::size_t i = static_cast<std::size_t>(f * c.channels + ch);
        ASSERT_EQ(buffer[i], silenced ? 0.0f : in[i]) << "frame " << f << " channel " << ch;
      }
    }
  }
}

TEST_F(FlatInterfaceTest, ChunksOf2048FramesAreWrittenBackWhereTheyWereRead) {
  Stream(2);
  // A 1 ms delay on L and R shows that the chunks run in order through one engine state.
  BlockBuilder delays;
  delays.Add(ModuleDelays, 2, {F(0, 1.0f)});
  tziLoadDSPParams(delays.size(), delays.data());
  const std::vector<float> in = Tagged(2500, 2);
  std::vector<float> buffer = in;
  tziProcess(buffer.data(), 5000);
  for (int f = 0; f < 2500; ++f) {
    for (int ch = 0; ch < 2; ++ch) {
      const float expected = f < 48 ? 0.0f : in[static_cast<std::size_t>((f - 48) * 2 + ch)];
      ASSERT_EQ(buffer[static_cast<std::size_t>(f * 2 + ch)], expected) << f << " " << ch;
    }
  }
  EXPECT_EQ(gFlat.processing, 0);
}

TEST_F(FlatInterfaceTest, OnlyWholeFramesAreProcessedAndNothingOutsideTheBuffer) {
  Stream(2, {I(6, 1)});  // L and R muted: every processed sample becomes 0
  std::vector<float> buffer = {1, 2, 3, 4, 5, 99};
  tziProcess(buffer.data(), 5);  // two frames and half of a third
  EXPECT_EQ(buffer, (std::vector<float>{0, 0, 0, 0, 5, 99}));

  Unload();
  Stream(4, {I(6, 1)});
  buffer = {1, 2, 3, 4, 5, 6, 7, 99};
  tziProcess(buffer.data(), 7);
  EXPECT_EQ(buffer, (std::vector<float>{0, 0, 3, 4, 5, 6, 7, 99}));

  // Downmix on 1 channel: L and R get 0.707 x, only L comes back; then the engine's level
  // gain (off, level 0.75).
  Unload();
  tziInitStream(48000, 1, 2);
  tziEnableDSPEngine(1);
  buffer = {0.5f, -1.0f, 99.0f};
  tziDownmix(buffer.data(), 2);
  EXPECT_EQ(buffer[0], (0.5f * 0.707f) * 0.5956621f);
  EXPECT_EQ(buffer[1], (-1.0f * 0.707f) * 0.5956621f);
  EXPECT_EQ(buffer[2], 99.0f);
}

TEST_F(FlatInterfaceTest, NothingIsProcessedWhileDisabledOrWithoutChannelsOrSamples) {
  const std::vector<float> in = Tagged(8, 2);
  std::vector<float> buffer = in;
  // Parameter call first: the pair exists at 2/2/48000, but the channel counts are still 0.
  BlockBuilder mute;
  mute.Add(ModuleTrims, 2, {I(6, 1)});
  tziLoadDSPParams(mute.size(), mute.data());
  ASSERT_NE(gFlat.lfxEngine, nullptr);
  ASSERT_NE(gFlat.gfxEngine, nullptr);
  EXPECT_EQ(gFlat.gfxEngine->sampleRate(), 48000);
  EXPECT_EQ(gFlat.gfxEngine->channels(), 2);
  tziEnableDSPEngine(1);
  tziProcess(buffer.data(), 16);
  tziDownmix(buffer.data(), 16);
  EXPECT_EQ(buffer, in);

  tziInitStream(48000, 2, 2);
  tziEnableDSPEngine(0);
  tziProcess(buffer.data(), 16);
  tziDownmix(buffer.data(), 16);
  EXPECT_EQ(buffer, in);

  tziEnableDSPEngine(1);
  tziProcess(buffer.data(), 0);
  tziProcess(buffer.data(), -4);
  tziProcess(nullptr, 16);
  tziDownmix(nullptr, 16);
  EXPECT_EQ(buffer, in);
  EXPECT_EQ(tziLoadDSPParams(4, nullptr), 0);
  EXPECT_EQ(tziSetDSPParams(16, nullptr), 0);
  tziProcess(buffer.data(), 16);
  EXPECT_EQ(buffer[0], 0.0f);  // and now it runs
}

TEST_F(FlatInterfaceTest, EnablingResetsBothEngines) {
  Stream(2);
  BlockBuilder delays;
  delays.Add(ModuleDelays, 2, {F(0, 1.0f)});
  tziLoadDSPParams(delays.size(), delays.data());
  std::vector<float> ones(96 * 2, 1.0f);
  std::vector<float> buffer = ones;
  tziProcess(buffer.data(), 192);  // 48 frames of delay, then ones
  buffer = ones;
  tziProcess(buffer.data(), 192);
  EXPECT_EQ(buffer[0], 1.0f);  // the delay line held the previous call's tail
  tziEnableDSPEngine(1);
  buffer = ones;
  tziProcess(buffer.data(), 192);
  EXPECT_EQ(buffer[0], 0.0f);  // cleared by the reset
  EXPECT_EQ(buffer[96], 1.0f);

  // A new stream format re-initialises and resets the same engines.
  GfxEngine* gfx = gFlat.gfxEngine;
  tziInitStream(44100, 2, 2);
  EXPECT_EQ(gFlat.gfxEngine, gfx);
  EXPECT_EQ(gfx->sampleRate(), 44100);
}

TEST_F(FlatInterfaceTest, ParameterBlockWhileProcessingWarnsAndIsApplied) {
  Stream(2);
  DebugOutputCapture capture;
  const std::uint32_t block[] = {0x0A};
  tziLoadDSPParams(1, block);
  EXPECT_TRUE(capture.Text().empty());
  gFlat.processing = 1;  // as while a process call runs on another thread
  BlockBuilder mute;
  mute.Add(ModuleTrims, 2, {I(6, 1)});
  tziSetDSPParams(mute.size() * 4, mute.data());
  gFlat.processing = 0;
  EXPECT_EQ(capture.Text(), u"Warning - setting DSP parameters while processing!!!\n");
  std::vector<float> buffer = {1, 2};
  tziProcess(buffer.data(), 2);
  EXPECT_EQ(buffer[0], 0.0f);
}

TEST_F(FlatInterfaceTest, MeterDataAndPerformance) {
  MeterBlock meter;
  std::memset(&meter, 0x7F, sizeof meter);
  tziGetMeterData(&meter);  // before the engines exist: untouched
  EXPECT_EQ(std::bit_cast<std::uint32_t>(meter.words[19]), 0x7F7F7F7Fu);
  tziGetMeterData(nullptr);
  Stream(2);
  tziGetMeterData(&meter);  // main engine off: all zero
  for (float w : meter.words) EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(tziGetPerformance(), 0);
}

TEST_F(FlatInterfaceTest, DetachFreesThePairAndAttachForgetsIt) {
  Stream(6);
  EXPECT_EQ(DllMain(nullptr, kThreadAttach, nullptr), 1);
  EXPECT_NE(gFlat.gfxEngine, nullptr);
  EXPECT_EQ(DllMain(nullptr, kProcessDetach, nullptr), 1);
  EXPECT_EQ(gFlat.gfxEngine, nullptr);
  EXPECT_EQ(gFlat.lfxEngine, nullptr);
}

}  // namespace
}  // namespace qx
