// Spec creation, initialisation in caller memory and release: checking order, scaling
// decisions, the table layout, and that failures leave nothing valid or allocated behind.
#include "transform/real_spec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "transform/aligned_memory.h"
#include "transform/driver_traits.h"
#include "transform/table_traits.h"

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

// The RealSpec routines of one variant, with the numbers its layout follows.
struct SpecMembers {
  const char* name;
  int slot;
  TransformStatus (*query)(int, int, int, int*, int*, int*);
  TransformStatus (*init)(RealSpec**, int, int, int, void*, void*);
  TransformStatus (*release)(RealSpec*);
  int lastBuiltOrder;
  int splitTwoLevelOrder;
};

void PrintTo(const SpecMembers& m, std::ostream* os) { *os << m.name; }

template <typename V>
constexpr SpecMembers Members(const char* name, decltype(SpecMembers::query) query,
                              decltype(SpecMembers::init) init,
                              decltype(SpecMembers::release) release) {
  return {name,
          V::kSlot,
          query,
          init,
          release,
          DriverTraits<V>::kLastBuiltOrder,
          TableTraits<V>::kSplitTwoLevelOrder};
}

const SpecMembers kSpecMembers[] = {
    Members<VariantSse2>("Sse2", QueryRealSpecSize, InitRealSpec, ReleaseRealSpecImpl),
    Members<VariantSsse3>("Ssse3", QueryRealSpecSizeV2, InitRealSpecV2, ReleaseRealSpecImpl),
    Members<VariantSse2InOrder>("Sse2InOrder", QueryRealSpecSizeV3, InitRealSpecV3,
                                ReleaseRealSpecImplV3),
    Members<VariantSse41>("Sse41", QueryRealSpecSizeV4, InitRealSpecV4, ReleaseRealSpecImpl),
};

class SpecLayout : public SpecAllocator, public ::testing::WithParamInterface<SpecMembers> {};

// Every table lies inside the block the variant's size query reports, in the documented order,
// and the work size matches the query's (less its 64 aligning bytes), at every order the variant
// builds.
TEST_P(SpecLayout, TablesLieInsideTheQueriedBlock) {
  const SpecMembers& m = GetParam();
  for (int order = 0; order <= m.lastBuiltOrder; ++order) {
    int specBytes, initBytes, workBytes;
    ASSERT_EQ(m.query(order, 2, 0, &specBytes, &initBytes, &workBytes), StatusOk);
    std::vector<std::uint8_t> init(static_cast<std::size_t>(initBytes) + 1);
    // Start 8 bytes past a boundary, so the RealSpec itself is moved up to the next one.
    std::vector<std::uint8_t> room(static_cast<std::size_t>(specBytes) + 128);
    auto* base = reinterpret_cast<std::uint8_t*>(
                     (reinterpret_cast<std::uintptr_t>(room.data()) + 63) & ~std::uintptr_t{63}) +
                 8;
    RealSpec* spec = nullptr;
    ASSERT_EQ(m.init(&spec, order, 2, 0, base, init.data()), StatusOk) << order;
    const auto* lo = reinterpret_cast<const std::uint8_t*>(spec);
    EXPECT_EQ(lo, base + 56);
    EXPECT_EQ(spec->owned, 0);
    EXPECT_EQ(spec->workBytes, workBytes == 0 ? 0 : workBytes - 64) << order;
    const auto inside = [&](const void* p) {
      const auto* b = static_cast<const std::uint8_t*>(p);
      return b >= lo + kRealSpecHeaderBytes && b < base + specBytes;
    };
    if (order >= 5) {
      EXPECT_TRUE(inside(spec->forwardSplitTwiddles)) << order;
      EXPECT_TRUE(inside(spec->inverseSplitTwiddles)) << order;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec->forwardSplitTwiddles) % 64, 0u);
      // Two tables of 2n bytes each (two-level tables: 8 * 2^(order - 12) + 8192), the
      // inverse last.
      const auto* inverse = reinterpret_cast<const std::uint8_t*>(spec->inverseSplitTwiddles);
      const std::ptrdiff_t splitBytes = order < m.splitTwoLevelOrder
                                            ? std::ptrdiff_t{2} << order
                                            : (std::ptrdiff_t{8} << (order - 12)) + 8192;
      EXPECT_LE(inverse + splitBytes, base + specBytes) << order;
    }
    if (order >= 7) {
      EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(spec->bitReverseTable),
                lo + kRealSpecHeaderBytes);
      EXPECT_TRUE(inside(spec->stageTwiddles));
      EXPECT_LT(reinterpret_cast<const void*>(spec->stageTwiddles),
                reinterpret_cast<const void*>(spec->forwardSplitTwiddles));
    } else {
      EXPECT_EQ(spec->bitReverseTable, nullptr);
      EXPECT_EQ(spec->stageTwiddles, nullptr);
    }
    // Released in caller memory: the tag is cleared, nothing freed, a second release refused.
    EXPECT_EQ(m.release(spec), StatusOk);
    EXPECT_EQ(spec->tag, 0);
    EXPECT_EQ(m.release(spec), StatusBadSpec);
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
