// Copy, clear and scale members of VariantSsse3, VariantSse2InOrder and VariantSse41, and the
// slot 2 and 3 packed-spectrum multiply: against plain loops at every length and offset, the
// streaming thresholds with a faked processor, and the checks of the entries.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/fake_cpu.h"
#include "support/variant_cpu.h"
#include "transform/front_end/scaling.h"
#include "transform/memory/memory_utils.h"

namespace qx {
namespace {

struct MemoryMembers {
  const char* name;
  int slot;
  TransformStatus (*copy)(const void*, void*, int);
  TransformStatus (*zeroFloats)(float*, int);
  TransformStatus (*zeroBytes)(void*, int);
  TransformStatus (*applyScale)(float, float*, int);
  void (*scale)(float, float*, int);
  std::size_t streamFrom;  // first aligned copy length that asks the processor
};

void PrintTo(const MemoryMembers& m, std::ostream* os) { *os << m.name; }

const MemoryMembers kMembers[] = {
    {"Ssse3", kSlotSsse3, CopyBytesV2, ZeroFloatsV2, ZeroBytesV2, ApplyScaleV2, ScaleFloatsInPlace,
     0x100000},
    {"Sse2InOrder", kSlotSse2InOrder, CopyBytesV3, ZeroFloatsV3, ZeroBytesV3, ApplyScaleV3,
     ScaleFloatsInPlaceV3, 0x20001},
    {"Sse41", kSlotSse41, CopyBytesV4, ZeroFloatsV4, ZeroBytesV4, ApplyScaleV4, ScaleFloatsInPlace,
     0x100000},
};

using test::FakeCpu;

// On a fake processor with a 4 MiB cache (the copies here do not divide it by its sharing
// cores).
class MemoryVariants : public ::testing::TestWithParam<MemoryMembers> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }

 private:
  test::ScopedFakeCpu cpu_;
};

std::uint8_t* Align64(std::vector<std::uint8_t>& v) {
  return reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(v.data()) + 63) &
                                         ~std::uintptr_t{63});
}

TEST_P(MemoryVariants, EntriesCheckNullBeforeSize) {
  const MemoryMembers& m = GetParam();
  char buf[16] = {};
  EXPECT_EQ(m.copy(nullptr, buf, 0), StatusNullPointer);
  EXPECT_EQ(m.copy(buf, nullptr, 4), StatusNullPointer);
  EXPECT_EQ(m.copy(buf, buf + 8, 0), StatusBadSize);
  EXPECT_EQ(m.zeroBytes(nullptr, -1), StatusNullPointer);
  EXPECT_EQ(m.zeroBytes(buf, 0), StatusBadSize);
  EXPECT_EQ(m.zeroFloats(nullptr, 0), StatusNullPointer);
  EXPECT_EQ(m.zeroFloats(reinterpret_cast<float*>(buf), -2), StatusBadSize);
  EXPECT_EQ(m.applyScale(2.0f, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(m.applyScale(2.0f, reinterpret_cast<float*>(buf), 0), StatusBadSize);
}

// Every length 1 to 300 at every source and destination offset within 16 bytes: exactly the
// copied (or cleared) bytes, nothing outside them.
TEST_P(MemoryVariants, EveryLengthAndOffsetWritesExactlyItsBytes) {
  const MemoryMembers& m = GetParam();
  std::vector<std::uint8_t> srcStore(512), dstStore(512);
  std::uint8_t* src = Align64(srcStore);
  std::uint8_t* dst = Align64(dstStore);
  for (std::size_t i = 0; i < 400; ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::size_t n = 1; n <= 300; ++n) {
    for (std::size_t so = 0; so < 16; ++so) {
      for (std::size_t d0 = 0; d0 < 16; ++d0) {
        std::memset(dst, 0xee, 448);
        ASSERT_EQ(m.copy(src + so, dst + 32 + d0, static_cast<int>(n)), StatusOk);
        for (std::size_t i = 0; i < 448; ++i) {
          const bool inside = i >= 32 + d0 && i < 32 + d0 + n;
          ASSERT_EQ(dst[i], inside ? src[so + i - 32 - d0] : 0xee)
              << "copy n " << n << " src+" << so << " dst+" << d0 << " at " << i;
        }
      }
    }
    for (std::size_t off = 0; off < 16; ++off) {
      std::memset(dst, 0xee, 448);
      ASSERT_EQ(m.zeroBytes(dst + 32 + off, static_cast<int>(n)), StatusOk);
      for (std::size_t i = 0; i < 448; ++i) {
        ASSERT_EQ(dst[i], i >= 32 + off && i < 32 + off + n ? 0 : 0xee)
            << "clear n " << n << " off " << off << " at " << i;
      }
    }
  }
  EXPECT_EQ(FakeCpu::queries, 0);  // far below every streaming threshold
}

// Aligned copies run forwards or backwards by the page offsets of source and destination;
// either way, and at the direction's edges, the bytes are exact.
TEST_P(MemoryVariants, AlignedCopiesAreExactAtEveryPageOffsetDifference) {
  const MemoryMembers& m = GetParam();
  std::vector<std::uint8_t> a(3 * 4096), b(3 * 4096);
  auto page = [](std::vector<std::uint8_t>& v) {
    return reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(v.data()) + 4095) &
                                           ~std::uintptr_t{4095});
  };
  std::uint8_t* srcPage = page(a);
  std::uint8_t* dstPage = page(b);
  for (std::size_t i = 0; i < 4096; ++i) srcPage[i] = static_cast<std::uint8_t>(i * 5 + 3);
  struct Offsets {
    std::size_t src, dst;
  };
  const Offsets cases[] = {{16, 0},   {160, 0},   {176, 0},    {0, 0},     {0, 3936},
                           {0, 3952}, {48, 3984}, {1024, 960}, {960, 1024}};
  for (const auto& c : cases) {
    for (std::size_t n : {64u, 100u, 1000u, 2047u}) {
      std::memset(dstPage, 0xee, 2 * 4096);
      ASSERT_EQ(m.copy(srcPage + c.src, dstPage + c.dst, static_cast<int>(n)), StatusOk);
      ASSERT_EQ(std::memcmp(dstPage + c.dst, srcPage + c.src, n), 0) << c.src << " " << c.dst;
      EXPECT_EQ(dstPage[c.dst + n], 0xee);
      if (c.dst > 0) {
        EXPECT_EQ(dstPage[c.dst - 1], 0xee);
      }
    }
  }
}

// The processor is asked only from the variant's threshold on (16-byte aligned buffers), and
// the streamed copy gives the same bytes as the ordinary one, whoever made the processor.
TEST_P(MemoryVariants, StreamingThresholdAndLargeCopiesAreExact) {
  const MemoryMembers& m = GetParam();
  const std::size_t cache = std::size_t{4} << 20;
  const std::size_t big = cache / 2 + 44;
  std::vector<std::uint8_t> a(big + 128), b(big + 128);
  std::uint8_t* src = Align64(a);
  std::uint8_t* dst = Align64(b);
  for (std::size_t i = 0; i < big + 64; ++i) src[i] = static_cast<std::uint8_t>(i * 13 + 5);
  m.copy(src, dst, static_cast<int>(m.streamFrom - 1));
  EXPECT_EQ(FakeCpu::queries, 0);
  m.copy(src, dst, static_cast<int>(m.streamFrom));
  EXPECT_GT(FakeCpu::queries, 0);
  for (bool intel : {true, false}) {
    FakeCpu::intel = intel;
    for (std::size_t n : {cache / 2 - 1, cache / 2, cache / 2 + 1, big}) {
      for (std::size_t so : {0u, 4u, 7u}) {
        for (std::size_t d0 : {0u, 5u}) {
          std::memset(dst, 0xee, big + 64);
          ASSERT_EQ(m.copy(src + so, dst + d0, static_cast<int>(n)), StatusOk);
          ASSERT_EQ(std::memcmp(dst + d0, src + so, n), 0) << n << " " << so << " " << d0;
          ASSERT_EQ(dst[d0 + n], 0xee);
          if (d0 > 0) {
            ASSERT_EQ(dst[d0 - 1], 0xee);
          }
        }
      }
    }
  }
}

TEST_P(MemoryVariants, ScaleMultipliesEveryElementOnceAtAnyLengthAndOffset) {
  const MemoryMembers& m = GetParam();
  alignas(64) float buf[320];
  for (int count = 1; count <= 300; ++count) {
    for (int off = 0; off < 4; ++off) {
      for (int i = 0; i < 320; ++i) buf[i] = static_cast<float>(i) * 0.37f - 11.0f;
      m.scale(-1.7f, buf + off, count);
      for (int i = 0; i < 320; ++i) {
        const float orig = static_cast<float>(i) * 0.37f - 11.0f;
        const bool inside = i >= off && i < off + count;
        ASSERT_EQ(buf[i], inside ? -1.7f * orig : orig) << count << " " << off << " " << i;
      }
    }
  }
}

// ApplyScale members: 1 touches nothing (NaNs and infinities stay), either zero clears to +0,
// a NaN scale poisons, any other factor gives the slot 0 member's bits.
TEST_P(MemoryVariants, ApplyScaleFollowsTheSlotZeroMember) {
  const MemoryMembers& m = GetParam();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float s : {1.0f, 0.0f, -0.0f, nan, 0.125f, -3.3f}) {
    std::vector<float> a(37), b(37);
    for (int i = 0; i < 37; ++i) a[i] = b[i] = std::sin(static_cast<float>(i)) * 4.0f;
    a[3] = b[3] = inf;
    a[5] = b[5] = -0.0f;
    if (s == 1.0f) a[7] = b[7] = nan;
    ASSERT_EQ(m.applyScale(s, a.data() + 1, 36), StatusOk);
    ASSERT_EQ(ApplyScale(s, b.data() + 1, 36), StatusOk);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * 37), 0) << s;
    if (s == 0.0f) {
      for (int i = 1; i < 37; ++i) ASSERT_EQ(std::bit_cast<std::uint32_t>(a[i]), 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, MemoryVariants, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<MemoryMembers>& p) {
                           return std::string(p.param.name);
                         });

// Each copy asks the processor from its own size on: the in-order copy above 0x20000 bytes left
// after its destination head, the page-direction copy from 0x100000 bytes, and never when its
// destination head leaves the source aligned.
TEST(MemoryVariantsThresholds, CopiesAskTheProcessorFromTheirOwnSizes) {
  test::ScopedFakeCpu cpu;
  FakeCpu::Descriptor(0x48);  // 3 MiB
  std::vector<std::uint8_t> a(0x200100), b(0x200100);
  std::uint8_t* src = Align64(a);
  std::uint8_t* dst = Align64(b);
  auto asks = [&](auto copy, std::size_t so, std::size_t d0, std::size_t n) {
    FakeCpu::queries = 0;
    copy(src + so, dst + d0, static_cast<int>(n));
    return FakeCpu::queries > 0;
  };
  // In-order: above 0x20000 bytes after the destination head, whatever the source.
  EXPECT_FALSE(asks(CopyBytesV3, 3, 0, 0x20000));
  EXPECT_TRUE(asks(CopyBytesV3, 3, 0, 0x20001));
  EXPECT_FALSE(asks(CopyBytesV3, 0, 4, 0x20000 + 12));  // the head takes 12 bytes
  EXPECT_TRUE(asks(CopyBytesV3, 0, 4, 0x20000 + 13));
  // Page-direction copy: from 0x100000 bytes; never after a head that aligns the source.
  if (test::VariantRunsHere(kSlotSsse3)) {
    EXPECT_FALSE(asks(CopyBytesV2, 0, 0, 0xFFFFF));
    EXPECT_TRUE(asks(CopyBytesV2, 0, 0, 0x100000));
    EXPECT_TRUE(asks(CopyBytesV2, 3, 0, 0x100000));
    EXPECT_FALSE(asks(CopyBytesV2, 4, 4, 0x180000));
  }
}

// Slots 2 and 3 multiply spectra with the same roundings as slots 0, 1 and 4: every length
// from 1 to 300 (odd lengths end on an imaginary part), signed zeros and infinities included.
TEST(MultiplyPackedSpectrumV2, GivesTheSlotZeroBitsAtEveryLength) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
  const float inf = std::numeric_limits<float>::infinity();
  for (int len = 1; len <= 300; ++len) {
    std::vector<float> src(static_cast<std::size_t>(len) + 1), a(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
      src[i] = dist(rng);
      a[i] = dist(rng);
    }
    if (len > 6) {
      src[3] = -0.0f;
      a[4] = 0.0f;
      src[5] = inf;
      a[6] = 1e30f;
    }
    std::vector<float> b = a;
    ASSERT_EQ(MultiplyPackedSpectrumImplV2(src.data(), a.data(), len), StatusOk);
    ASSERT_EQ(MultiplyPackedSpectrumImpl(src.data(), b.data(), len), StatusOk);
    ASSERT_EQ(std::memcmp(a.data(), b.data(), 4 * a.size()), 0) << len;
  }
  float x[2] = {1.0f, 2.0f};
  EXPECT_EQ(MultiplyPackedSpectrumImplV2(nullptr, x, 0), StatusNullPointer);
  EXPECT_EQ(MultiplyPackedSpectrumImplV2(x, nullptr, 2), StatusNullPointer);
  EXPECT_EQ(MultiplyPackedSpectrumImplV2(x, x, 0), StatusBadSize);
}

}  // namespace
}  // namespace qx
