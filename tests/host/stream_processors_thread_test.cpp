// Two processors processing and taking parameter blocks on two threads, with level metering on,
// and the flat interface's engines on a third, while a fourth thread reads the meter words of
// all three and the processors' shared meter blocks. Built as its own program so that the
// thread-sanitizer build makes only this.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/block_builder.h"
#include "engine/parameters/module_id.h"
#include "engine/test_files.h"
#include "host/flat_interface.h"
#include "host/metering/metering_block.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "qalvex64.h"
#include "support/fake_platform.h"

namespace qx {
namespace {

using test::BlockBuilder;
using test::F;
using test::I;

// Two worker threads run one factory each over the same input, a third pushes that input through
// the flat calls, and a reader polls meters until the workers are joined. Each worker writes only
// its own output buffer, so afterwards the two buffers can be compared bit for bit. The registry
// switch, the processors, the opened blocks and the flat engines are all set up before a thread
// starts. A pass is 240 calls of 480 stereo frames, 230400 samples in total.
constexpr std::uint32_t kFrames = 480;
constexpr int kCalls = 240;

struct ProcDeleter {
  // The object is released through its own Destroy, not with delete.
  void operator()(ITZProc* p) const { p->Destroy(); }
};
using ProcPtr = std::unique_ptr<ITZProc, ProcDeleter>;

// The announced meter blocks of one processor kind, opened for reading and clearing.
std::vector<std::unique_ptr<SharedMemory>> OpenAnnouncedBlocks(const char16_t* kind) {
  std::vector<std::unique_ptr<SharedMemory>> blocks;
  RegistryKey hive;
  RegistryKey kindKey;
  if (RegistryKey::OpenLocalMachine(&hive) != RegStatus::kOk ||
      hive.Open(std::u16string(kMeteringKeyPath) + u"\\" + kind, &kindKey) != RegStatus::kOk) {
    return blocks;
  }
  std::vector<std::u16string> children;
  kindKey.EnumKeys(&children);
  for (const std::u16string& child : children) {
    RegistryKey entry;
    std::u16string name;
    if (kindKey.Open(child, &entry) != RegStatus::kOk ||
        entry.GetString(kMeteringObjectNameValue, kMaxMeteringObjectNameBytes, &name) !=
            RegStatus::kOk) {
      continue;
    }
    auto block = SharedMemory::Open(name, sizeof(MeteringBlock), true, nullptr);
    // Only blocks that mapped are kept, which is why the reader can use View() later without a
    // null check. An entry that fails any step is left out, and the size assertions in the test
    // catch it.
    if (block && block->Map() != nullptr) blocks.push_back(std::move(block));
  }
  return blocks;
}

TEST(StreamProcessorThreads, TwoProcessorsAndTheFlatEnginesOnThreeThreadsMetersReadOnAFourth) {
  test::TempRegistryRoot root;
  {
    RegistryKey hive;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::OpenLocalMachine(&hive), RegStatus::kOk);
    ASSERT_EQ(hive.Create(kMeteringKeyPath, &key), RegStatus::kOk);
    // Metering has to be on before the factories are created, because the blocks are expected to
    // be announced before the first Process call.
    ASSERT_EQ(key.SetDword(kEnableMeteringValue, 1), RegStatus::kOk);
  }
  test::FakeClock clock;  // no call gaps, so no watchdog resets
  clock.ticksPerRead = 10;

  // Every module with a meter word on, and the FIR stage loading a response (the transform
  // specs are built on both threads at once).
  test::TempDir dir;
  test::ResponseFile file;
  // The fixed seed makes the taps and the samples repeat from run to run; both draw from this one
  // generator, so changing the number of taps also changes the input.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> tap(-1.0, 1.0);
  for (int i = 0; i < 300; ++i) {
    // The noise taps fade from a factor of 1 at tap 0 to about 0.0025 at tap 299.
    const double decay = std::exp(-0.02 * i);
    file.r1.push_back(tap(rng) * decay);
    file.r2.push_back(tap(rng) * decay);
  }
  const auto responsePath = dir.Write("room.qxir", file.Bytes());
  BlockBuilder full;
  full.Add(ModuleConfig, 2, {I(0, 2), I(1, 1)})
      .Add(ModuleFourBandDynamics, 1, {})
      .Add(ModuleMidLimiter, 1, {})
      .Add(ModuleWidening, 1, {F(0, 0.0f)})
      .Add(ModuleWideningLimiter, 1, {})
      .Add(ModuleBass, 1, {I(19, 1), I(20, 1), F(21, 120.0f), F(22, 6.0f)})
      .Add(ModuleAgcCut, 1, {})
      .Add(ModuleAgcBoost, 1, {})
      .Add(ModuleOutputLimiter, 1, {})
      .AddPath(1, test::ToU16(responsePath));
  BlockBuilder lighter;
  lighter.Add(ModuleAgcBoost, 0, {}).Add(ModuleMainEq, 1, {F(0, 0.0f), I(1, 0x3FF), F(4, 6.0f)});

  std::vector<float> input(kFrames * 2 * kCalls);
  std::uniform_real_distribution<float> sample(-0.9f, 0.9f);
  for (float& s : input) s = sample(rng);

  // Declared after the registry root, the clock and the temporary directory, so the factories are
  // destroyed while those still exist.
  ProcPtr procs[2] = {ProcPtr(CreateTZProc()), ProcPtr(CreateTZProc())};
  ITZGFXProc* gfx[2];
  ITZLFXProc* lfx[2];
  for (int p = 0; p < 2; ++p) {
    ASSERT_TRUE(procs[p]);
    gfx[p] = procs[p]->InitGFXStream(2, 2, 0x3, 0x3, 48000);
    lfx[p] = procs[p]->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
    ASSERT_NE(gfx[p], nullptr);
    ASSERT_NE(lfx[p], nullptr);
  }
  auto blocks = OpenAnnouncedBlocks(kGfxSubKey);
  auto lfxBlocks = OpenAnnouncedBlocks(kLfxSubKey);
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(lfxBlocks.size(), 2u);
  // The LFX blocks join the GFX blocks in one list, so the reader polls four.
  for (auto& b : lfxBlocks) blocks.push_back(std::move(b));
  tziInitStream(48000, 2, 2);
  // Until this call tziProcess leaves its samples unchanged, so the third thread would exercise
  // very little.
  tziEnableDSPEngine(1);

  std::vector<float> outputs[2];
  auto work = [&](int p) {
    std::vector<float>& out = outputs[p];
    out.resize(input.size());
    std::vector<float> local(kFrames * 2);
    for (int call = 0; call < kCalls; ++call) {
      // The parameter blocks alternate every 20 calls: the full one at 0, 40, 80 and so on, the
      // lighter one at 20, 60, 100. The size is in bytes here, hence the factor 4, while
      // tziLoadDSPParams takes the count of words.
      if (call % 40 == 0) gfx[p]->SetDSPParams(full.size() * 4, full.data());
      if (call % 40 == 20) gfx[p]->SetDSPParams(lighter.size() * 4, lighter.data());
      if (call % 60 == 0) lfx[p]->SetDSPParams(full.size() * 4, full.data());
      const float* in = input.data() + static_cast<std::size_t>(call) * kFrames * 2;
      gfx[p]->Process(in, out.data() + static_cast<std::size_t>(call) * kFrames * 2, kFrames,
                      false);
      // The LFX result goes to a scratch buffer and is not compared; only the GFX output is kept.
      lfx[p]->Process(in, local.data(), kFrames, false);
    }
  };
  // A plain bool is enough: only the flat thread touches it while running, and the test reads it
  // after the join. The reader's counters and its flag follow the same rule.
  bool flatFinite = true;
  auto flat = [&] {
    std::vector<float> samples(kFrames * 2);
    for (int call = 0; call < kCalls; ++call) {
      if (call % 40 == 0) tziLoadDSPParams(full.size(), full.data());
      if (call % 40 == 20) tziLoadDSPParams(lighter.size(), lighter.data());
      const float* in = input.data() + static_cast<std::size_t>(call) * kFrames * 2;
      // The flat calls work in place, so they get a copy; the shared input must stay unmodified
      // while the other threads read it.
      samples.assign(in, in + kFrames * 2);
      // The length counts samples over both channels, 960 here, not frames.
      tziProcess(samples.data(), static_cast<std::int32_t>(samples.size()));
      tziDownmix(samples.data(), static_cast<std::int32_t>(samples.size()));
      for (float s : samples) flatFinite = flatFinite && std::isfinite(s);
    }
  };

  std::atomic<bool> done{false};
  int meterReads = 0;
  int blockReads = 0;
  bool allFinite = true;
  std::thread reader([&] {
    while (!done.load(std::memory_order_acquire)) {
      for (auto& proc : procs) {
        MeterBlock m;
        proc->GetMeterData(&m);
        for (float w : m.words) allFinite = allFinite && std::isfinite(w);
        ++meterReads;
      }
      MeterBlock m;
      tziGetMeterData(&m);
      for (float w : m.words) allFinite = allFinite && std::isfinite(w);
      for (auto& block : blocks) {
        auto* view = static_cast<MeteringBlock*>(block->View());
        std::atomic_ref<std::int32_t> ready(view->ready);
        // The peaks and the load are plain fields, read only after the acquire load sees a nonzero
        // ready word. A block with nothing new is skipped rather than waited for.
        if (ready.load(std::memory_order_acquire) == 0) continue;
        for (int s = 0; s < 8; ++s) {
          allFinite = allFinite && std::isfinite(view->input[s].peak) &&
                      std::isfinite(view->output[s].peak);
        }
        allFinite = allFinite && std::isfinite(view->load);
        ++blockReads;
        // Clearing comes last, with release order, so the reads above are finished before the
        // block is handed back.
        ready.store(0, std::memory_order_release);
      }
      std::this_thread::yield();
    }
  });
  std::thread first(work, 0);
  std::thread second(work, 1);
  std::thread third(flat);
  first.join();
  second.join();
  third.join();
  // Set only after the three joins, so the reader keeps polling while any worker runs; without it
  // the last join would never return.
  done.store(true, std::memory_order_release);
  reader.join();

  EXPECT_TRUE(allFinite);
  EXPECT_TRUE(flatFinite);
  EXPECT_GT(meterReads, 0);
  EXPECT_GT(blockReads, 0);
  // Same input and blocks: the two engines, run side by side, gave the same samples.
  ASSERT_EQ(outputs[0].size(), outputs[1].size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < outputs[0].size(); ++i) {
    // Comparing bytes is stricter than ==, since 0.0 and -0.0 count as different.
    if (std::memcmp(&outputs[0][i], &outputs[1][i], sizeof(float)) != 0) ++differing;
  }
  EXPECT_EQ(differing, 0u);
  MeterBlock m;
  procs[0]->GetMeterData(&m);
  EXPECT_LT(m.words[7], 1.0f);  // the output limiter worked on the boosted bass
  // Each LFX processor goes back to the factory that made it, before that factory is destroyed at
  // the end of the scope.
  for (int p = 0; p < 2; ++p) procs[p]->DestroyLFXProc(lfx[p]);
  DllMain(nullptr, kProcessDetach, nullptr);
}

}  // namespace
}  // namespace qx
