// Spec creation, initialisation in caller memory and release: checking order, scaling
// decisions, the table layout, and that failures leave nothing valid or allocated behind.
#include "transform/front_end/real_spec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "real_spec_layout_check.h"
#include "transform/front_end/driver_traits.h"
#include "transform/memory/aligned_memory.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

class SpecAllocator : public ::testing::Test {
 protected:
  static inline int mallocs = 0;
  static inline int frees = 0;
  static inline int failAt = -1;  // fail the malloc with this index (0-based), -1 never

  static void* Malloc(std::size_t bytes) {
    const int index = mallocs++;
    return index == failAt ? nullptr : std::malloc(bytes);
  }
  static void Free(void* p) {
    ++frees;
    std::free(p);
  }
  void SetUp() override {
    saved_ = gMemoryHooks;
    mallocs = frees = 0;
    failAt = -1;
    gMemoryHooks.malloc = &Malloc;
    gMemoryHooks.free = &Free;
  }
  void TearDown() override { gMemoryHooks = saved_; }

 private:
  MemoryHooks saved_{};
};

TEST_F(SpecAllocator, CreateChecksOutOrderAndFlagBeforeAllocating) {
  RealSpec* spec = nullptr;
  EXPECT_EQ(CreateRealSpecImpl(nullptr, 5, 1, 0), StatusNullPointer);
  EXPECT_EQ(CreateRealSpecImpl(&spec, -1, 1, 0), StatusBadOrder);
  EXPECT_EQ(CreateRealSpecImpl(&spec, 31, 3, 0), StatusBadOrder);
  EXPECT_EQ(CreateRealSpecImpl(&spec, 30, 3, 0), StatusBadScaleFlag);
  EXPECT_EQ(CreateRealSpecImpl(&spec, 8, 0, 0), StatusBadScaleFlag);
  EXPECT_EQ(CreateRealSpecImpl(&spec, 8, 3, 0), StatusBadScaleFlag);
  // Orders whose transforms this build does not run yet are refused too.
  if (DriverTraits<VariantSse2>::kLastBuiltOrder < kMaxRealOrder) {
    EXPECT_EQ(CreateRealSpecImpl(&spec, DriverTraits<VariantSse2>::kLastBuiltOrder + 1, 2, 0),
              StatusBadOrder);
  }
  EXPECT_EQ(mallocs, 0);
  EXPECT_EQ(spec, nullptr);
}

TEST_F(SpecAllocator, ScalingFlagsSetDirectionsAndFactor) {
  struct Case {
    int order, flag, forward, inverse;
    float scale;
  };
  const Case cases[] = {
      {2, ScaleBothBySqrtN, 1, 1, 0.5f},
      {10, ScaleForwardByN, 1, 0, 1.0f / 1024.0f},
      {12, ScaleInverseByN, 0, 1, 1.0f / 4096.0f},
      {9, ScaleBothBySqrtN, 1, 1, static_cast<float>(1.0 / std::sqrt(512.0))},
      {6, ScaleNone, 0, 0, 0.0f},
  };
  for (const auto& c : cases) {
    RealSpec* spec = nullptr;
    ASSERT_EQ(CreateRealSpecImpl(&spec, c.order, c.flag, 7), StatusOk);
    EXPECT_EQ(spec->tag, kRealSpecTag);
    EXPECT_EQ(spec->order, c.order);
    EXPECT_EQ(spec->scaleForward, c.forward);
    EXPECT_EQ(spec->scaleInverse, c.inverse);
    EXPECT_EQ(spec->scale, c.scale) << c.order;
    EXPECT_EQ(spec->hint, 7);
    EXPECT_EQ(spec->owned, 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec) % 64, 0u);
    EXPECT_EQ(ReleaseRealSpecImpl(spec), StatusOk);
  }
  EXPECT_EQ(frees, mallocs);
}

using test::kSpecMembers;
using test::SpecMembers;

class SpecLayout : public SpecAllocator, public ::testing::WithParamInterface<SpecMembers> {};

// Every table of a variant's spec lies inside the block its size query reports, at every order
// up to 22 that the variant builds (the higher ones in real_spec_slow_test.cpp); caller memory
// is never freed.
TEST_P(SpecLayout, TablesLieInsideTheQueriedBlock) {
  const SpecMembers& m = GetParam();
  for (int order = 0; order <= std::min(22, m.lastBuiltOrder); ++order) {
    ASSERT_NO_FATAL_FAILURE(test::CheckSpecLayout(m, order)) << order;
  }
  EXPECT_EQ(frees, 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, SpecLayout, ::testing::ValuesIn(kSpecMembers),
                         [](const ::testing::TestParamInfo<SpecMembers>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(SpecAllocator, InitChecksInOrderAndWritesOutOnlyOnSuccess) {
  alignas(64) static std::uint8_t mem[8192];
  RealSpec* spec = nullptr;
  EXPECT_EQ(InitRealSpec(nullptr, 40, 0, 0, nullptr, nullptr), StatusNullPointer);
  EXPECT_EQ(InitRealSpec(&spec, 30, 0, 0, nullptr, nullptr), StatusBadOrder);
  EXPECT_EQ(InitRealSpec(&spec, -2, 0, 0, nullptr, nullptr), StatusBadOrder);
  EXPECT_EQ(InitRealSpec(&spec, 4, 0, 0, nullptr, nullptr), StatusNullPointer);
  auto* header = reinterpret_cast<RealSpec*>(mem);
  header->tag = kRealSpecTag;
  EXPECT_EQ(InitRealSpec(&spec, 4, 3, 9, mem, nullptr), StatusBadScaleFlag);
  EXPECT_EQ(header->tag, 0);
  EXPECT_EQ(header->order, 4);
  EXPECT_EQ(header->hint, 9);
  EXPECT_EQ(spec, nullptr);
  EXPECT_EQ(ReleaseRealSpecImpl(header), StatusBadSpec);
  EXPECT_EQ(ReleaseRealSpecImpl(nullptr), StatusNullPointer);
}

// Above order 10 the sines come from the initialisation buffer; without it the RealSpec must not
// look valid (before, the tag had already been set when this failure returned).
TEST_F(SpecAllocator, MissingInitBufferLeavesNoValidSpec) {
  int specBytes, initBytes, workBytes;
  ASSERT_EQ(QueryRealSpecSize(11, 2, 0, &specBytes, &initBytes, &workBytes), StatusOk);
  std::vector<std::uint8_t> mem(static_cast<std::size_t>(specBytes));
  RealSpec* spec = nullptr;
  EXPECT_EQ(InitRealSpec(&spec, 11, 2, 0, mem.data(), nullptr), StatusNullPointer);
  EXPECT_EQ(spec, nullptr);
  auto* header = reinterpret_cast<RealSpec*>((reinterpret_cast<std::uintptr_t>(mem.data()) + 63) &
                                             ~std::uintptr_t{63});
  EXPECT_EQ(header->tag, 0);
  EXPECT_EQ(ReleaseRealSpecImpl(header), StatusBadSpec);
}

// A failing block or init allocation gives StatusNoMemory and frees whatever was obtained;
// the init buffer never outlives creation.
TEST_F(SpecAllocator, AllocationFailuresFreeEverything) {
  for (int fail : {0, 1}) {
    failAt = fail;
    mallocs = frees = 0;
    RealSpec* spec = nullptr;
    EXPECT_EQ(CreateRealSpecImpl(&spec, 12, 2, 0), StatusNoMemory);
    EXPECT_EQ(spec, nullptr);
    EXPECT_EQ(frees, mallocs - 1);  // every successful allocation was returned
  }
  failAt = -1;
  mallocs = frees = 0;
  RealSpec* spec = nullptr;
  ASSERT_EQ(CreateRealSpecImpl(&spec, 12, 2, 0), StatusOk);
  EXPECT_EQ(mallocs, 2);
  EXPECT_EQ(frees, 1);  // the sine table's buffer
  ASSERT_EQ(ReleaseRealSpecImpl(spec), StatusOk);
  EXPECT_EQ(frees, 2);
}

}  // namespace
}  // namespace qx
