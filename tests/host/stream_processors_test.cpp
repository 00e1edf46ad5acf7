#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/block_builder.h"
#include "engine/parameters/module_id.h"
#include "host/processors/tz_proc.h"
#include "support/fake_platform.h"

namespace qx {
namespace {

using test::BlockBuilder;
using test::F;
using test::I;

// Frame f, channel c of a block: a value naming both.
float Tag(std::uint32_t f, int c) {
  return static_cast<float>(f * 16 + static_cast<std::uint32_t>(c) + 1);
}

std::vector<float> Tagged(std::uint32_t frames, int channels) {
  std::vector<float> v(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  for (std::uint32_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      v[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = Tag(f, c);
  return v;
}

struct ProcDeleter {
  void operator()(ITZProc* p) const { p->Destroy(); }
};
using ProcPtr = std::unique_ptr<ITZProc, ProcDeleter>;

class StreamProcessorTest : public ::testing::Test {
 protected:
  // A factory whose GFX stream has the given format, with a speaker configuration code.
  ITZGFXProc* Init(int in, int out, std::uint32_t code, std::int32_t inMask = 0x3,
                   std::int32_t outMask = 0x3) {
    proc_.reset(CreateTZProc());
    gfx_ = proc_->InitGFXStream(in, out, inMask, outMask, 48000);
    BlockBuilder config;
    config.Add(ModuleConfig, 2, {I(0, code)});
    gfx_->SetDSPParams(config.size() * 4, config.data());
    return gfx_;
  }
  CTZProc& Proc() { return *static_cast<CTZProc*>(proc_.get()); }

  test::TempRegistryRoot root_;  // no metering unless a test enables it
  ProcPtr proc_;
  ITZGFXProc* gfx_ = nullptr;
};

TEST_F(StreamProcessorTest, OutputMaskComesFromTheSpeakerConfiguration) {
  struct Case {
    int out;
    std::uint32_t code;
    std::uint32_t mask;
  };
  for (const Case& c : {Case{6, 6, 0x3F}, Case{8, 6, 0x63F}, Case{2, 2, 0x3}, Case{8, 8, 0x63F},
                        Case{6, 2, 0x3F}, Case{4, 11, 0x633}}) {
    SCOPED_TRACE(::testing::Message() << c.out << " channels, code " << c.code);
    ITZGFXProc* gfx = Init(2, c.out, c.code);
    std::vector<float> in(2 * 8, 0.0f);
    std::vector<float> out(static_cast<std::size_t>(c.out) * 8);
    gfx->Process(in.data(), out.data(), 8, true);
    EXPECT_EQ(Proc().Gfx().OutMask(), c.mask);
    EXPECT_EQ(Proc().Gfx().InMask(), c.mask);  // the input is read by the same mask
  }
}

TEST_F(StreamProcessorTest, BypassRemapsFromTheComputedMaskWhateverTheStreamMasks) {
  // 6 in, 2 out, stereo layout: the input is read with mask 0x3, so channels 0 and 1 come out.
  ITZGFXProc* gfx = Init(6, 2, 2, 0x60F, 0x3F);
  const std::vector<float> in = Tagged(5, 6);
  std::vector<float> out(2 * 5, -1.0f);
  gfx->Process(in.data(), out.data(), 5, true);
  for (std::uint32_t f = 0; f < 5; ++f) {
    EXPECT_EQ(out[2 * f], Tag(f, 0));
    EXPECT_EQ(out[2 * f + 1], Tag(f, 1));
  }
  // 8 in, 8 out with every speaker: channels map through their slots unchanged.
  gfx = Init(8, 8, 8);
  const std::vector<float> in8 = Tagged(7, 8);
  std::vector<float> out8(8 * 7, -1.0f);
  gfx->Process(in8.data(), out8.data(), 7, true);
  EXPECT_EQ(out8, in8);
}

TEST_F(StreamProcessorTest, ChunksRunInOrderAndBackAndSidePairsReachTheRightEnginePairs) {
  // Engine off, every speaker: the reduced path only delays. The engine's surround pair
  // (slots 4, 5: the back mask bits, channels 4 and 5) gets the 2 ms delay, its back pair
  // (slots 6, 7: the side bits, channels 6 and 7) the 3 ms delay; L and R 1 ms.
  ITZGFXProc* gfx = Init(8, 8, 8);
  BlockBuilder delays;
  delays.Add(ModuleDelays, 2, {F(0, 1.0f), F(2, 2.0f), F(3, 3.0f)});
  gfx->SetDSPParams(delays.size() * 4, delays.data());
  constexpr std::uint32_t kFrames = 5000;  // chunks of 2048, 2048 and 904
  const std::vector<float> in = Tagged(kFrames, 8);
  std::vector<float> out(in.size(), -1.0f);
  gfx->Process(in.data(), out.data(), kFrames, false);
  const std::uint32_t delayOf[8] = {48, 48, 0, 0, 96, 96, 144, 144};
  for (std::uint32_t f = 0; f < kFrames; ++f) {
    for (int c = 0; c < 8; ++c) {
      const float expected = f < delayOf[c] ? 0.0f : Tag(f - delayOf[c], c);
      ASSERT_EQ(out[f * 8 + static_cast<std::uint32_t>(c)], expected)
          << "frame " << f << " channel " << c;
    }
  }
}

// Gaps between calls, on a fake millisecond clock. A partial reset clears the engine's delay
// lines; a full reset also sets the content layout back to the channel count (a bypassed
// call shows it, since it does not run the engine).
class WatchdogTest : public StreamProcessorTest {
 protected:
  void SetUp() override {
    Init(8, 8, 8);
    BlockBuilder delays;
    delays.Add(ModuleDelays, 2, {F(0, 1.0f)});
    gfx_->SetDSPParams(delays.size() * 4, delays.data());
  }
  // 48 frames (1 ms) of L and R at 1, the rest 0: the engine sees stereo content (layout 2).
  float Call(std::uint32_t at, bool bypass) {
    clock_.milliseconds = at;
    std::vector<float> in(48 * 8, 0.0f);
    for (std::size_t f = 0; f < 48; ++f) in[f * 8] = in[f * 8 + 1] = 1.0f;
    std::vector<float> out(in.size());
    gfx_->Process(in.data(), out.data(), 48, bypass);
    return out[0];  // L of the first frame: 1 when the delay kept the previous call's samples
  }
  std::int32_t Layout() { return Proc().Gfx().Engine().contentLayout(); }
  test::FakeClock clock_;
};

TEST_F(WatchdogTest, GapOver100MsFullyResets) {
  Call(1000, false);
  ASSERT_EQ(Layout(), 2);
  Call(1100, true);  // exactly 100 ms: nothing
  EXPECT_EQ(Layout(), 2);
  EXPECT_EQ(Call(1101, false), 1.0f);
  Call(1202, true);  // 101 ms
  EXPECT_EQ(Layout(), 8);
}

TEST_F(WatchdogTest, FirstCallAfterStreamStartResetsPartiallyAfterTenTimesTheLastCallLength) {
  Call(1000, false);
  EXPECT_EQ(Call(1012, false), 1.0f);  // no stream start: a 12 ms gap resets nothing
  EXPECT_EQ(Proc().MarkStreamStart(), 0u + clock_.milliseconds);
  clock_.milliseconds = 1013;
  EXPECT_EQ(Proc().MarkStreamStart(), 1013u);
  Call(1022, true);  // 10 ms = ten times the 1 ms of the previous call: not more
  EXPECT_EQ(Call(1023, false), 1.0f);
  clock_.milliseconds = 1024;  // the stamp must be later than the previous call
  Proc().MarkStreamStart();
  Call(1035, true);                    // 12 ms: partial reset
  EXPECT_EQ(Layout(), 2);              // not a full one
  EXPECT_EQ(Call(1036, false), 0.0f);  // the delay line was cleared
  Call(1080, false);  // later calls of the same stream: no partial reset for a gap of 44 ms
  EXPECT_EQ(Call(1125, false), 1.0f);
}

TEST_F(WatchdogTest, FirstCallAndZeroOrNegativeRatesNeverReset) {
  Proc().MarkStreamStart();
  EXPECT_EQ(Call(5000, false), 0.0f);  // nothing before, nothing to compare with
  for (std::int32_t rate : {0, -48000}) {
    proc_->InitGFXStream(8, 8, 0x63F, 0x63F, rate);
    Call(6000, false);
    clock_.milliseconds = 6001;
    Proc().MarkStreamStart();
    Call(6050, true);  // would divide by the rate
    EXPECT_EQ(Layout(), 2);
  }
}

TEST_F(WatchdogTest, StreamStartThresholdOfALongCallDoesNotWrap) {
  // Ten times 429497 frames, in milliseconds, passes 2^32 before the division by the rate:
  // in 32 bits the threshold would wrap to 0 ms and a 49 ms gap would reset.
  constexpr std::uint32_t kLong = 429497;
  clock_.milliseconds = 1000;
  std::vector<float> in(std::size_t{kLong} * 8, 0.0f);
  for (std::size_t f = 0; f < kLong; ++f) in[f * 8] = in[f * 8 + 1] = 1.0f;
  std::vector<float> out(in.size());
  gfx_->Process(in.data(), out.data(), kLong, false);
  clock_.milliseconds = 1001;
  Proc().MarkStreamStart();
  EXPECT_EQ(Call(1050, false), 1.0f);  // the delay line still holds the long call's tail
}

TEST_F(StreamProcessorTest, LfxProcessorsAreCountedOnceActiveAndTheLastOneResetsTheMainEngine) {
  Init(8, 8, 8);
  std::vector<float> in(48 * 8, 0.0f);
  for (std::size_t f = 0; f < 48; ++f) in[f * 8] = 1.0f;
  std::vector<float> out(in.size());
  gfx_->Process(in.data(), out.data(), 48, false);
  ASSERT_EQ(Proc().Gfx().Engine().contentLayout(), 2);

  ITZLFXProc* a = proc_->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
  ITZLFXProc* b = proc_->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
  ITZLFXProc* idle = proc_->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
  ASSERT_TRUE(a && b && idle);
  float lin[4] = {1, 1, 1, 1};
  float lout[4];
  a->Process(lin, lout, 2, false);
  a->Process(lin, lout, 2, false);
  b->Process(lin, lout, 2, false);
  EXPECT_EQ(Proc().Gfx().ActiveLfxCount(), 2);
  proc_->DestroyLFXProc(idle);  // never processed: nothing
  proc_->DestroyLFXProc(nullptr);
  EXPECT_EQ(Proc().Gfx().ActiveLfxCount(), 2);
  proc_->DestroyLFXProc(a);
  EXPECT_EQ(Proc().Gfx().ActiveLfxCount(), 1);
  EXPECT_EQ(Proc().Gfx().Engine().contentLayout(), 2);
  proc_->DestroyLFXProc(b);
  EXPECT_EQ(Proc().Gfx().ActiveLfxCount(), 0);
  EXPECT_EQ(Proc().Gfx().Engine().contentLayout(), 8);  // full reset
}

TEST_F(StreamProcessorTest, LfxProcessorsUseTheFactoryLevel) {
  Init(2, 2, 2);
  ITZLFXProc* lfx = proc_->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
  const float in[4] = {0.5f, -0.25f, 1.0f, 0.125f};
  float out[4];
  lfx->Process(in, out, 2, false);  // engine off, level 0.75: -4.5 dB
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], in[i] * 0.5956621f);
  proc_->SetLFXLevel(1.0f);  // engine off, level 1: unity
  lfx->Process(in, out, 2, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], in[i]);
  lfx->Process(in, out, 2, true);  // bypass: re-mapped only
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], in[i]);
  proc_->DestroyLFXProc(lfx);
}

TEST_F(StreamProcessorTest, MeterDataIsTheEngineBlockAndNullPointersAreIgnored) {
  Init(2, 2, 2);
  MeterBlock meter;
  std::memset(&meter, 0x55, sizeof meter);
  proc_->GetMeterData(&meter);
  for (float w : meter.words) EXPECT_EQ(w, 0.0f);  // engine off
  proc_->GetMeterData(nullptr);

  // Engine on: words 12 to 19 are 0.
  BlockBuilder on;
  on.Add(ModuleConfig, 2, {I(1, 1)});
  gfx_->SetDSPParams(on.size() * 4, on.data());
  std::memset(&meter, 0x55, sizeof meter);
  proc_->GetMeterData(&meter);
  for (int i = 12; i < 20; ++i) EXPECT_EQ(meter.words[i], 0.0f);

  float buffer[4] = {1, 2, 3, 4};
  gfx_->Process(nullptr, buffer, 2, false);
  gfx_->Process(buffer, nullptr, 2, false);
  EXPECT_EQ(buffer[3], 4.0f);
  EXPECT_EQ(gfx_->SetDSPParams(16, nullptr), 0);
  ITZLFXProc* lfx = proc_->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
  lfx->Process(nullptr, buffer, 2, false);
  EXPECT_EQ(lfx->SetDSPParams(16, nullptr), 0);
  EXPECT_EQ(Proc().Gfx().ActiveLfxCount(), 0);
  proc_->DestroyLFXProc(lfx);
}

TEST_F(StreamProcessorTest, ProcessorsPublishPeaksAndLoadWhenMeteringIsOn) {
  {
    RegistryKey hive;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::OpenLocalMachine(&hive), RegStatus::kOk);
    ASSERT_EQ(hive.Create(kMeteringKeyPath, &key), RegStatus::kOk);
    ASSERT_EQ(key.SetDword(kEnableMeteringValue, 1), RegStatus::kOk);
  }
  test::FakeClock clock;
  clock.ticksPerRead = 250;  // 250 µs per call
  ITZGFXProc* gfx = Init(2, 2, 2);
  const MeteringBlock* block = Proc().Gfx().MeteringView();
  ASSERT_NE(block, nullptr);
  ITZLFXProc* lfx = proc_->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
  ASSERT_NE(static_cast<CTZLFXProc*>(lfx)->MeteringView(), nullptr);
  EXPECT_NE(static_cast<CTZLFXProc*>(lfx)->MeteringObjectName(), Proc().Gfx().MeteringObjectName());

  const float in[6] = {0.5f, -0.75f, -0.25f, -0.5f, 0.25f, -1.0f};  // R all negative
  float out[6];
  gfx->Process(in, out, 3, true);
  EXPECT_EQ(block->ready, 1);
  EXPECT_EQ(block->input[0].present, 1);
  EXPECT_EQ(block->input[0].peak, 0.5f);
  EXPECT_EQ(block->input[1].peak, 0.0f);  // signed maximum of negative samples
  EXPECT_EQ(block->input[2].present, 0);
  EXPECT_EQ(block->output[0].peak, 0.5f);
  EXPECT_DOUBLE_EQ(block->load, 250e-6 * 48000 / 3);
  proc_->DestroyLFXProc(lfx);
}

}  // namespace
}  // namespace qx
