// Copy, clear and scale utilities: exact results, nothing written outside the target, checks.
#include "transform/memory/memory_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/fake_cpu.h"

namespace qx {
namespace {

// Calls that break both rules at once, such as a null source with size 0, must report the null
// pointer; that fixes the order of the checks.
TEST(MemoryEntries, CheckNullBeforeSize) {
  char buf[16] = {};
  EXPECT_EQ(CopyBytes(nullptr, buf, 0), StatusNullPointer);
  EXPECT_EQ(CopyBytes(buf, nullptr, 4), StatusNullPointer);
  EXPECT_EQ(CopyBytes(buf, buf + 8, 0), StatusBadSize);
  EXPECT_EQ(CopyBytes(buf, buf + 8, -3), StatusBadSize);
  EXPECT_EQ(ZeroBytes(nullptr, -1), StatusNullPointer);
  EXPECT_EQ(ZeroBytes(buf, 0), StatusBadSize);
  EXPECT_EQ(ZeroFloats(nullptr, 0), StatusNullPointer);
  EXPECT_EQ(ZeroFloats(reinterpret_cast<float*>(buf), 0), StatusBadSize);
}

TEST(CopyBlock, EveryLengthAndOffsetCopiesExactlyItsBytes) {
  std::vector<std::uint8_t> src(400);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 1);
  // The target starts at least 32 bytes in and ends at most 32 + 15 + 300 = 347 bytes in, so
  // guards remain on both sides.
  alignas(64) std::uint8_t dst[448];
  for (std::size_t n = 1; n <= 300; ++n) {
    for (std::size_t so = 0; so < 16; so += 3) {
      for (std::size_t d0 = 0; d0 < 16; ++d0) {
        std::memset(dst, 0xee, sizeof dst);
        ASSERT_EQ(CopyBytes(src.data() + so, dst + 32 + d0, static_cast<int>(n)), StatusOk);
        for (std::size_t i = 0; i < sizeof dst; ++i) {
          const bool inside = i >= 32 + d0 && i < 32 + d0 + n;
          // Maps a destination index back to its source byte: with so 3 and d0 5 the target starts
          // at 37, so dst[40] must be src[3 + 40 - 32 - 5] = src[6].
          const std::uint8_t want = inside ? src[so + i - 32 - d0] : 0xee;
          ASSERT_EQ(dst[i], want) << "n " << n << " src+" << so << " dst+" << d0 << " at " << i;
        }
      }
    }
  }
}

TEST(ZeroBlock, EveryLengthAndOffsetClearsExactlyItsBytes) {
  alignas(64) std::uint8_t buf[448];
  for (std::size_t n = 1; n <= 300; ++n) {
    for (std::size_t off = 0; off < 16; ++off) {
      std::memset(buf, 0xee, sizeof buf);
      ASSERT_EQ(ZeroBytes(buf + 32 + off, static_cast<int>(n)), StatusOk);
      for (std::size_t i = 0; i < sizeof buf; ++i) {
        const bool inside = i >= 32 + off && i < 32 + off + n;
        ASSERT_EQ(buf[i], inside ? 0 : 0xee) << "n " << n << " off " << off << " at " << i;
      }
    }
  }
}

using test::FakeCpu;

// The streaming paths on a fake processor (4 MiB descriptor, two cores sharing it).
class StreamingPaths : public ::testing::Test {
 private:
  test::ScopedFakeCpu cpu_;
};

TEST_F(StreamingPaths, CacheSizeFollowsTheDescriptorTable) {
  // With true the size is divided among the two cores that share the cache, 4 MiB / 2 = 2 MiB.
  EXPECT_EQ(StreamingCacheBytes(false), std::size_t{4} << 20);
  EXPECT_EQ(StreamingCacheBytes(true), std::size_t{2} << 20);
  // Each result follows the register as it is now, so the size must be worked out on every call,
  // not kept.
  FakeCpu::leaf2Eax = 0x43490001;  // 4 MiB and 512 KiB: the larger, listed first, wins
  EXPECT_EQ(StreamingCacheBytes(false), std::size_t{4} << 20);
  FakeCpu::leaf2Eax = 0x80490001;  // bit 31: the register holds no descriptors
  EXPECT_EQ(StreamingCacheBytes(false), 0u);
  FakeCpu::leaf2Eax = 0x00490002;  // AL != 1
  EXPECT_EQ(StreamingCacheBytes(false), 0u);
  FakeCpu::leaf2Eax = 0x00490001;
  FakeCpu::intel = false;
  EXPECT_EQ(StreamingCacheBytes(false), 0u);
}

// Large copies and clears give the same bytes on the streaming and the ordinary path.
TEST_F(StreamingPaths, LargeCopiesAndClearsAreExactEitherWay) {
  // 44 bytes over 1 MiB keeps the length off a multiple of 16, so a tail is left after whole
  // vectors.
  const std::size_t n = 0x100000 + 44;
  std::vector<std::uint8_t> src(n + 64), dst(n + 64);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 13 + 5);
  for (bool intel : {true, false}) {
    FakeCpu::intel = intel;
    for (std::size_t so : {0u, 4u}) {
      std::fill(dst.begin(), dst.end(), 0xee);
      ASSERT_EQ(CopyBytes(src.data() + so, dst.data() + 16, static_cast<int>(n)), StatusOk);
      ASSERT_EQ(std::memcmp(dst.data() + 16, src.data() + so, n), 0);
      EXPECT_EQ(dst[15], 0xee);
      EXPECT_EQ(dst[16 + n], 0xee);
    }
    std::fill(dst.begin(), dst.end(), 0xee);
    FakeCpu::leaf2Eax = 0x00430001;  // 512 KiB: clears above 0x80000 stream
    ASSERT_EQ(ZeroBytes(dst.data() + 3, static_cast<int>(n)), StatusOk);
    for (std::size_t i = 0; i < dst.size(); ++i) {
      ASSERT_EQ(dst[i], i >= 3 && i < 3 + n ? 0 : 0xee) << i;
    }
    // Back to the 4 MiB descriptor, as the next pass copies before it sets its own.
    FakeCpu::leaf2Eax = 0x00490001;
  }
}

// The processor is asked only past the size thresholds, and never when the source stays
// unaligned after the destination head (the copy then runs the unaligned-source loop).
TEST_F(StreamingPaths, ProcessorIsAskedOnlyPastTheThresholds) {
  std::vector<std::uint8_t> a(0x100100), b(0x100100);
  auto* src = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(a.data()) + 63) &
                                              ~std::uintptr_t{63});
  auto* dst = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(b.data()) + 63) &
                                              ~std::uintptr_t{63});
  // The query counter is not reset within this test, so the call that asks must come last.
  CopyBytes(src, dst, 0x7ffff);
  // A clear of exactly 0x80000 bytes asks nothing, while the copy of that size below does.
  ZeroBytes(dst, 0x80000);
  EXPECT_EQ(FakeCpu::queries, 0);
  // Both pointers lie 4 bytes past a 64-byte boundary, so 12 bytes bring both to a multiple of 16;
  // even 1 MiB then asks nothing.
  CopyBytes(src + 4, dst + 4, 0x100000);
  EXPECT_EQ(FakeCpu::queries, 0);
  CopyBytes(src, dst, 0x80000);
  EXPECT_GT(FakeCpu::queries, 0);
}

TEST(ScaleFloatsInPlace, ScalesEveryElementOnceAtAnyAlignment) {
  alignas(64) float buf[64];
  for (int count : {1, 10, 11, 12, 13, 27, 40}) {
    // Offsets count floats, so 0 to 3 cover each place a float can take in a 16-byte vector.
    for (int off : {0, 1, 2, 3}) {
      // No element is 0, so scaling shows everywhere: a scaled 0.25 must become 0.75, and scaling
      // it twice would give 2.25.
      for (int i = 0; i < 64; ++i) buf[i] = static_cast<float>(i) + 0.25f;
      ScaleFloatsInPlace(3.0f, buf + off, count);
      for (int i = 0; i < 64; ++i) {
        const float orig = static_cast<float>(i) + 0.25f;
        const bool inside = i >= off && i < off + count;
        // Exact comparison holds, since 3 * (i + 0.25) is represented without rounding for these
        // i.
        ASSERT_EQ(buf[i], inside ? 3.0f * orig : orig) << count << " " << off << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qx
