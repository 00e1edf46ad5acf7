// The replaceable global allocator of the host test program (see failing_allocator.h), and
// the allocation-failure behaviour of the factories and the flat interface.
#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/gfx_engine/gfx_engine.h"
#include "engine/gfx_engine/impulse_response_file.h"
#include "host/flat_interface.h"
#include "host/processors/tz_proc.h"
#include "qalvex64.h"
#include "support/fake_platform.h"

namespace {
std::atomic<std::size_t> gFailSize{0};
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gWatchCount{0};
std::atomic<std::size_t> gWatchLargest{0};
}  // namespace

namespace qx::test {
void FailAllocationsOfSize(std::size_t size) { gFailSize.store(size); }

AllocationWatch::AllocationWatch() {
  gWatchCount.store(0);
  gWatchLargest.store(0);
  gWatching.store(true);
}
AllocationWatch::~AllocationWatch() { gWatching.store(false); }
std::size_t AllocationWatch::count() const { return gWatchCount.load(); }
std::size_t AllocationWatch::largest() const { return gWatchLargest.load(); }
}  // namespace qx::test

// malloc and free behind new and delete, which the compiler cannot see as a pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (size != 0 && size == gFailSize.load()) throw std::bad_alloc();
  if (gWatching.load(std::memory_order_relaxed)) {
    gWatchCount.fetch_add(1);
    std::size_t seen = gWatchLargest.load();
    while (size > seen && !gWatchLargest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace qx {
namespace {

TEST(AllocationFailureTest, FactoriesReturnNullInsteadOfThrowing) {
  test::TempRegistryRoot root;  // the processors never see the machine's own registry
  {
    test::ScopedAllocationFailure fail(sizeof(CTZProc));
    EXPECT_EQ(CreateTZProc(), nullptr);
  }
  ITZProc* proc = CreateTZProc();
  ASSERT_NE(proc, nullptr);
  proc->InitGFXStream(2, 2, 3, 3, 48000);
  {
    test::ScopedAllocationFailure fail(sizeof(CTZLFXProc));
    EXPECT_EQ(proc->CreateLFXProc(2, 2, 3, 3, 48000), nullptr);
  }
  ITZLFXProc* lfx = proc->CreateLFXProc(2, 2, 3, 3, 48000);
  EXPECT_NE(lfx, nullptr);
  proc->DestroyLFXProc(lfx);
  proc->Destroy();
}

TEST(AllocationFailureTest, FlatPairIsPublishedWholeOrNotAtAll) {
  DllMain(nullptr, kProcessDetach, nullptr);
  gFlat = FlatState{};
  {
    // The downmix engine is made first; the main engine's allocation fails.
    test::ScopedAllocationFailure fail(sizeof(GfxEngine));
    tziInitStream(48000, 2, 2);
    EXPECT_EQ(gFlat.lfxEngine, nullptr);
    EXPECT_EQ(gFlat.gfxEngine, nullptr);
    EXPECT_EQ(gFlat.gfxChannels, 0);
    const std::uint32_t block[] = {0x0A, 0, 0, 0};
    EXPECT_EQ(tziLoadDSPParams(4, block), 0);
    EXPECT_EQ(gFlat.lfxEngine, nullptr);
  }
  // Later calls neither crash nor see half a pair.
  float samples[4] = {1, 2, 3, 4};
  tziEnableDSPEngine(1);
  tziProcess(samples, 4);
  tziDownmix(samples, 4);
  MeterBlock meter{};
  meter.words[0] = 5.0f;
  tziGetMeterData(&meter);
  EXPECT_EQ(meter.words[0], 5.0f);
  EXPECT_EQ(samples[3], 4.0f);
  tziInitStream(48000, 2, 2);
  EXPECT_NE(gFlat.lfxEngine, nullptr);
  EXPECT_NE(gFlat.gfxEngine, nullptr);
  DllMain(nullptr, kProcessDetach, nullptr);
  gFlat = FlatState{};
}

TEST(AllocationFailureTest, ParameterCallRunsOutOfMemoryWithoutThrowing) {
  DllMain(nullptr, kProcessDetach, nullptr);
  gFlat = FlatState{};
  tziInitStream(48000, 2, 2);
  // An impulse-response record: the file is read into a fresh response set, allocated first.
  const std::uint32_t block[] = {0x0A, 0x00010014, 0, 0x80000000, 4, 0x00000078};  // "x"
  {
    test::ScopedAllocationFailure fail(sizeof(ImpulseResponseSet));
    EXPECT_EQ(tziLoadDSPParams(6, block), 0);
  }
  EXPECT_EQ(tziLoadDSPParams(6, block), 9);  // the index after the record plus 3
  DllMain(nullptr, kProcessDetach, nullptr);
  gFlat = FlatState{};
}

}  // namespace
}  // namespace qx
