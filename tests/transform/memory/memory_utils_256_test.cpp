// Copy, clear and fill bodies of the 256-bit variants against plain loops: exact bytes, nothing
// written outside the target, at every offset from 32-byte alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/variant_cpu.h"
#include "transform/memory/memory_utils.h"
#include "transform/memory/processor_probes.h"

namespace qx {
namespace {

using CopyFn = void (*)(const void*, void*, std::size_t);
using ZeroFn = void (*)(void*, std::size_t);

// One row per copy routine under test: the slot decides whether this processor may run it, and
// largest picks the list of long lengths.
struct CopyBody {
  const char* name;
  int slot;
  CopyFn fn;
  std::size_t largest;  // the longest copy the entry hands this body
};
void PrintTo(const CopyBody& b, std::ostream* os) { *os << b.name; }

const CopyBody kCopyBodies[] = {
    {"CopyBlockV5", kSlotAvx, CopyBlockV5, 0x7fff},
    {"CopyBlockV6", kSlotAvxFma, CopyBlockV6, 0x7fff},
    {"CopyBlockByStringMoveV5", kSlotAvx, CopyBlockByStringMoveV5, 0x40000},
    {"CopyBlockByStringMoveV6", kSlotAvxFma, CopyBlockByStringMoveV6, 0x40000},
};

// Guards show a stray write only when it differs from them: clears write 0, and no fill value
// below contains the byte 0xee.
constexpr std::uint8_t kGuard = 0xee;

// Test names from the bodies' names.
struct NameOfBody {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};
constexpr NameOfBody NameOf;

class CopyBodies : public ::testing::TestWithParam<CopyBody> {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so instructions this processor lacks
    // are not executed.
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

// Neighbouring 256-byte blocks differ through i >> 8, so a copy displaced by 256 bytes shows: byte
// 0 is 1, and byte 256 is 1792 + 1 + 1 = 1794, which is 2 modulo 256.
std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) + 1);
  return v;
}

// 64-byte aligned start inside a vector with room for guards.
std::uint8_t* Aligned64(std::vector<std::uint8_t>& v, std::size_t lead) {
  // Rounding up skips at most 63 bytes, so with lead 64 the result lies 64 to 127 bytes into the
  // vector and at least 64 guard bytes precede it.
  const auto bits = reinterpret_cast<std::uintptr_t>(v.data()) + lead;
  return reinterpret_cast<std::uint8_t*>((bits + 63) & ~std::uintptr_t{63});
}

TEST_P(CopyBodies, EveryShortLengthAtEveryOffset) {
  std::vector<std::uint8_t> src = Pattern(300 + 128);
  const std::uint8_t* s0 = Aligned64(src, 0);
  // The target ends at most 127 + 31 + 300 = 458 bytes in, which leaves at least 98 guard bytes
  // behind it.
  std::vector<std::uint8_t> area(300 + 256);
  std::uint8_t* base = Aligned64(area, 64);
  for (std::size_t n = 1; n <= 300; ++n) {
    for (std::size_t so = 0; so < 32; ++so) {
      for (std::size_t d0 = 0; d0 < 32; ++d0) {
        std::fill(area.begin(), area.end(), kGuard);
        GetParam().fn(s0 + so, base + d0, n);
        ASSERT_EQ(std::memcmp(base + d0, s0 + so, n), 0) << "n " << n << " so " << so << " d0 " << d0;
        for (std::size_t i = 0; i < area.size(); ++i) {
          const std::uint8_t* p = area.data() + i;
          if (p >= base + d0 && p < base + d0 + n) continue;
          ASSERT_EQ(*p, kGuard) << "n " << n << " so " << so << " d0 " << d0;
        }
      }
    }
  }
}

// The long paths: the 256-byte loops, the backward 64-byte loop from 0x4000 bytes with and
// without a 64-byte tail, and the string moves at every element width.
TEST_P(CopyBodies, LongLengthsAtSeveralOffsets) {
  const std::size_t top = GetParam().largest;
  std::vector<std::size_t> lengths = {256, 300, 0x3fff, 0x4000, 0x4000 + 33, 0x4100, top - 1, top};
  // Bodies that accept more than 0x8000 bytes get lengths from there on instead; the test above
  // already gives them the short ones.
  if (top > 0x8000) lengths = {0x8000, 0x8003, 0x8000 + 61, top - 5, top};
  std::vector<std::uint8_t> src = Pattern(top + 128);
  std::vector<std::uint8_t> area(top + 256);
  std::uint8_t* base = Aligned64(area, 64);
  const std::uint8_t* sBase = Aligned64(src, 0);
  for (std::size_t n : lengths) {
    for (std::size_t so : {0u, 3u, 8u, 16u, 20u}) {
      for (std::size_t d0 : {0u, 1u, 8u, 12u, 16u}) {
        std::fill(area.begin(), area.end(), kGuard);
        GetParam().fn(sBase + so, base + d0, n);
        ASSERT_EQ(std::memcmp(base + d0, sBase + so, n), 0)
            << "n " << n << " so " << so << " d0 " << d0;
        for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(base[d0 + n + i], kGuard) << n;
        for (std::uint8_t* p = area.data(); p < base + d0; ++p) ASSERT_EQ(*p, kGuard) << n;
      }
    }
  }
}

// The calling convention requires the direction flag to be clear on return; left set, later string
// instructions in the caller would run backwards through memory.
TEST_P(CopyBodies, LeavesTheDirectionFlagClear) {
  std::vector<std::uint8_t> src = Pattern(0x9000), dst(0x9000);
  GetParam().fn(src.data() + 1, dst.data() + 4, 0x8800);
  std::uint64_t flags;
  __asm__ volatile("pushfq\n\tpopq %0" : "=r"(flags));
  // The direction flag is bit 10 of the flags register.
  EXPECT_EQ((flags >> 10) & 1, 0u);
  EXPECT_EQ(std::memcmp(dst.data() + 4, src.data() + 1, 0x8800), 0);
}

INSTANTIATE_TEST_SUITE_P(Bodies, CopyBodies, ::testing::ValuesIn(kCopyBodies),
                         NameOf);

struct ZeroBody {
  const char* name;
  int slot;
  ZeroFn fn;
};
void PrintTo(const ZeroBody& b, std::ostream* os) { *os << b.name; }

// NonTemporalClear picks its two rows by index 2 and 3, so the order of this table matters.
const ZeroBody kZeroBodies[] = {
    {"ZeroBlockV5", kSlotAvx, ZeroBlockV5},
    {"ZeroBlockV6", kSlotAvxFma, ZeroBlockV6},
    {"ZeroBlockNonTemporalV5", kSlotAvx, ZeroBlockNonTemporalV5},
    {"ZeroBlockNonTemporalV6", kSlotAvxFma, ZeroBlockNonTemporalV6},
};

class ZeroBodies : public ::testing::TestWithParam<ZeroBody> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
  // A failed ASSERT returns from this helper only, so the calling loop goes on with its next
  // offset.
  static void Check(std::size_t n, std::size_t off) {
    std::vector<std::uint8_t> area(n + 256, kGuard);
    std::uint8_t* p = Aligned64(area, 64) + off;
    GetParam().fn(p, n);
    for (std::size_t i = 0; i < area.size(); ++i) {
      const bool inside = area.data() + i >= p && area.data() + i < p + n;
      ASSERT_EQ(area[i], inside ? 0 : kGuard) << "n " << n << " off " << off << " at " << i;
    }
  }
};

TEST_P(ZeroBodies, EveryShortLengthAtEveryOffset) {
  for (std::size_t n = 1; n <= 300; ++n) {
    for (std::size_t off = 0; off < 32; ++off) Check(n, off);
  }
}

TEST_P(ZeroBodies, LongLengthsIncludingTheBackwardLoop) {
  // 0x8000 is a multiple of 64, so the last three lengths leave 31, 0 and 2 bytes after whole
  // 64-byte blocks.
  for (std::size_t n : {0x7fffu, 0x8000u + 31, 0x8000u + 64, 0x8000u + 130}) {
    for (std::size_t off : {0u, 1u, 16u, 31u}) Check(n, off);
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, ZeroBodies, ::testing::ValuesIn(kZeroBodies),
                         NameOf);

// A fake processor for the non-temporal clears: its largest cache is 1 MiB or 64 MiB.
struct FakeCache {
  static inline std::uint32_t sets = 1024;  // 64-byte lines x 16 ways x sets
  static void Query(std::uint32_t leaf, std::uint32_t subleaf, std::uint32_t r[4]) {
    r[0] = r[1] = r[2] = r[3] = 0;
    if (leaf == 0) {
      r[0] = 4;
      // CPUID returns the vendor string in the order EBX, EDX, ECX, hence r[1], r[3], r[2].
      std::memcpy(&r[1], "Genu", 4);
      std::memcpy(&r[3], "ineI", 4);
      std::memcpy(&r[2], "ntel", 4);
    } else if (leaf == 4 && subleaf == 0) {
      r[0] = 3;
      // CPUID stores these fields minus one: 63 for 64-byte lines, 15 from bit 22 on for 16 ways.
      // With 1024 sets that is 64 * 16 * 1024 = 1 MiB, with 65536 sets 64 MiB.
      r[1] = 63 | (15u << 22);
      r[2] = sets - 1;
    }
  }
};

class NonTemporalClear : public ::testing::TestWithParam<ZeroBody> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
    saved_ = gCpuidQuery;
    gCpuidQuery = &FakeCache::Query;
    // The answer is kept for the process, so one obtained from the real processor must be dropped
    // before the fake can be seen.
    ResetCacheQueryForTesting();
  }
  void TearDown() override {
    // TearDown runs even after a skip in SetUp; saved_ is then still null and the hook was not
    // replaced.
    if (saved_ != nullptr) gCpuidQuery = saved_;
    ResetCacheQueryForTesting();
  }

 private:
  CpuidFn saved_ = nullptr;
};

// Up to 0x200000 bytes the cache is never asked; above it the clear asks and, streaming past a
// 1 MiB cache or not past a 64 MiB one, clears exactly its bytes.
TEST_P(NonTemporalClear, AsksTheCacheOnlyAbove2MiBAndClearsExactly) {
  for (std::uint32_t sets : {1024u, 65536u}) {
    FakeCache::sets = sets;
    for (std::size_t n : {std::size_t{0x200000}, std::size_t{0x200001}, std::size_t{0x200000 + 77}}) {
      for (std::size_t off : {0u, 4u, 40u}) {
        // Each clear starts with no kept answer, so the state checked below comes from this call
        // alone.
        ResetCacheQueryForTesting();
        std::vector<std::uint8_t> area(n + 256, kGuard);
        std::uint8_t* p = Aligned64(area, 64) + off;
        GetParam().fn(p, n);
        // 1 is the state while nothing has been asked since the reset.
        EXPECT_EQ(CacheQueryState(), n > 0x200000 ? StatusOk : 1) << n;
        std::size_t bad = 0;
        for (std::size_t i = 0; i < area.size(); ++i) {
          const bool inside = area.data() + i >= p && area.data() + i < p + n;
          bad += area[i] != (inside ? 0 : kGuard);
        }
        ASSERT_EQ(bad, 0u) << "n " << n << " off " << off << " sets " << sets;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, NonTemporalClear,
                         ::testing::Values(kZeroBodies[2], kZeroBodies[3]),
                         NameOf);

template <class T>
void CheckFill(void (*fill)(T, T*, std::size_t), T value) {
  constexpr std::size_t kMaxCount = 300;
  // The longest fill takes 0x8000 + 5 * sizeof(T) bytes; the extra 0x9000 holds it with its offset
  // and guards.
  std::vector<std::uint8_t> area((kMaxCount + 64) * sizeof(T) + 0x9000, kGuard);
  std::uint8_t* base = Aligned64(area, 64);
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                            std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{255},
                            std::size_t{256}, kMaxCount, 0x8000 / sizeof(T) + 5}) {
    for (std::size_t off = 0; off < 32; ++off) {
      std::fill(area.begin(), area.end(), kGuard);
      std::uint8_t* p = base + off;
      fill(value, reinterpret_cast<T*>(p), count);
      for (std::size_t i = 0; i < count; ++i) {
        T got;
        // p may not be aligned for T, since off runs over single bytes, so elements are read by
        // memcpy.
        std::memcpy(&got, p + i * sizeof(T), sizeof(T));
        ASSERT_EQ(got, value) << "count " << count << " off " << off << " element " << i;
      }
      for (std::uint8_t* q = area.data(); q < area.data() + area.size(); ++q) {
        if (q >= p && q < p + count * sizeof(T)) continue;
        ASSERT_EQ(*q, kGuard) << "count " << count << " off " << off;
      }
    }
  }
}

// A plain test, since the fills differ in element type; each variant is checked for on its own, so
// lacking one leaves the other half tested.
TEST(FillBodies, RepeatTheirValueOverExactlyTheirElements) {
  if (test::VariantRunsHere(kSlotAvx)) {
    // Four different bytes, so a fill that starts at the wrong byte of the value shows.
    CheckFill<std::int32_t>(FillInt32V5, 0x12345678);
    CheckFill<std::int16_t>(FillInt16V5, -12345);
    CheckFill<std::int8_t>(FillInt8V5, 0x5a);
  }
  if (test::VariantRunsHere(kSlotAvxFma)) {
    CheckFill<std::int32_t>(FillInt32V6, -2);
    CheckFill<std::int16_t>(FillInt16V6, 0x0102);
    CheckFill<std::int8_t>(FillInt8V6, -1);
  }
}

}  // namespace
}  // namespace qx
