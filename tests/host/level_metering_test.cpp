/*
 * Tests CLevelMetering against a temporary registry tree and real shared memory. A meter that is
 * switched on creates a block named after a fresh GUID, announces it in the registry, sweeps out
 * dead announcements, and takes its own away when destroyed. Peaks and load gather in the meter
 * and move to the block when its ready word is 0; the reader sets the word back to 0 once it has
 * read. The tests play the other parties: the reader, dead owners, foreign entries, a taken name
 * and a second process.
 */
#include "host/metering/level_metering.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/guid.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/wide_string.h"
#include "support/fake_platform.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Opens the metering operations that the stream processors use.
class Meter : public CLevelMetering {
 public:
  using CLevelMetering::AccumulateInputPeaks;
  using CLevelMetering::AccumulateOutputPeaks;
  using CLevelMetering::CLevelMetering;
  using CLevelMetering::EndTiming;
  using CLevelMetering::Publish;
  using CLevelMetering::StartTiming;
};

std::string Narrow(std::u16string_view text) {
  std::string out;
  EXPECT_TRUE(Utf16ToUtf8(text, &out));
  return out;
}

// Each test gets its own registry root. Meters are locals of the test body, so they are destroyed
// before root_ and can still remove their announcements from it. An ASSERT in a helper returns
// from the helper alone, so the test goes on, already marked as failed.
class LevelMeteringTest : public ::testing::Test {
 protected:
  fs::path KeyFolder() const {
    return fs::path(root_.Path()) / "Software" / "Morvane" / "LevelMetering";
  }

  // Creates the LevelMetering key; enable < 0 leaves the switch out.
  void SetUpKey(int enable, int groupAccess = -1) {
    RegistryKey hive;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::OpenLocalMachine(&hive), RegStatus::kOk);
    ASSERT_EQ(hive.Create(kMeteringKeyPath, &key), RegStatus::kOk);
    if (enable >= 0) {
      ASSERT_EQ(key.SetDword(kEnableMeteringValue, static_cast<std::uint32_t>(enable)),
                RegStatus::kOk);
    }
    if (groupAccess >= 0) {
      ASSERT_EQ(key.SetDword(kMeteringGroupAccessValue, static_cast<std::uint32_t>(groupAccess)),
                RegStatus::kOk);
    }
  }

  // Announces an entry under GFX as a processor would (block named after the key).
  void Announce(const std::string& guid) {
    Announce(guid, kMeteringObjectPrefix + WidenAscii(guid));
  }
  void Announce(const std::string& guid, const std::u16string& objectName) {
    RegistryKey hive;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::OpenLocalMachine(&hive), RegStatus::kOk);
    std::u16string path = std::u16string(kMeteringKeyPath) + u"\\GFX\\" + WidenAscii(guid);
    ASSERT_EQ(hive.Create(path, &key), RegStatus::kOk);
    // An empty name leaves the value out altogether, which gives an entry that the sweep cannot
    // tie to a block.
    if (!objectName.empty()) {
      ASSERT_EQ(key.SetString(kMeteringObjectNameValue, objectName), RegStatus::kOk);
    }
  }

  std::vector<std::string> GfxEntries() const {
    std::vector<std::string> names;
    // The folder is absent until something is announced under GFX, and directory_iterator would
    // throw on a missing path.
    if (!fs::exists(KeyFolder() / "GFX")) return names;
    for (const auto& entry : fs::directory_iterator(KeyFolder() / "GFX"))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempRegistryRoot root_;
};

TEST_F(LevelMeteringTest, SwitchedOffMeteringCreatesNothing) {
  struct Case {
    const char* name;
    bool key;
    int enable;
  };
  // The order matters, as the cases share one registry: the first needs the key absent, the second
  // creates it without the switch, and the third adds the switch as 0.
  for (const Case& c :
       {Case{"no key", false, -1}, Case{"no value", true, -1}, Case{"value 0", true, 0}}) {
    SCOPED_TRACE(c.name);
    if (c.key) SetUpKey(c.enable);
    Meter meter(kGfxSubKey);
    EXPECT_FALSE(meter.MeteringEnabled());
    EXPECT_TRUE(meter.MeteringObjectName().empty());
    EXPECT_EQ(meter.MeteringView(), nullptr);
    EXPECT_FALSE(fs::exists(KeyFolder() / "GFX"));
  }
}

TEST_F(LevelMeteringTest, EnabledInstanceAnnouncesAZeroedOwnerOnlyBlockAndRemovesItAtTheEnd) {
  SetUpKey(1);
  std::u16string name;
  {
    Meter meter(kLfxSubKey);
    ASSERT_TRUE(meter.MeteringEnabled());
    name = meter.MeteringObjectName();
    const std::string text = Narrow(name);
    ASSERT_EQ(text.rfind("Global\\Morvane.{", 0), 0u) << text;
    const std::string guid = text.substr(std::strlen("Global\\Morvane."));
    // 32 hex digits, four hyphens and two braces make 38 characters.
    ASSERT_EQ(guid.size(), 38u);

    RegistryKey hive;
    RegistryKey instance;
    ASSERT_EQ(RegistryKey::OpenLocalMachine(&hive), RegStatus::kOk);
    ASSERT_EQ(
        hive.Open(std::u16string(kMeteringKeyPath) + u"\\LFX\\" + WidenAscii(guid), &instance),
        RegStatus::kOk);
    std::u16string announced;
    ASSERT_EQ(instance.GetString(kMeteringObjectNameValue, 512, &announced), RegStatus::kOk);
    EXPECT_EQ(announced, name);

    const auto* bytes = reinterpret_cast<const unsigned char*>(meter.MeteringView());
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < sizeof(MeteringBlock); ++i) ASSERT_EQ(bytes[i], 0) << i;
    // On Linux a POSIX shared memory object shows up as a file in /dev/shm, so stat can read its
    // mode and size.
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm" + SharedMemory::SystemName(name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 144);
  }
  EXPECT_TRUE(fs::is_empty(KeyFolder() / "LFX"));
  SharedMemoryStatus status{};
  EXPECT_FALSE(SharedMemory::Open(name, sizeof(MeteringBlock), false, &status));
  EXPECT_EQ(status, SharedMemoryStatus::kNotFound);
}

TEST_F(LevelMeteringTest, GroupAccessSettingGrantsTheGroupReadAndWrite) {
  SetUpKey(1, 1);
  Meter meter(kGfxSubKey);
  struct stat st {};
  ASSERT_EQ(
      ::stat(("/dev/shm" + SharedMemory::SystemName(meter.MeteringObjectName())).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(LevelMeteringTest, FailedGuidLeavesMeteringOff) {
  SetUpKey(1);
  SetGuidSource([](Guid*) { return false; });
  {
    Meter meter(kGfxSubKey);
    EXPECT_FALSE(meter.MeteringEnabled());
    EXPECT_EQ(meter.MeteringView(), nullptr);
    EXPECT_TRUE(GfxEntries().empty());
  }
  // The replaced source outlives the meter. Without this reset, later tests in the same process
  // would get no GUIDs.
  SetGuidSource(nullptr);
}

Guid gFixedGuid{};
bool FixedGuid(Guid* out) {
  *out = gFixedGuid;
  return true;
}

TEST_F(LevelMeteringTest, TakenObjectNameLeavesMeteringOffAndNoAnnouncement) {
  SetUpKey(1);
  ASSERT_TRUE(CreateGuid(&gFixedGuid));
  const std::u16string name = kMeteringObjectPrefix + GuidToString(gFixedGuid);
  auto squatter =
      SharedMemory::Create(name, sizeof(MeteringBlock), SharedMemoryAccess::kOwner, nullptr);
  ASSERT_TRUE(squatter);
  // A mark in the first byte: had the meter taken over the block and zeroed it, the last check
  // would read 0 instead of 0x5A.
  static_cast<unsigned char*>(squatter->Map())[0] = 0x5A;
  SetGuidSource(FixedGuid);
  {
    Meter meter(kGfxSubKey);
    EXPECT_FALSE(meter.MeteringEnabled());
    EXPECT_EQ(meter.MeteringView(), nullptr);
    EXPECT_TRUE(GfxEntries().empty());
  }
  SetGuidSource(nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(squatter->View())[0], 0x5A);  // not reused, not zeroed
}

TEST_F(LevelMeteringTest, SweepRemovesDeadEntriesKeepsLiveAndUnreadableOnesAndNeverHangs) {
  SetUpKey(1);
  // Created before the entries are announced, because its own sweep at construction would already
  // remove the dead ones and leave nothing for next to prove.
  Meter live(kGfxSubKey);
  // The prefix "Global\Morvane." is 15 characters long, so substr(15) leaves the GUID with its
  // braces, which is also the name of the entry's key.
  const std::string liveGuid = Narrow(live.MeteringObjectName()).substr(15);
  Announce("{00000000-0000-4000-8000-00000000000A}");
  Announce("{00000000-0000-4000-8000-00000000000B}", u"");  // no readable name
  Announce("{00000000-0000-4000-8000-00000000000C}");
  // A dead entry that cannot be deleted (it has a sub-key): passed over, not found forever.
  Announce("{00000000-0000-4000-8000-00000000000D}");
  fs::create_directory(KeyFolder() / "GFX" / "{00000000-0000-4000-8000-00000000000D}" / "Inner");
  // An entry naming some other program's shared memory: neither probed nor removed.
  const std::string other = "/qx-unrelated-" + std::to_string(::getpid());
  const int otherFd = ::shm_open(other.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(otherFd, 0);
  Announce("{00000000-0000-4000-8000-00000000000E}", WidenAscii(other.substr(1)));
  // A block that exists but cannot be probed (here it is too small) does not show that its
  // owner is gone: only "no such object" does.
  Guid oddGuid{};
  ASSERT_TRUE(CreateGuid(&oddGuid));
  const std::string odd = Narrow(GuidToString(oddGuid));
  // 16 bytes is less than sizeof(MeteringBlock), so the probe fails for a reason other than a
  // missing object. oddBlock keeps the object in existence through the sweep.
  auto oddBlock = SharedMemory::Create(kMeteringObjectPrefix + WidenAscii(odd), 16,
                                       SharedMemoryAccess::kOwner, nullptr);
  ASSERT_TRUE(oddBlock);
  Announce(odd);

  Meter next(kGfxSubKey);
  const std::string nextGuid = Narrow(next.MeteringObjectName()).substr(15);
  struct stat st {};
  EXPECT_EQ(::fstatat(AT_FDCWD, ("/dev/shm" + other).c_str(), &st, 0), 0);
  ::shm_unlink(other.c_str());
  ::close(otherFd);
  // Of the announced entries only A and C are gone: their blocks do not exist and their keys can
  // be deleted.
  std::vector<std::string> expected = {
      "{00000000-0000-4000-8000-00000000000B}", "{00000000-0000-4000-8000-00000000000D}",
      "{00000000-0000-4000-8000-00000000000E}", liveGuid, nextGuid, odd};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(GfxEntries(), expected);
}

TEST_F(LevelMeteringTest, SweepGoesOnWhenEveryDeletionFails) {
  SetUpKey(1);
  Announce("{00000000-0000-4000-8000-00000000000A}");
  Announce("{00000000-0000-4000-8000-00000000000B}");
  RegistryKey::SetDeleteFailure(true);
  {
    Meter meter(kGfxSubKey);  // returns: the sweep passes over what it cannot delete
    EXPECT_TRUE(meter.MeteringEnabled());
  }
  // Reset only after the scope above, so that the meter's destructor meets the failure too and its
  // own entry remains as the third.
  RegistryKey::SetDeleteFailure(false);
  EXPECT_EQ(GfxEntries().size(), 3u);  // the two dead ones, and ours that could not be removed
}

TEST_F(LevelMeteringTest, SweepOfAFolderOfFiveThousandEntriesTakesOnePass) {
  // 300 stale announcements among 100 live ones and 4600 entries without a readable name,
  // interleaved in name order; the old sweep started over after each deletion.
  SetUpKey(1);
  std::vector<std::unique_ptr<SharedMemory>> liveBlocks;
  std::vector<std::string> kept;
  std::vector<std::string> stale;
  // In each run of 50, index 0 is live, 1 to 3 are stale and 4 to 49 have no name. The 100 runs
  // give 100, 300 and 4600 entries.
  for (int i = 0; i < 5000; ++i) {
    Guid guid{};
    ASSERT_TRUE(CreateGuid(&guid));
    const std::u16string text = GuidToString(guid);
    if (i % 50 == 0) {
      liveBlocks.push_back(SharedMemory::Create(kMeteringObjectPrefix + text, sizeof(MeteringBlock),
                                                SharedMemoryAccess::kOwner, nullptr));
      ASSERT_TRUE(liveBlocks.back());
      Announce(Narrow(text));
      kept.push_back(Narrow(text));
    } else if (i % 50 < 4) {
      Announce(Narrow(text));
      stale.push_back(Narrow(text));
    } else {
      Announce(Narrow(text), u"");
      kept.push_back(Narrow(text));
    }
  }
  ASSERT_EQ(stale.size(), 300u);

  const auto start = std::chrono::steady_clock::now();
  Meter meter(kGfxSubKey);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(meter.MeteringEnabled());
  EXPECT_LT(seconds, 10.0);  // a sanity bound only; the quadratic sweep took minutes here

  kept.push_back(Narrow(meter.MeteringObjectName()).substr(15));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(GfxEntries(), kept);
}

TEST_F(LevelMeteringTest, PublishesWhenFreeAndAccumulatesWhileTheMonitorHasNotRead) {
  SetUpKey(1);
  test::FakeClock clock;
  // One tick is a microsecond and the counter moves on by 500 per reading, so a start and an end
  // reading lie 0.5 ms apart.
  clock.frequency = 1000000;
  clock.ticksPerRead = 500;
  Meter meter(kGfxSubKey);
  ASSERT_NE(meter.MeteringView(), nullptr);
  auto* block = const_cast<MeteringBlock*>(meter.MeteringView());

  std::vector<float> buffers[kChannelSlotCount];
  const float* slots[kChannelSlotCount];
  for (int s = 0; s < kChannelSlotCount; ++s) {
    // The -0.9 would win if magnitudes were compared. With signed peaks slot 0 gives 0.05, slot 1
    // gives 0.1 and slot 2 gives 0.2.
    buffers[s] = {0.1f * static_cast<float>(s), -0.9f, 0.05f};
    slots[s] = buffers[s].data();
  }
  // The new list must not outgrow the vector's three samples: slots already holds the data()
  // pointers, and a reallocation would leave this one dangling.
  buffers[3] = {-0.5f, -0.25f, -0.75f};  // all negative: the signed peak stays 0
  const std::uint8_t in[kChannelSlotCount] = {1, 1, 1, 1, 0, 0, 0, 0};
  const std::uint8_t out[kChannelSlotCount] = {1, 1, 0, 0, 0, 0, 0, 0};
  block->input[6].peak = 9.0f;  // an absent slot's peak word is left as it was

  meter.StartTiming();
  meter.AccumulateInputPeaks(slots, in, 3);
  meter.AccumulateOutputPeaks(slots, out, 3);
  meter.EndTiming(480, 48000);
  // 480 frames at 48000 Hz last 10 ms, so 0.5 ms of work is a load of 0.05.
  EXPECT_DOUBLE_EQ(meter.Load(), 500 * 1e-6 * 48000 / 480);
  meter.Publish(in, out);

  EXPECT_EQ(block->ready, 1);
  EXPECT_EQ(block->input[0].present, 1);
  EXPECT_EQ(block->input[0].peak, 0.05f);
  EXPECT_EQ(block->input[2].peak, 0.2f);
  EXPECT_EQ(block->input[3].present, 1);
  EXPECT_EQ(block->input[3].peak, 0.0f);
  EXPECT_EQ(block->input[4].present, 0);
  EXPECT_EQ(block->input[6].peak, 9.0f);
  EXPECT_EQ(block->output[1].peak, 0.1f);
  EXPECT_EQ(block->output[2].present, 0);
  EXPECT_DOUBLE_EQ(block->load, meter.Load());

  // Not read yet: nothing is written, peaks go on accumulating.
  buffers[0] = {0.7f, 0.0f, 0.0f};
  // Slot 1 now peaks at 0.05, below the earlier 0.1, so a peak that survived the first publication
  // would show up in the second.
  buffers[1] = {0.05f, 0.0f, 0.0f};
  meter.AccumulateInputPeaks(slots, in, 3);
  clock.failCounter = true;
  meter.StartTiming();
  meter.EndTiming(480, 48000);
  EXPECT_EQ(meter.Load(), 0.0);  // no end reading
  meter.Publish(in, out);
  EXPECT_EQ(block->input[0].peak, 0.05f);
  EXPECT_EQ(meter.InputPeak(0), 0.7f);

  // The test acts as the reader here and hands the block back. Release order keeps the reader's
  // earlier accesses to the block ahead of this store.
  std::atomic_ref<std::int32_t>(block->ready).store(0, std::memory_order_release);
  meter.Publish(in, out);
  EXPECT_EQ(block->ready, 1);
  EXPECT_EQ(block->input[0].peak, 0.7f);
  EXPECT_EQ(block->input[1].peak, 0.05f);  // cleared at the first publication
  EXPECT_EQ(block->load, 0.0);
}

// A processor in another process publishes; this process reads through the announcement.
TEST_F(LevelMeteringTest, SecondProcessReadsTheBlockAndAKilledOwnersEntryIsSweptOnceUnheld) {
  SetUpKey(1);
  // Made before the fork so that both processes hold its ends. The byte sent through it tells the
  // parent that the child's set-up is over.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child waits in pause() until it is killed, so its meter's destructor does not run and the
  // announcement is left behind, as after a crash.
  const pid_t owner = test::ForkTiedToParent();
  if (owner == 0) {
    Meter meter(kGfxSubKey);
    std::vector<float> l = {0.5f, 0.25f};
    const float* slots[kChannelSlotCount] = {l.data(), l.data(), l.data(), l.data(),
                                             l.data(), l.data(), l.data(), l.data()};
    const std::uint8_t present[kChannelSlotCount] = {1, 0, 0, 0, 0, 0, 0, 0};
    meter.AccumulateInputPeaks(slots, present, 2);
    meter.Publish(present, present);
    // Sent after Publish, so the parent's read cannot return before the peak is in the block. A 0
    // reports that the meter has no block.
    char c = meter.MeteringView() != nullptr ? 1 : 0;
    (void)!::write(ready[1], &c, 1);
    ::pause();
    // If pause() returns, the child leaves without running destructors or the fixture's clean-up,
    // which would act on the registry root that the parent still uses.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 1);

  auto entries = GfxEntries();
  ASSERT_EQ(entries.size(), 1u);
  RegistryKey hive;
  RegistryKey instance;
  ASSERT_EQ(RegistryKey::OpenLocalMachine(&hive), RegStatus::kOk);
  ASSERT_EQ(
      hive.Open(std::u16string(kMeteringKeyPath) + u"\\GFX\\" + WidenAscii(entries[0]), &instance),
      RegStatus::kOk);
  std::u16string name;
  ASSERT_EQ(instance.GetString(kMeteringObjectNameValue, 512, &name), RegStatus::kOk);
  auto reader = SharedMemory::Open(name, sizeof(MeteringBlock), true, nullptr);
  ASSERT_TRUE(reader);
  auto* block = static_cast<MeteringBlock*>(reader->Map());
  ASSERT_NE(block, nullptr);
  std::atomic_ref<std::int32_t> readyWord(block->ready);
  ASSERT_EQ(readyWord.load(std::memory_order_acquire), 1);
  EXPECT_EQ(block->input[0].present, 1);
  EXPECT_EQ(block->input[0].peak, 0.5f);
  readyWord.store(0, std::memory_order_release);

  ::kill(owner, SIGKILL);
  ::waitpid(owner, nullptr, 0);
  {
    Meter next(kGfxSubKey);  // the killed owner's block is still held here: its entry stays
    // One entry is the killed owner's and one is next's, which goes away at the end of this scope.
    EXPECT_EQ(GfxEntries().size(), 2u);
  }
  // The reader lets go before the last meter is created, because the sweep runs in that meter's
  // constructor.
  reader.reset();
  Meter last(kGfxSubKey);  // now nobody holds it: swept
  EXPECT_EQ(GfxEntries(), std::vector<std::string>{Narrow(last.MeteringObjectName()).substr(15)});
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace qx
