// Shared by the large-table tests of the default and the slow run: the variants, a spec area
// built for one order, and the checks of the area and its column tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <ostream>
#include <vector>

#include "support/variant_cpu.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/table_traits.h"

namespace qx::test {

struct LargeVariant {
  const char* name;
  int slot;
  void (*sizes)(int, int*, int*, int*);
  float* (*build)(RealSpec*, int, const float*, int, std::int32_t*, const float*);
  const LargeOrderTable* splitOrder;
  const LargeOrderTable* blockOrder;
  int directLimit;
  int blockedFrom;
  int tileBits;
  int group;
  int firstK;
  int lastFastK;  // larger orders belong to the slow run
};

inline void PrintTo(const LargeVariant& c, std::ostream* os) { *os << c.name; }

template <typename V>
LargeVariant Make(const char* name, void (*sizes)(int, int*, int*, int*),
                  float* (*build)(RealSpec*, int, const float*, int, std::int32_t*, const float*),
                  int firstK, int lastFastK) {
  using T = TableTraits<V>;
  return {name,
          V::kSlot,
          sizes,
          build,
          &T::kSplitOrder,
          &T::kColumnBlockOrder,
          T::kDirectLimit,
          T::kBlockedFrom,
          T::kTileBits,
          T::kColumnGroup,
          firstK,
          lastFastK};
}

inline const LargeVariant kLargeVariants[] = {
    Make<VariantSse2>("Sse2", LargeSpecSizes, BuildLargeTables, 17, 22),
    Make<VariantSsse3>("Ssse3", LargeSpecSizesV2, BuildLargeTablesV2, 18, 22),
    Make<VariantSse2InOrder>("Sse2InOrder", LargeSpecSizesV3, BuildLargeTablesV3, 16, 24),
    Make<VariantSse41>("Sse41", LargeSpecSizesV4, BuildLargeTablesV4, 18, 22),
    Make<VariantAvx>("Avx", LargeSpecSizesV5, BuildLargeTablesV5, 19, 22),
    Make<VariantAvxFma>("AvxFma", LargeSpecSizesV6, BuildLargeTablesV6, 19, 22),
};

inline constexpr std::uint32_t kUnwritten = 0x7fc0f00du;
inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A spec block with its large-band area at +136, built for complex order k.
struct BuiltArea {
  BuiltArea(const LargeVariant& v, int k) {
    v.sizes(k, &specBytes, &initBytes, &workBytes);
    const int order = k + 1;
    sine.resize((std::size_t{1} << (order - 2)) + 32);
    float* s = AlignUp64(sine.data());
    const float* sineEnd = BuildSineTable(order, s);
    block.resize((136 + static_cast<std::size_t>(specBytes)) / 4 + 64);
    std::uint32_t mark = kUnwritten;
    for (auto& w : block) std::memcpy(&w, &mark, 4);
    spec = reinterpret_cast<RealSpec*>(AlignUp64(block.data()));
    std::memset(static_cast<void*>(spec), 0, 136);
    area = reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(spec) + 136);
    end = v.build(spec, k, s, order, area, sineEnd);
  }
  std::ptrdiff_t Offset(const void* p) const {
    return static_cast<const char*>(p) - reinterpret_cast<const char*>(area);
  }
  int specBytes, initBytes, workBytes;
  std::vector<float> sine;
  std::vector<std::uint32_t> block;
  RealSpec* spec;
  std::int32_t* area;
  float* end;
};

// Checks one level's ColumnTwiddleTable entry by entry against double cos and sin, in the
// consumers' terms: stage positions p = q C + c with theta = (q P + bC + c) / (R L' P), where L'
// is the product of the earlier radices and P the row length. Returns the floats it covered.
inline std::ptrdiff_t CheckColumnLevel(const LargeVariant& v, int K, const float* table,
                                       double& worst) {
  const int n = (*v.splitOrder)[K];
  const std::int64_t rowLen = std::int64_t{1} << (K - n);
  const std::int64_t cols = std::int64_t{1} << ((*v.blockOrder)[K] - n);
  const float* p = table;
  for (std::int64_t b = 0; b < rowLen / cols; ++b) {
    std::int64_t before = 1;  // product of the radices before the stage
    for (int done = 0; done < n;) {
      const int rem = n - done;
      const int radix = (rem == 2 || rem == 4 || rem == 6) ? 4 : 8;
      const bool last = rem == 2;
      const std::int64_t positions = cols * (last ? before / 2 : before);
      const int powers = last ? 2 : radix - 1;
      for (std::int64_t p0 = 0; p0 < positions; p0 += v.group) {
        for (int x = 1; x <= powers; ++x) {
          for (int i = 0; i < v.group; ++i) {
            const std::int64_t pos = p0 + i;
            const std::int64_t q = pos / cols;
            const std::int64_t c = pos % cols;
            const double theta = static_cast<double>(q * rowLen + b * cols + c) /
                                 static_cast<double>(radix * before * rowLen);
            const double a = 2 * std::numbers::pi * x * theta;
            worst = std::max(worst, std::abs(p[i] - std::cos(a)));
            worst = std::max(worst, std::abs(p[v.group + i] + std::sin(a)));
          }
          p += 2 * v.group;
        }
      }
      before *= radix;
      done += radix == 8 ? 3 : 2;
    }
  }
  return p - table;
}

// Builds the area of complex order k and checks its layout, its sizes and every column
// twiddle of its levels.
inline void CheckLargeArea(const LargeVariant& v, int k) {
  SCOPED_TRACE(::testing::Message() << v.name << " k " << k);

  const BuiltArea a(v, k);
  EXPECT_EQ(a.initBytes, 0);
  // Everything the builder reserves lies inside the bytes the size query counts.
  EXPECT_LE(a.Offset(a.end), a.specBytes) << k;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.end) % 64, 0u);
  EXPECT_EQ(a.spec->workBytes, a.workBytes) << k;
  // Bit-reversal table first, plain or blocked by the variant's threshold.
  std::vector<std::int32_t> want((std::size_t{1} << (k - 2)) + 2048);
  std::ptrdiff_t tableInts;
  if (k < v.blockedFrom) {
    BuildBitReverseTable(k, want.data());
    tableInts = (std::ptrdiff_t{1} << (k - 2)) + 1;
  } else {
    BuildBlockedBitReverseTable(k, v.tileBits, want.data());
    tableInts = (std::ptrdiff_t{1} << (k - 2 * v.tileBits)) +
                (std::ptrdiff_t{1} << (2 * v.tileBits - 2)) + 1;
    EXPECT_GE(a.workBytes, v.tileBits == 6 ? 0x10000 : 0x4000);
  }
  for (std::ptrdiff_t i = 0; i < tableInts; ++i) ASSERT_EQ(a.area[i], want[i]) << k;
  // The stage twiddles start at the first 64-byte boundary after the table.
  EXPECT_EQ(reinterpret_cast<const void*>(a.spec->stageTwiddles),
            reinterpret_cast<const void*>(AlignUp64(a.area + tableInts)));
  // Levels: stage twiddles of the innermost rows, then column tables deepest first.
  const int n0 = (*v.splitOrder)[k];
  const int s0 = k - n0;
  const bool twoLevels = s0 > v.directLimit;
  const int sIn = twoLevels ? s0 - (*v.splitOrder)[s0] : s0;
  EXPECT_LE(sIn, v.directLimit);
  EXPECT_EQ(a.spec->columnTwiddles[2], nullptr);
  EXPECT_LT(a.Offset(a.spec->stageTwiddles), a.Offset(a.spec->columnTwiddles[0]));
  EXPECT_EQ(reinterpret_cast<const char*>(a.spec->columnTwiddles[0]) + (std::int64_t{4} << k),
            reinterpret_cast<const char*>(a.end));
  if (twoLevels) {
    EXPECT_EQ(a.spec->columnTwiddles[1] + (std::ptrdiff_t{1} << s0), a.spec->columnTwiddles[0]);
    EXPECT_EQ(a.spec->stageTwiddles + (std::ptrdiff_t{2} << sIn), a.spec->columnTwiddles[1]);
  } else {
    EXPECT_EQ(a.spec->columnTwiddles[1], nullptr);
    EXPECT_EQ(a.spec->stageTwiddles + (std::ptrdiff_t{2} << sIn), a.spec->columnTwiddles[0]);
  }
  // Work covers the innermost rows and every level's gathered block.
  EXPECT_GE(a.workBytes, 8 << sIn);
  EXPECT_GE(a.workBytes, 8 << (*v.blockOrder)[k]);
  // Level 0's column table, every entry; it fills 2^k - 2^(s0+1) of its 2^k floats.
  double worst = 0.0;
  const std::ptrdiff_t used = CheckColumnLevel(v, k, a.spec->columnTwiddles[0], worst);
  EXPECT_EQ(used, (std::ptrdiff_t{1} << k) - (std::ptrdiff_t{2} << s0)) << k;
  EXPECT_EQ(Bits(a.spec->columnTwiddles[0][used]), kUnwritten) << k;
  if (twoLevels) {
    const int n1 = (*v.splitOrder)[s0];
    EXPECT_EQ(CheckColumnLevel(v, s0, a.spec->columnTwiddles[1], worst),
              (std::ptrdiff_t{1} << s0) - (std::ptrdiff_t{2} << (s0 - n1)));
  }
  EXPECT_LT(worst, 1.2e-7) << k;
}

}  // namespace qx::test
