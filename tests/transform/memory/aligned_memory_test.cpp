// Aligned blocks through the allocator hooks.
#include "transform/memory/aligned_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qx {
namespace {

// Replaces the hooks for one test: counts calls, can fail every malloc.
class HookedAllocator : public ::testing::Test {
 protected:
  static inline int mallocs = 0;
  static inline int frees = 0;
  static inline bool failing = false;
  static inline std::size_t lastRequest = 0;

  static void* CountingMalloc(std::size_t bytes) {
    ++mallocs;
    lastRequest = bytes;
    return failing ? nullptr : std::malloc(bytes);
  }
  static void CountingFree(void* p) {
    ++frees;
    std::free(p);
  }

  void SetUp() override {
    saved_ = gMemoryHooks;
    mallocs = frees = 0;
    failing = false;
    gMemoryHooks.malloc = &CountingMalloc;
    gMemoryHooks.free = &CountingFree;
  }
  void TearDown() override { gMemoryHooks = saved_; }

 private:
  MemoryHooks saved_{};
};

TEST_F(HookedAllocator, BlocksAre64ByteAlignedAndCarryTheirRawPointer) {
  for (int size : {1, 3, 64, 65, 4096, 100003}) {
    void* p = AlignedMalloc(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(lastRequest, static_cast<std::size_t>(size) + 72);
    void* raw;
    std::memcpy(&raw, static_cast<char*>(p) - 8, sizeof raw);
    const auto offset = static_cast<char*>(p) - static_cast<char*>(raw);
    EXPECT_GE(offset, 8);
    EXPECT_LE(offset, 71);
    std::memset(p, 0xab, static_cast<std::size_t>(size));  // the whole request is usable
    AlignedFree(p);
  }
  EXPECT_EQ(frees, mallocs);
}

TEST_F(HookedAllocator, EmptyRequestsAndNullFreesTouchNoAllocator) {
  EXPECT_EQ(AlignedMalloc(0), nullptr);
  EXPECT_EQ(AlignedMalloc(-1), nullptr);
  EXPECT_EQ(AllocFloatsImpl(0), nullptr);
  EXPECT_EQ(AllocFloatsImpl(-1), nullptr);
  EXPECT_EQ(AllocBytes(0), nullptr);
  AlignedFree(nullptr);
  FreeAlignedImpl(nullptr);
  EXPECT_EQ(mallocs, 0);
  EXPECT_EQ(frees, 0);
}

TEST_F(HookedAllocator, OneFloatIsAUsableAlignedBlock) {
  float* p = AllocFloatsImpl(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
  EXPECT_EQ(lastRequest, 4u + 72u);
  *p = 1.5f;
  FreeAlignedImpl(p);
  EXPECT_EQ(frees, 1);
}

// A count whose byte size does not fit a positive 32-bit count gives null without asking the
// allocator. Formed in 32 bits, 2^30 + 1 floats used to wrap to a 4-byte block.
TEST_F(HookedAllocator, CountsTooLargeForAByteCountGiveNull) {
  for (int n : {1 << 29, (1 << 30) + 1, 0x7fffffff}) {
    EXPECT_EQ(AllocFloatsImpl(n), nullptr) << n;
  }
  EXPECT_EQ(mallocs, 0);
  failing = true;  // the largest count asks for all its bytes (refused here, not needed)
  EXPECT_EQ(AllocFloatsImpl((1 << 29) - 1), nullptr);
  EXPECT_EQ(lastRequest, std::size_t{4} * ((1u << 29) - 1) + 72);
}

TEST_F(HookedAllocator, AllocatorFailureGivesNull) {
  failing = true;
  EXPECT_EQ(AlignedMalloc(16), nullptr);
  EXPECT_EQ(AllocFloatsImpl(16), nullptr);
  EXPECT_EQ(AllocBytes(16), nullptr);
  EXPECT_EQ(mallocs, 3);
}

}  // namespace
}  // namespace qx
