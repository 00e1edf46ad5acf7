// The large-size members of the SSSE3, in-order and SSE4.1 variants: their column passes, row
// gather and scatter and bit-reversal permutations are copies of the VariantSse2 members, so
// they give those members' bits for the same inputs; their complex large-size transforms out
// of place equal the in-place ones bit for bit and leave the source alone in every bit-reversal
// form (permuting copy, copy then permute, per slice, chunked copy).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "large_test_support.h"
#include "support/variant_cpu.h"
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/column_passes.h"
#include "transform/large/large_transforms.h"
#include "transform/large/row_gather_scatter.h"
#include "transform/tables/bit_reverse_table.h"

namespace qx {
namespace {

using test::Floats;
using test::HashedSample;

using PassFn = void (*)(float*, float*, int, int, const float*);
using FirstFn = void (*)(const float*, std::ptrdiff_t, float*, int, int, const float*);
using LastFn = void (*)(const float*, float*, std::ptrdiff_t, int, int, int, const float*);
using GatherFn = void (*)(const float*, float*, int, int, int);
using ScatterFn = void (*)(float*, const float*, int, int, int, int);
using InPlaceFn = void (*)(float*, std::ptrdiff_t, const std::int32_t*);
using CopyFn = void (*)(const float*, float*, std::ptrdiff_t, const std::int32_t*);
using LargeFn = void (*)(const RealSpec*, const float*, float*, int, void*);

// Forward then inverse forms of each column pass.
struct Members {
  // Becomes the test-name suffix and the printed form of the parameter, so it has to be unique
  // among the rows and made of letters, digits or underscores, as gtest requires.
  const char* name;
  // Index into the dispatch tables. It decides whether the processor can run the row and which
  // slot creates and releases the spec.
  int slot;
  // The tests index each of these pairs with dir, 0 for forward and 1 for inverse, and use the
  // same dir for the SSE2 arrays below.
  PassFn radix4[2], radix8[2];
  FirstFn first4[2], first8[2];
  LastFn last4[2];
  GatherFn gather;
  ScatterFn scatter;
  InPlaceFn bitReverseInPlace;
  CopyFn bitReverseCopy;
  // Has the same type as bitReverseInPlace but takes a list from BuildBitReverseSwapList instead
  // of the table from BuildBitReverseTable, so the compiler would not notice the two being
  // exchanged.
  InPlaceFn permuteBlock;
  LargeFn large[2];
  std::vector<int> switchOrders;  // complex orders around the variant's bit-reversal switches
};
// gtest finds this by argument-dependent lookup; without it a failing parameter would be shown as
// the raw bytes of the struct.
void PrintTo(const Members& m, std::ostream* os) { *os << m.name; }

// Initializers follow the field order of Members. The V2, V3 and V4 forms of a member share one
// signature, so an entry with the wrong suffix or direction still compiles; keep each row to a
// single suffix and its matching slot.
const Members kMembers[] = {
    {"Ssse3",
     kSlotSsse3,
     {ColumnPassRadix4ForwardV2, ColumnPassRadix4InverseV2},
     {ColumnPassRadix8ForwardV2, ColumnPassRadix8InverseV2},
     {ColumnPassFirstRadix4ForwardV2, ColumnPassFirstRadix4InverseV2},
     {ColumnPassFirstRadix8ForwardV2, ColumnPassFirstRadix8InverseV2},
     {ColumnPassLastRadix4ForwardV2, ColumnPassLastRadix4InverseV2},
     GatherRowsV2,
     ScatterRowsV2,
     BitReverseInPlaceV2,
     BitReverseCopyV2,
     PermuteBlockBySwapListV2,
     {ComplexForwardLargeV2, ComplexInverseLargeV2},
     {18, 19, 21}},
    {"Sse2InOrder",
     kSlotSse2InOrder,
     {ColumnPassRadix4ForwardV3, ColumnPassRadix4InverseV3},
     {ColumnPassRadix8ForwardV3, ColumnPassRadix8InverseV3},
     {ColumnPassFirstRadix4ForwardV3, ColumnPassFirstRadix4InverseV3},
     {ColumnPassFirstRadix8ForwardV3, ColumnPassFirstRadix8InverseV3},
     {ColumnPassLastRadix4ForwardV3, ColumnPassLastRadix4InverseV3},
     GatherRowsV3,
     ScatterRowsV3,
     BitReverseInPlaceV3,
     BitReverseCopyV3,
     PermuteBlockBySwapListV3,
     {ComplexForwardLargeV3, ComplexInverseLargeV3},
     {16, 17, 18, 19}},
    {"Sse41",
     kSlotSse41,
     {ColumnPassRadix4ForwardV4, ColumnPassRadix4InverseV4},
     {ColumnPassRadix8ForwardV4, ColumnPassRadix8InverseV4},
     {ColumnPassFirstRadix4ForwardV4, ColumnPassFirstRadix4InverseV4},
     {ColumnPassFirstRadix8ForwardV4, ColumnPassFirstRadix8InverseV4},
     {ColumnPassLastRadix4ForwardV4, ColumnPassLastRadix4InverseV4},
     GatherRowsV4,
     ScatterRowsV4,
     BitReverseInPlaceV4,
     BitReverseCopyV4,
     PermuteBlockBySwapListV4,
     {ComplexForwardLargeV4, ComplexInverseLargeV4},
     {18, 19, 21}},
};

const PassFn kSse2Radix4[2] = {ColumnPassRadix4Forward, ColumnPassRadix4Inverse};
const PassFn kSse2Radix8[2] = {ColumnPassRadix8Forward, ColumnPassRadix8Inverse};
const FirstFn kSse2First4[2] = {ColumnPassFirstRadix4Forward, ColumnPassFirstRadix4Inverse};
const FirstFn kSse2First8[2] = {ColumnPassFirstRadix8Forward, ColumnPassFirstRadix8Inverse};
const LastFn kSse2Last4[2] = {ColumnPassLastRadix4Forward, ColumnPassLastRadix4Inverse};

class LargeMembers : public ::testing::TestWithParam<Members> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps gtest from entering the test body, so no instruction the processor
    // lacks is executed.
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
  // Bound while the fixture is constructed, when gtest has already set the parameter, and the
  // parameter outlives the test object.
  const Members& m = GetParam();
};

// Each value depends on seed and index alone, so two buffers filled with one seed start out
// identical, and a test can recompute the original values later without keeping a copy.
void Fill(Floats& f, std::size_t count, std::uint64_t seed) {
  for (std::size_t i = 0; i < count; ++i) f[i] = HashedSample(seed, i);
}

bool Same(const Floats& a, const Floats& b, std::size_t count) {
  // Compares bytes, not float values: +0 and -0 count as different, and NaNs match only if their
  // bits do. The 4 is the size of a float.
  return std::memcmp(a.data(), b.data(), 4 * count) == 0;
}

// Every pass (radix 4 with several groups and as the last stage, radix 8), the folded first
// and last stages from strided rows at both alignments and in both scatter modes: SSE2's bits.
TEST_P(LargeMembers, ColumnPassesGiveTheSse2Bits) {
  constexpr int kRows = 16, kCols = 8, kStride = 24;
  // Sizes are in floats, two per complex value: the block has 2 * 16 * 8 = 256 and the array 2 *
  // 24 * 16 = 768. With a stride of 24 and 8 columns, 16 complex values of each row lie outside
  // the block.
  constexpr std::size_t kBlock = 2 * kRows * kCols, kArray = 2 * kStride * kRows;
  // A radix-8 stage takes seven twiddles of two floats per position, hence 14; at span 8 that is
  // 112 of these 896 floats. Arbitrary values will do, since both sides read the same table.
  Floats table(14 * kCols * 8);
  Fill(table, 14 * kCols * 8, 1);
  for (int dir = 0; dir < 2; ++dir) {
    struct Case {
      PassFn mine, theirs;
      int span, groups;
    };
    // Radix * span * groups has to be 128 complex values, the whole block: 4 * 8 * 4, 4 * 32 * 1,
    // 8 * 8 * 2 and 8 * 4 * 4. A single group is what selects the last-stage form of radix 4.
    const Case cases[] = {{m.radix4[dir], kSse2Radix4[dir], 8, 4},
                          {m.radix4[dir], kSse2Radix4[dir], 32, 1},
                          {m.radix8[dir], kSse2Radix8[dir], 8, 2},
                          {m.radix8[dir], kSse2Radix8[dir], 4, 4}};
    for (const Case& c : cases) {
      Floats a(kBlock), b(kBlock);
      Fill(a, kBlock, 2);
      Fill(b, kBlock, 2);
      c.mine(a.data(), a.data(), c.span, c.groups, table.data());
      c.theirs(b.data(), b.data(), c.span, c.groups, table.data());
      EXPECT_TRUE(Same(a, b, kBlock)) << "dir " << dir << " span " << c.span;
    }
    for (std::size_t offset : {0u, 1u}) {
      Floats array(kArray, offset);
      Fill(array, kArray, 3);
      // The span of a first stage is the column count, so the 16 rows make 4 groups at radix 4 and
      // 2 at radix 8.
      for (int radix : {4, 8}) {
        // Neither buffer is filled, so the comparison relies on both passes writing all 256 floats
        // of the block.
        Floats a(kBlock), b(kBlock);
        (radix == 4 ? m.first4 : m.first8)[dir](array.data(), kStride, a.data(), kCols,
                                                kRows / radix, table.data());
        (radix == 4 ? kSse2First4 : kSse2First8)[dir](array.data(), kStride, b.data(), kCols,
                                                      kRows / radix, table.data());
        EXPECT_TRUE(Same(a, b, kBlock)) << "first radix " << radix << " offset " << offset;
      }
      // Mode 0 stores the values in the layout they have in the block; mode 1 interleaves real and
      // imaginary parts.
      for (int mode : {0, 1}) {
        Floats block(kBlock), a(kArray, offset), b(kArray, offset);
        Fill(block, kBlock, 4);
        // Both destinations start with the same values, so comparing the whole array also exposes
        // a stray write between the rows; the guards cover the space before and after it.
        Fill(a, kArray, 5);
        Fill(b, kArray, 5);
        m.last4[dir](block.data(), a.data(), kStride, kRows, kCols, mode, table.data());
        kSse2Last4[dir](block.data(), b.data(), kStride, kRows, kCols, mode, table.data());
        EXPECT_TRUE(Same(a, b, kArray)) << "last mode " << mode << " offset " << offset;
        EXPECT_TRUE(a.GuardsIntact());
      }
    }
  }
}

// Gather and scatter (plain and converting) with the strided side at 16-, 8- and 4-byte
// alignment: SSE2's bits, nothing outside the rows written.
TEST_P(LargeMembers, GatherAndScatterGiveTheSse2Bits) {
  constexpr int kRows = 5, kCols = 16, kStride = 40;
  constexpr std::size_t kBlock = 2 * kRows * kCols, kArray = 2 * kStride * kRows;
  for (std::size_t offset : {0u, 2u, 1u}) {
    Floats array(kArray, offset), a(kBlock), b(kBlock);
    Fill(array, kArray, 6);
    m.gather(array.data(), a.data(), kStride, kRows, kCols);
    GatherRows(array.data(), b.data(), kStride, kRows, kCols);
    EXPECT_TRUE(Same(a, b, kBlock)) << "gather offset " << offset;
    for (int mode : {0, 1, 2}) {
      Floats x(kArray, offset), y(kArray, offset);
      Fill(x, kArray, 7);
      Fill(y, kArray, 7);
      // Both scatters read the block gathered into a, so a difference here comes from the scatter
      // and not from the gather.
      m.scatter(x.data(), a.data(), kStride, kRows, kCols, mode);
      ScatterRows(y.data(), a.data(), kStride, kRows, kCols, mode);
      EXPECT_TRUE(Same(x, y, kArray)) << "scatter mode " << mode << " offset " << offset;
      EXPECT_TRUE(x.GuardsIntact());
    }
  }
}

// The table members across the copy's walk switch (65536 / 131072 values) and the swap-list
// member on 32 x 32 and 64 x 64 tiles, at 16-, 8- and 4-byte alignment: SSE2's bits.
TEST_P(LargeMembers, BitReversalsGiveTheSse2Bits) {
  for (int c : {3, 4, 10, 16, 17}) {
    const std::size_t n = std::size_t{1} << c;
    std::vector<std::int32_t> table(n / 4 + 32);
    BuildBitReverseTable(c, table.data());
    for (std::size_t offset : {0u, 2u, 1u}) {
      // The source offset becomes 2, 0 or 3 floats for destination offsets 0, 2 and 1, so the two
      // sides of the copy never share an alignment.
      Floats a(2 * n, offset), b(2 * n, offset), src(2 * n, (offset + 2) % 4);
      Fill(a, 2 * n, 8);
      Fill(b, 2 * n, 8);
      Fill(src, 2 * n, 8);
      // The variants take the count as ptrdiff_t while the SSE2 members are passed an int, which
      // is why those are called directly and not through InPlaceFn or CopyFn.
      m.bitReverseInPlace(a.data(), static_cast<std::ptrdiff_t>(n), table.data());
      BitReverseInPlace(b.data(), static_cast<int>(n), table.data());
      EXPECT_TRUE(Same(a, b, 2 * n)) << "in place n " << n << " offset " << offset;
      m.bitReverseCopy(src.data(), a.data(), static_cast<std::ptrdiff_t>(n), table.data());
      BitReverseCopy(src.data(), b.data(), static_cast<int>(n), table.data());
      EXPECT_TRUE(Same(a, b, 2 * n)) << "copy n " << n << " offset " << offset;
    }
  }
  for (int bits : {10, 12}) {
    // Counts complex values: 2^10 = 32 * 32 and 2^12 = 64 * 64, with twice as many floats in the
    // buffers.
    const std::size_t count = std::size_t{1} << bits;
    std::vector<std::int32_t> list(count / 4 + 32);
    BuildBitReverseSwapList(bits, list.data());
    for (std::size_t offset : {0u, 2u, 1u}) {
      Floats a(2 * count, offset), b(2 * count, offset);
      Fill(a, 2 * count, 9);
      Fill(b, 2 * count, 9);
      m.permuteBlock(a.data(), static_cast<std::ptrdiff_t>(count), list.data());
      PermuteBlockBySwapList(b.data(), static_cast<int>(count), list.data());
      EXPECT_TRUE(Same(a, b, 2 * count)) << "swap list " << bits << " offset " << offset;
    }
  }
}

// Out of place (into a destination off alignment too) equals in place, and src stays as it was.
TEST_P(LargeMembers, OutOfPlaceLargeTransformsEqualInPlaceAndKeepTheSource) {
  for (int k : m.switchOrders) {
    const std::size_t floats = std::size_t{2} << k;
    // A complex transform of order k belongs to a real one of order k + 1: for k = 18, 2^18
    // complex values are 2^19 floats. The spec comes from the variant's own slot.
    test::Spec spec(k + 1, ScaleInverseByN, m.slot);
    // The Spec constructor only records a failed creation, so the test has to stop here before the
    // pointer is dereferenced.
    ASSERT_NE(spec.get(), nullptr);
    // workBytes is in bytes, hence the division by 4. The buffer is not cleared between runs, so
    // each later run starts with what the previous one left in it.
    Floats work(static_cast<std::size_t>(spec.get()->workBytes) / 4);
    for (int dir = 0; dir < 2; ++dir) {
      Floats src(floats), same(floats);
      Fill(src, floats, 10 + static_cast<std::uint64_t>(k));
      Fill(same, floats, 10 + static_cast<std::uint64_t>(k));
      // Passing one pointer as source and destination selects the in-place form, whose result is
      // the expected value for both destinations below.
      m.large[dir](spec.get(), same.data(), same.data(), k, work.data());
      for (std::size_t offset : {0u, 1u}) {
        Floats dst(floats, offset);
        m.large[dir](spec.get(), src.data(), dst.data(), k, work.data());
        EXPECT_TRUE(Same(dst, same, floats)) << "k " << k << " dir " << dir << " +" << offset;
        EXPECT_TRUE(dst.GuardsIntact());
      }
      std::size_t changed = 0;
      for (std::size_t i = 0; i < floats; ++i) {
        // Runs after both destinations, so a write to src by either call shows. The seed has to
        // match the one src was filled with.
        changed += src[i] != HashedSample(10 + static_cast<std::uint64_t>(k), i);
      }
      EXPECT_EQ(changed, 0u) << "k " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, LargeMembers, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<Members>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace qx
