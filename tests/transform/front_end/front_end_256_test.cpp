// The front-end members of the 256-bit variants (slots 5 and 6): ApplyScale with its inline
// multiplies over every head and tail split, the packed-spectrum multiply (slot 5 the bits of
// slot 0, slot 6 a fused scalar model), the memory-utility entries at their body thresholds,
// aligned memory, and spec creation over the kernel band with the orders above refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/variant_cpu.h"
#include "transform/front_end/dispatch.h"
#include "transform/front_end/real_spec.h"
#include "transform/front_end/scaling.h"
#include "transform/memory/aligned_memory.h"
#include "transform/memory/memory_utils.h"

namespace qx {
namespace {

using test::GuardedBuffer;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

std::vector<float> RandomFloats(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
  std::vector<float> v(n);
  for (float& f : v) f = dist(rng);
  return v;
}

// The members of one 256-bit slot.
struct Slot256 {
  const char* name;
  int slot;
  TransformStatus (*applyScale)(float, float*, int);
  TransformStatus (*multiply)(const float*, float*, int);
  TransformStatus (*copyBytes)(const void*, void*, int);
  TransformStatus (*zeroFloats)(float*, int);
  TransformStatus (*zeroBytes)(void*, int);
  TransformStatus (*createSpec)(RealSpec**, int, int, int);
  TransformStatus (*initSpec)(RealSpec**, int, int, int, void*, void*);
};
void PrintTo(const Slot256& s, std::ostream* os) { *os << s.name; }

const Slot256 kSlots[] = {
    {"Avx", kSlotAvx, ApplyScaleV5, MultiplyPackedSpectrumImplV5, CopyBytesV5, ZeroFloatsV5,
     ZeroBytesV5, CreateRealSpecImplV5, InitRealSpecV5},
    {"AvxFma", kSlotAvxFma, ApplyScaleV6, MultiplyPackedSpectrumImplV6, CopyBytesV6, ZeroFloatsV6,
     ZeroBytesV6, CreateRealSpecImplV6, InitRealSpecV6},
};

class FrontEnd256 : public ::testing::TestWithParam<Slot256> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
  const Slot256& s = GetParam();
};

TEST_P(FrontEnd256, ApplyScaleChecksAndSpecialFactors) {
  float one = 3.0f;
  EXPECT_EQ(s.applyScale(0.5f, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(s.applyScale(0.5f, &one, 0), StatusBadSize);
  EXPECT_EQ(s.applyScale(0.5f, &one, -1), StatusBadSize);
  EXPECT_EQ(one, 3.0f);
  // 1 touches nothing, +-0 clears to +0 whatever the values, NaN poisons.
  for (float factor : {1.0f, 0.0f, -0.0f, kNaN}) {
    GuardedBuffer p(37, 1);
    for (std::size_t i = 0; i < 37; ++i) p[i] = i % 3 == 0 ? kInf : (i % 3 == 1 ? kNaN : -1.5f);
    std::vector<std::uint32_t> before(37);
    for (std::size_t i = 0; i < 37; ++i) before[i] = Bits(p[i]);
    ASSERT_EQ(s.applyScale(factor, p.data(), 37), StatusOk);
    for (std::size_t i = 0; i < 37; ++i) {
      if (factor == 1.0f) {
        EXPECT_EQ(Bits(p[i]), before[i]) << i;
      } else if (factor == 0.0f) {
        EXPECT_EQ(Bits(p[i]), 0u) << i;
      } else {
        EXPECT_TRUE(std::isnan(p[i])) << i;
      }
    }
    EXPECT_TRUE(p.GuardsIntact());
  }
}

// Every length through the single, 16-block and 8-block splits, at every float offset from a
// 32-byte boundary and at a byte offset (p not 4-byte aligned): one rounded product each.
TEST_P(FrontEnd256, ApplyScaleMultipliesEveryElementOnceAtEveryLengthAndOffset) {
  const float factor = 0.3f;
  for (int len = 1; len <= 90; ++len) {
    const auto v = RandomFloats(static_cast<std::size_t>(len), static_cast<unsigned>(len));
    for (std::size_t offset = 0; offset < 8; ++offset) {
      GuardedBuffer p(static_cast<std::size_t>(len), offset);
      std::copy(v.begin(), v.end(), p.data());
      ASSERT_EQ(s.applyScale(factor, p.data(), len), StatusOk);
      for (int i = 0; i < len; ++i) {
        ASSERT_EQ(Bits(p[static_cast<std::size_t>(i)]),
                  Bits(factor * v[static_cast<std::size_t>(i)]))
            << len << " +" << offset << " at " << i;
      }
      ASSERT_TRUE(p.GuardsIntact()) << len << " +" << offset;
    }
    std::vector<unsigned char> raw(4 * static_cast<std::size_t>(len) + 64);
    auto* q = reinterpret_cast<float*>(raw.data() + 33);
    std::memcpy(q, v.data(), 4 * static_cast<std::size_t>(len));
    ASSERT_EQ(s.applyScale(factor, q, len), StatusOk);
    for (int i = 0; i < len; ++i) {
      float got;
      std::memcpy(&got, raw.data() + 33 + 4 * i, 4);
      ASSERT_EQ(Bits(got), Bits(factor * v[static_cast<std::size_t>(i)])) << len << " unaligned";
    }
  }
}

// Slot 5 gives the bits of slot 0; slot 6 re = a c - round(b d), im = a d + round(b c) with one
// rounding each; both on every length from 1 (DC only) to 41, special values included.
TEST_P(FrontEnd256, MultiplyPackedSpectrumFollowsItsArithmetic) {
  float a = 1.0f, b = 1.0f;
  EXPECT_EQ(s.multiply(nullptr, &b, 0), StatusNullPointer);
  EXPECT_EQ(s.multiply(&a, nullptr, 1), StatusNullPointer);
  EXPECT_EQ(s.multiply(&a, &b, 0), StatusBadSize);
  EXPECT_EQ(b, 1.0f);
  const bool fused = s.slot == kSlotAvxFma;
  for (int len = 1; len <= 41; ++len) {
    const auto n = static_cast<std::size_t>(len);
    auto src = RandomFloats(n, 70u + static_cast<unsigned>(len));
    auto dst = RandomFloats(n, 170u + static_cast<unsigned>(len));
    if (len > 6) {
      src[3] = kInf;
      dst[4] = -0.0f;
      src[5] = -0.0f;
    }
    std::vector<float> got = dst, want = dst;
    ASSERT_EQ(s.multiply(src.data(), got.data(), len), StatusOk);
    if (fused) {
      want[0] = src[0] * dst[0];
      if (len % 2 == 0) want[n - 1] = dst[n - 1] * src[n - 1];
      const std::size_t pairs = len % 2 == 0 ? (n - 2) / 2 : (n - 1) / 2;
      for (std::size_t k = 1; k <= pairs; ++k) {
        const float sa = src[2 * k - 1], sb = src[2 * k], c = dst[2 * k - 1], d = dst[2 * k];
        want[2 * k - 1] = std::fma(sa, c, -(sb * d));
        want[2 * k] = std::fma(sa, d, sb * c);
      }
    } else {
      ASSERT_EQ(MultiplyPackedSpectrumImpl(src.data(), want.data(), len), StatusOk);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isnan(got[i]) && std::isnan(want[i])) continue;
      ASSERT_EQ(Bits(got[i]), Bits(want[i])) << "len " << len << " float " << i;
    }
  }
}

TEST_P(FrontEnd256, MemoryEntriesCheckThenCopyAndClearExactlyAroundTheirThresholds) {
  char c = 1;
  EXPECT_EQ(s.copyBytes(nullptr, &c, 0), StatusNullPointer);
  EXPECT_EQ(s.copyBytes(&c, nullptr, 1), StatusNullPointer);
  EXPECT_EQ(s.copyBytes(&c, &c + 0, 0), StatusBadSize);
  EXPECT_EQ(s.zeroFloats(nullptr, 0), StatusNullPointer);
  EXPECT_EQ(s.zeroFloats(reinterpret_cast<float*>(&c), -1), StatusBadSize);
  EXPECT_EQ(s.zeroBytes(nullptr, 1), StatusNullPointer);
  EXPECT_EQ(s.zeroBytes(&c, 0), StatusBadSize);
  EXPECT_EQ(c, 1);
  // Copies on both sides of the string-move threshold, clears on both sides of 2 MiB.
  for (int bytes : {1, 77, 0x7fff, 0x8000, 0x8001}) {
    std::vector<unsigned char> src(static_cast<std::size_t>(bytes) + 16), dst(src.size(), 0xee);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_EQ(s.copyBytes(src.data() + 3, dst.data() + 5, bytes), StatusOk);
    for (std::size_t i = 0; i < dst.size(); ++i) {
      const bool inside = i >= 5 && i < 5 + static_cast<std::size_t>(bytes);
      ASSERT_EQ(dst[i], inside ? src[i - 2] : 0xee) << bytes << " byte " << i;
    }
  }
  for (int bytes : {1, 136, 0x200000, 0x200001}) {
    std::vector<unsigned char> p(static_cast<std::size_t>(bytes) + 8, 0xee);
    ASSERT_EQ(s.zeroBytes(p.data() + 4, bytes), StatusOk);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const bool inside = i >= 4 && i < 4 + static_cast<std::size_t>(bytes);
      ASSERT_EQ(p[i], inside ? 0 : 0xee) << bytes << " byte " << i;
    }
  }
  GuardedBuffer f(1);
  f[0] = 5.0f;
  ASSERT_EQ(s.zeroFloats(f.data(), 1), StatusOk);
  EXPECT_EQ(Bits(f[0]), 0u);
  EXPECT_TRUE(f.GuardsIntact());
}

// The kernel band (0 to 7) builds without a work buffer, orders above the last built one are
// refused without allocating, and a spec in caller memory is valid until released once.
TEST_P(FrontEnd256, SpecsOfTheKernelBand) {
  static int mallocs = 0;
  const MemoryHooks saved = gMemoryHooks;
  gMemoryHooks.malloc = [](std::size_t bytes) {
    ++mallocs;
    return std::malloc(bytes);
  };
  for (int order = 0; order <= kMaxRealOrder; ++order) {
    if (order > 7 && order <= test::LastBuiltOrder(s.slot)) continue;  // built: tested elsewhere
    RealSpec* spec = nullptr;
    mallocs = 0;
    const TransformStatus status = s.createSpec(&spec, order, ScaleInverseByN, 2);
    if (order <= 7) {
      ASSERT_EQ(status, StatusOk) << order;
      EXPECT_EQ(spec->tag, kRealSpecTag);
      EXPECT_EQ(spec->owned, 1);
      EXPECT_EQ(spec->workBytes, 0) << order;  // kernels need no work buffer
      EXPECT_EQ(spec->scale, 1.0f / static_cast<float>(1 << order));
      EXPECT_EQ(ReleaseRealSpecImplV5(spec), StatusOk);
    } else if (order > test::LastBuiltOrder(s.slot)) {
      EXPECT_EQ(status, StatusBadOrder) << order;
      EXPECT_EQ(spec, nullptr);
      EXPECT_EQ(mallocs, 0) << order;
    }
  }
  gMemoryHooks = saved;
  EXPECT_EQ(s.createSpec(nullptr, 5, 1, 0), StatusNullPointer);
  RealSpec* spec = nullptr;
  EXPECT_EQ(s.createSpec(&spec, 6, 3, 0), StatusBadScaleFlag);

  alignas(64) static unsigned char mem[1024 + 64];
  ASSERT_EQ(s.initSpec(&spec, 7, ScaleBothBySqrtN, 0, mem + 8, nullptr), StatusOk);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec) % 64, 0u);
  EXPECT_EQ(spec->owned, 0);
  EXPECT_NE(spec->forwardSplitTwiddles, nullptr);
  EXPECT_EQ(ReleaseRealSpecImplV5(spec), StatusOk);
  EXPECT_EQ(ReleaseRealSpecImplV5(spec), StatusBadSpec);
  EXPECT_EQ(ReleaseRealSpecImplV5(nullptr), StatusNullPointer);
}

INSTANTIATE_TEST_SUITE_P(Slots, FrontEnd256, ::testing::ValuesIn(kSlots),
                         [](const ::testing::TestParamInfo<Slot256>& p) {
                           return std::string(p.param.name);
                         });

TEST(AlignedMemory256, AllocFloatsAndFreeOfTheSlotFiveBodies) {
  EXPECT_EQ(AllocFloatsImplV5(0), nullptr);
  EXPECT_EQ(AllocFloatsImplV5(-1), nullptr);
  EXPECT_EQ(AllocFloatsImplV5(1 << 29), nullptr);  // 2^31 bytes do not fit a signed 32-bit size
  float* p = AllocFloatsImplV5(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
  p[0] = 1.0f;
  FreeAlignedImplV5(p);
  FreeAlignedImplV5(nullptr);
  EXPECT_EQ(AllocBytesV5(0), nullptr);
  void* b = AllocBytesV5(136);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u);
  FreeAlignedImplV5(b);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Slot 5 runs the SSE2 arithmetic: its real transforms equal slot 0's bit for bit where its
// kernels are the SSE2 ones (orders 0 to 4, both directions) and as values at orders 5 and 6
// (its 16- and 32-point complex kernels may differ in the sign of a zero); slot 6 equals them
// up to its first fused kernel (order 4).
TEST(Slot256Equalities, RealTransformsOfSlotFiveAndSixEqualSlotZeroWhereTheirArithmeticDoes) {
  if (!test::VariantRunsHere(kSlotAvxFma)) GTEST_SKIP() << "processor lacks the variants";
  for (int slot : {int{kSlotAvx}, int{kSlotAvxFma}}) {
    for (int order = 0; order <= 6; ++order) {
      const int lastBitEqual = slot == kSlotAvx ? 4 : 3;
      if (slot == kSlotAvxFma && order > lastBitEqual) break;
      const auto n = std::size_t{1} << order;
      for (int flag : {ScaleNone, ScaleBothBySqrtN}) {
        // The scaled 16- and 32-point complex kernels scale at another point than SSE2's.
        if (order > lastBitEqual && flag != ScaleNone) continue;
        RealSpec* mine = nullptr;
        RealSpec* base = nullptr;
        ASSERT_EQ(kDispatchTables.createRealSpec[slot](&mine, order, flag, 0), StatusOk);
        ASSERT_EQ(kDispatchTables.createRealSpec[0](&base, order, flag, 0), StatusOk);
        const auto x = RandomFloats(n, 900u + static_cast<unsigned>(order));
        std::vector<float> a(n), b(n);
        ASSERT_EQ(kDispatchTables.forwardReal[slot](x.data(), a.data(), mine, nullptr), StatusOk);
        ASSERT_EQ(kDispatchTables.forwardReal[0](x.data(), b.data(), base, nullptr), StatusOk);
        std::vector<float> c = a, d = b;
        ASSERT_EQ(kDispatchTables.inverseRealInPlace[slot](c.data(), mine, nullptr), StatusOk);
        ASSERT_EQ(kDispatchTables.inverseRealInPlace[0](d.data(), base, nullptr), StatusOk);
        for (std::size_t i = 0; i < n; ++i) {
          if (order <= lastBitEqual) {
            ASSERT_EQ(Bits(a[i]), Bits(b[i])) << slot << " forward order " << order << " " << i;
            ASSERT_EQ(Bits(c[i]), Bits(d[i])) << slot << " inverse order " << order << " " << i;
          } else {
            ASSERT_EQ(a[i], b[i]) << slot << " forward order " << order << " " << i;
          }
        }
        kDispatchTables.releaseRealSpec[slot](mine);
        kDispatchTables.releaseRealSpec[0](base);
      }
    }
  }
}

}  // namespace
}  // namespace qx
