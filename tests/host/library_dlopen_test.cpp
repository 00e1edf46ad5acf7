// The built shared library, loaded at run time and driven through the public header only.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "qalvex64.h"

#ifndef QX_LIBRARY_PATH
#error "QX_LIBRARY_PATH names the built libqalvex64.so"
#endif

namespace {

const char* const kExports[] = {"CreateTZProc",   "tziInitStream",      "tziLoadDSPParams",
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
    const bool runtime = name.rfind("__", 0) == 0 || name.rfind("_init", 0) == 0 || name == "_fini" ||
                         name == "_edata" || name == "_end";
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

}  // namespace
