// The RealSpec routines of each 128-bit variant and the check that a spec of one order lies,
// table by table, inside the block its size query reports (real_spec_test.cpp for the orders
// up to 22, real_spec_slow_test.cpp above).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "transform/front_end/driver_traits.h"
#include "transform/front_end/real_spec.h"
#include "transform/tables/table_traits.h"

namespace qx::test {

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

inline void PrintTo(const SpecMembers& m, std::ostream* os) { *os << m.name; }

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

inline const SpecMembers kSpecMembers[] = {
    Members<VariantSse2>("Sse2", QueryRealSpecSize, InitRealSpec, ReleaseRealSpecImpl),
    Members<VariantSsse3>("Ssse3", QueryRealSpecSizeV2, InitRealSpecV2, ReleaseRealSpecImpl),
    Members<VariantSse2InOrder>("Sse2InOrder", QueryRealSpecSizeV3, InitRealSpecV3,
                                ReleaseRealSpecImplV3),
    Members<VariantSse41>("Sse41", QueryRealSpecSizeV4, InitRealSpecV4, ReleaseRealSpecImpl),
};

// The tables in the documented order inside the queried block, the work size the query's (less
// its 64 aligning bytes); released in caller memory the tag is cleared and a second release
// refused.
inline void CheckSpecLayout(const SpecMembers& m, int order) {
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

}  // namespace qx::test
