// The built shared library, loaded at run time and driven through the public header only.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "host/metering/metering_block.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/wide_string.h"
#include "qalvex64.h"
#include "support/fake_platform.h"

#ifndef QX_LIBRARY_PATH
#error "QX_LIBRARY_PATH names the built libqalvex64.so"
#endif

namespace {

const char* const kExports[] = {"CreateTZProc",    "tziInitStream",      "tziLoadDSPParams",
                                "tziSetDSPParams", "tziEnableDSPEngine", "tziProcess",
                                "tziDownmix",      "tziGetMeterData",    "tziGetPerformance"};

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(QX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }
  template <typename Fn>
  Fn Get(const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  qx::test::TempRegistryRoot root_;  // metering off unless a test switches it on
  void* handle_ = nullptr;
};

TEST_F(LibraryTest, ExportsExactlyTheNineFunctions) {
  for (const char* name : kExports) EXPECT_NE(dlsym(handle_, name), nullptr) << name;
  // The dynamic symbol table defines nothing else of ours.
  FILE* pipe = popen("nm -D --defined-only " QX_LIBRARY_PATH, "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> defined;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char type = 0;
    char name[900];
    unsigned long long address = 0;
    if (std::sscanf(line, "%llx %c %899s", &address, &type, name) == 3) defined.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  std::set<std::string> ours;
  for (const std::string& name : defined) {
    const bool runtime = name.rfind("__", 0) == 0 || name.rfind("_init", 0) == 0 ||
                         name == "_fini" || name == "_edata" || name == "_end";
    if (!runtime) ours.insert(name);
  }
  EXPECT_EQ(ours, std::set<std::string>(std::begin(kExports), std::end(kExports)));
}

TEST_F(LibraryTest, ObjectInterfaceRunsBothRoads) {
  auto create = Get<CreateTZProcFn>("CreateTZProc");
  ASSERT_NE(create, nullptr);
  ITZProc* proc = create();
  ASSERT_NE(proc, nullptr);
  ITZGFXProc* gfx = proc->InitGFXStream(2, 2, 0x3, 0x3, 48000);
  ASSERT_NE(gfx, nullptr);
  const std::uint32_t header[] = {0x0A};
  gfx->SetDSPParams(4, header);
  proc->MarkStreamStart();
  std::array<float, 6> in = {0.5f, -0.5f, 0.25f, -0.25f, 0.125f, -0.125f};
  std::array<float, 6> out{};
  gfx->Process(in.data(), out.data(), 3, true);
  EXPECT_EQ(out, in);
  gfx->Process(in.data(), out.data(), 3, false);  // engine off, stereo: unchanged
  EXPECT_EQ(out, in);

  ITZLFXProc* lfx = proc->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
  ASSERT_NE(lfx, nullptr);
  proc->SetLFXLevel(1.0f);
  lfx->SetDSPParams(4, header);
  lfx->Process(in.data(), out.data(), 3, false);
  EXPECT_EQ(out, in);
  proc->DestroyLFXProc(lfx);

  MeterBlock meter{};
  meter.words[5] = 9.0f;
  proc->GetMeterData(&meter);
  EXPECT_EQ(meter.words[5], 0.0f);
  proc->Destroy();
}

// Entry slot of an interface object as a host that knows only the binary layout sees it: the
// object starts with a pointer to its table of functions, each taking the object first.
template <typename Fn>
Fn Slot(void* object, int slot) {
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[slot]);
}

TEST_F(LibraryTest, InterfaceOperationsSitInTheirFixedSlots) {
  using Fn0 = void (*)(void*);
  using InitFn = void* (*)(void*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t);
  using MarkFn = std::uint32_t (*)(void*);
  using DestroyLfxFn = void (*)(void*, void*);
  using LevelFn = void (*)(void*, float);
  using MeterFn = void (*)(void*, MeterBlock*);
  using SetParamsFn = std::int32_t (*)(void*, std::uint32_t, const std::uint32_t*);
  using ProcessFn = void (*)(void*, const float*, float*, std::uint32_t, bool);

  void* proc = Get<CreateTZProcFn>("CreateTZProc")();
  ASSERT_NE(proc, nullptr);
  void* gfx = Slot<InitFn>(proc, 1)(proc, 2, 2, 0x3, 0x3, 48000);
  ASSERT_NE(gfx, nullptr);
  // One record that changes nothing: the parser's result is the index after it plus 3.
  const std::uint32_t block[] = {0x0A, 0x00020000, 0, 0};
  EXPECT_EQ(Slot<SetParamsFn>(gfx, 0)(gfx, sizeof block, block), 7);
  const float in[4] = {0.5f, -0.25f, 0.125f, 1.0f};
  float out[4] = {};
  Slot<ProcessFn>(gfx, 1)(gfx, in, out, 2, true);  // bypassed: the samples come through
  EXPECT_EQ(std::memcmp(out, in, sizeof in), 0);

  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint32_t>(static_cast<std::int64_t>(now.tv_sec) * 1000 +
                                             now.tv_nsec / 1000000);
  EXPECT_LT(Slot<MarkFn>(proc, 2)(proc) - ms, 1000u);  // the millisecond time it stored

  void* lfx = Slot<InitFn>(proc, 3)(proc, 2, 2, 0x3, 0x3, 48000);
  ASSERT_NE(lfx, nullptr);
  EXPECT_EQ(Slot<SetParamsFn>(lfx, 0)(lfx, sizeof block, block), 7);
  Slot<ProcessFn>(lfx, 1)(lfx, in, out, 2, false);  // engine off at level 0.75: -4.5 dB
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], in[i] * 0.5956621f);
  Slot<LevelFn>(proc, 5)(proc, 1.0f);
  Slot<ProcessFn>(lfx, 1)(lfx, in, out, 2, false);  // level 1: unity
  EXPECT_EQ(std::memcmp(out, in, sizeof in), 0);
  Slot<DestroyLfxFn>(proc, 4)(proc, lfx);

  MeterBlock meter;
  std::memset(&meter, 0x55, sizeof meter);
  Slot<MeterFn>(proc, 6)(proc, &meter);  // engine off: all zero
  for (float w : meter.words) EXPECT_EQ(w, 0.0f);
  Slot<Fn0>(proc, 0)(proc);
}

// The clocks are one shared object for the whole process: a program that holds the
// millisecond timer holds it for the loaded library too.
TEST_F(LibraryTest, TheLoadedLibraryReadsTheProcessClock) {
  using MarkFn = std::uint32_t (*)(void*);
  void* proc = Get<CreateTZProcFn>("CreateTZProc")();
  ASSERT_NE(proc, nullptr);
  {
    qx::test::FakeClock clock;
    clock.milliseconds = 4242;
    EXPECT_EQ(Slot<MarkFn>(proc, 2)(proc), 4242u);
    qx::HoldSystemTimer();
    clock.milliseconds = 9000;
    EXPECT_EQ(Slot<MarkFn>(proc, 2)(proc), 4242u);
    qx::ReleaseSystemTimer();
    EXPECT_EQ(Slot<MarkFn>(proc, 2)(proc), 9000u);
  }
  static_cast<ITZProc*>(proc)->Destroy();
}

TEST_F(LibraryTest, FlatInterfaceRunsInPlace) {
  auto init = Get<TziInitStreamFn>("tziInitStream");
  auto load = Get<TziLoadDSPParamsFn>("tziLoadDSPParams");
  auto enable = Get<TziEnableDSPEngineFn>("tziEnableDSPEngine");
  auto process = Get<TziProcessFn>("tziProcess");
  auto downmix = Get<TziDownmixFn>("tziDownmix");
  auto meter = Get<TziGetMeterDataFn>("tziGetMeterData");
  auto performance = Get<TziGetPerformanceFn>("tziGetPerformance");
  init(48000, 2, 2);
  const std::uint32_t header[] = {0x0A};
  load(1, header);
  std::array<float, 4> samples = {0.5f, -0.5f, 0.25f, 1.0f};
  process(samples.data(), 4);  // not enabled yet
  EXPECT_EQ(samples[0], 0.5f);
  enable(1);
  process(samples.data(), 4);  // engine off, stereo: unchanged
  EXPECT_EQ(samples[3], 1.0f);
  downmix(samples.data(), 4);  // level 0.75 with the downmix engine off
  EXPECT_EQ(samples[3], 0.5956621f);
  MeterBlock block{};
  meter(&block);
  EXPECT_EQ(block.words[0], 0.0f);
  EXPECT_EQ(performance(), 0);
}

// Entries under ...\LevelMetering\<kind>: GUID key name -> announced block name.
std::vector<std::pair<std::u16string, std::u16string>> Announced(const char16_t* kind) {
  std::vector<std::pair<std::u16string, std::u16string>> found;
  qx::RegistryKey hive;
  qx::RegistryKey kindKey;
  if (qx::RegistryKey::OpenLocalMachine(&hive) != qx::RegStatus::kOk ||
      hive.Open(std::u16string(qx::kMeteringKeyPath) + u"\\" + kind, &kindKey) !=
          qx::RegStatus::kOk) {
    return found;
  }
  std::u16string child;
  for (std::uint32_t i = 0; kindKey.EnumKey(i, &child) == qx::RegStatus::kOk; ++i) {
    qx::RegistryKey instance;
    std::u16string name;
    if (kindKey.Open(child, &instance) == qx::RegStatus::kOk) {
      instance.GetString(qx::kMeteringObjectNameValue, 512, &name);
    }
    found.emplace_back(child, name);
  }
  return found;
}

void Signal(int fd) {
  char c = 1;
  ASSERT_EQ(::write(fd, &c, 1), 1);
}
void Await(int fd) {
  char c = 0;
  ASSERT_EQ(::read(fd, &c, 1), 1);
}

// A processor of the loaded library publishes in a child process; this process reads it
// through the registry announcement, as a monitor would.
TEST_F(LibraryTest, MeteringReachesAMonitorInAnotherProcessAndStaleEntriesAreSwept) {
  {
    qx::RegistryKey hive;
    qx::RegistryKey key;
    ASSERT_EQ(qx::RegistryKey::OpenLocalMachine(&hive), qx::RegStatus::kOk);
    ASSERT_EQ(hive.Create(qx::kMeteringKeyPath, &key), qx::RegStatus::kOk);
    ASSERT_EQ(key.SetDword(qx::kEnableMeteringValue, 1), qx::RegStatus::kOk);
  }
  auto create = Get<CreateTZProcFn>("CreateTZProc");
  int toParent[2];
  int toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t owner = qx::test::ForkTiedToParent();
  if (owner == 0) {
    ITZProc* proc = create();
    ITZGFXProc* gfx = proc->InitGFXStream(2, 2, 0x3, 0x3, 48000);
    ITZLFXProc* lfx = proc->CreateLFXProc(2, 2, 0x3, 0x3, 48000);
    const float in[4] = {0.5f, -0.25f, 0.125f, -0.5f};
    float out[4];
    gfx->Process(in, out, 2, true);
    lfx->Process(in, out, 2, true);
    Signal(toParent[1]);
    Await(toChild[0]);  // the monitor has read and cleared the ready word
    const float louder[4] = {0.75f, 0.0f, 0.0f, 0.0f};
    gfx->Process(louder, out, 2, true);
    Signal(toParent[1]);
    Await(toChild[0]);
    proc->DestroyLFXProc(lfx);  // its announcement goes
    Signal(toParent[1]);
    ::pause();  // killed with its GFX processor alive
    _exit(0);
  }
  Await(toParent[0]);
  auto gfxEntries = Announced(qx::kGfxSubKey);
  ASSERT_EQ(gfxEntries.size(), 1u);
  ASSERT_EQ(Announced(qx::kLfxSubKey).size(), 1u);
  EXPECT_EQ(gfxEntries[0].second, u"Global\\Morvane." + gfxEntries[0].first);
  auto block =
      qx::SharedMemory::Open(gfxEntries[0].second, sizeof(qx::MeteringBlock), true, nullptr);
  ASSERT_TRUE(block);
  auto* view = static_cast<qx::MeteringBlock*>(block->Map());
  ASSERT_NE(view, nullptr);
  std::atomic_ref<std::int32_t> ready(view->ready);
  ASSERT_EQ(ready.load(std::memory_order_acquire), 1);
  EXPECT_EQ(view->input[0].present, 1);
  EXPECT_EQ(view->input[0].peak, 0.5f);
  EXPECT_EQ(view->input[1].peak, 0.0f);  // only negative samples
  EXPECT_EQ(view->output[0].peak, 0.5f);
  EXPECT_EQ(view->input[2].present, 0);
  EXPECT_GE(view->load, 0.0);
  ready.store(0, std::memory_order_release);
  Signal(toChild[1]);
  Await(toParent[0]);
  ASSERT_EQ(ready.load(std::memory_order_acquire), 1);
  EXPECT_EQ(view->input[0].peak, 0.75f);
  Signal(toChild[1]);
  Await(toParent[0]);
  EXPECT_TRUE(Announced(qx::kLfxSubKey).empty());

  ::kill(owner, SIGKILL);
  ::waitpid(owner, nullptr, 0);
  ITZProc* second = create();  // the dead owner's block is still held here: its entry stays
  EXPECT_EQ(Announced(qx::kGfxSubKey).size(), 2u);
  block.reset();
  ITZProc* third = create();  // now nobody holds it: swept
  const auto after = Announced(qx::kGfxSubKey);
  EXPECT_EQ(after.size(), 2u);
  for (const auto& entry : after) EXPECT_NE(entry.first, gfxEntries[0].first);
  second->Destroy();
  third->Destroy();
  EXPECT_TRUE(Announced(qx::kGfxSubKey).empty());
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

}  // namespace
