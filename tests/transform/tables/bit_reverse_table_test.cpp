// Bit-reversal index tables, blocked slice tables and tile swap lists.
#include "transform/tables/bit_reverse_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "support/variant_cpu.h"
#include "transform/tables/sine_table.h"

namespace qx {
namespace {

// rev_b(i) by a plain bit loop, the independent reference.
std::int64_t Reverse(std::int64_t i, int bits) {
  std::int64_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// Table entries and swap-list offsets are zero or positive, so this negative fill cannot be
// mistaken for something a builder wrote.
constexpr std::int32_t kUnwritten = -12345;

struct Area {
  // Aligning skips at most 15 ints and the offset takes 2 more, so at least 47 filled ints remain
  // after the requested ones to reveal a write past the end.
  explicit Area(std::size_t ints) : storage(ints + 64, kUnwritten) {
    // 8 bytes past a 64-byte boundary, where a spec places its table.
    out = AlignUp64(storage.data()) + 2;
  }
  std::vector<std::int32_t> storage;
  std::int32_t* out;
};

std::ptrdiff_t Bytes(const void* from, const void* to) {
  return static_cast<const char*>(to) - static_cast<const char*>(from);
}

struct BitReverseVariant {
  const char* name;
  std::int32_t* (*plain)(int, std::int32_t*);  // VariantAvx shares the baseline body
  std::int32_t* (*blocked)(int, int, std::int32_t*);
  std::int32_t* (*swapList)(int, std::int32_t*);
  int slot;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const BitReverseVariant& c, std::ostream* os) { *os << c.name; }

const BitReverseVariant kVariants[] = {
    {"Sse2", BuildBitReverseTable, BuildBlockedBitReverseTable, BuildBitReverseSwapList, kSlotSse2},
    {"Sse2InOrder", BuildBitReverseTableV3, BuildBlockedBitReverseTableV3,
     BuildBitReverseSwapListV3, kSlotSse2InOrder},
    {"Avx", BuildBitReverseTable, BuildBlockedBitReverseTableV5, BuildBitReverseSwapListV5,
     kSlotAvx},
    {"AvxFma", BuildBitReverseTableV6, BuildBlockedBitReverseTableV6, BuildBitReverseSwapListV6,
     kSlotAvxFma},
};

class BitReverseTables : public ::testing::TestWithParam<BitReverseVariant> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body, and with it the builder calls, from running when
    // VariantRunsHere rejects the slot.
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP();
  }
};

TEST_P(BitReverseTables, PlainTableHoldsDoubledReversedIndicesAndAnEndMark) {
  // With c = 5 there are 8 entries, and entry 1 is 2 * rev_3(1) = 8. At c = 2 no bits are left to
  // reverse and the single entry is 0.
  for (int c = 2; c <= 19; ++c) {
    const std::int64_t m = std::int64_t{1} << (c - 2);
    Area a(m + 1);
    std::int32_t* end = GetParam().plain(c, a.out);
    EXPECT_EQ(end, AlignUp64(a.out + m + 1)) << c;
    for (std::int64_t i = 0; i < m; ++i) ASSERT_EQ(a.out[i], 2 * Reverse(i, c - 2)) << c;
    // Entry 0 is 0 as well, so the value alone does not mark the end; its position m does.
    EXPECT_EQ(a.out[m], 0);
    EXPECT_EQ(a.out[m + 1], kUnwritten);
  }
  Area small(4);
  // small.out is not 64-byte aligned, so getting the same pointer back shows that order 1 neither
  // writes nor rounds up.
  EXPECT_EQ(GetParam().plain(1, small.out), small.out);
  EXPECT_EQ(small.out[0], kUnwritten);
}

// Runs a swap list over an array of M values as the tile permutation does: pairs swap, fixed
// points stay. Returns the number of fixed points read.
int ApplySwapList(const std::int32_t* list, std::vector<std::int64_t>& v) {
  const std::int32_t* p = list;
  // Offsets are four times the index, so the pair 4, 8 swaps v[1] and v[2]. Index 0 is its own
  // reversal and is left out, which frees 0 to act as the terminator.
  for (; *p != 0; p += 2) std::swap(v[p[0] / 4], v[p[1] / 4]);
  int fixed = 0;
  // The first ++p steps over the zero that closes the pairs; the fixed points then run up to a
  // second zero.
  for (++p; *p != 0; ++p) ++fixed;
  return fixed;
}

TEST_P(BitReverseTables, SwapListPermutesByBitReversal) {
  struct Case {
    int bits;
    int pairs;
    int fixed;
  };
  // For 6 bits the list covers 16 four-bit indices, 4 of which read the same reversed. Leaving out
  // index 0 gives 3 fixed points, and the other 12 indices form 6 pairs. With both zeros that is
  // 12 + 1 + 3 + 1 = 17 ints, which is m + 1.
  for (const Case cs : {Case{4, 1, 1}, Case{6, 6, 3}, Case{10, 120, 15}, Case{12, 496, 31}}) {
    const std::int64_t m = std::int64_t{1} << (cs.bits - 2);
    Area a(m + 1);
    std::int32_t* end = GetParam().swapList(cs.bits, a.out);
    EXPECT_EQ(end, AlignUp64(a.out + m + 1));
    EXPECT_EQ(a.out[2 * cs.pairs], 0) << cs.bits;
    EXPECT_EQ(a.out[m], 0);
    EXPECT_EQ(a.out[m + 1], kUnwritten);
    std::vector<std::int64_t> v(m);
    std::iota(v.begin(), v.end(), 0);
    EXPECT_EQ(ApplySwapList(a.out, v), cs.fixed) << cs.bits;
    for (std::int64_t i = 0; i < m; ++i) ASSERT_EQ(v[i], Reverse(i, cs.bits - 2)) << cs.bits;
    // Fixed points come in decreasing order and are their own reversal.
    for (std::int64_t s = 2 * cs.pairs + 1; s + 1 < m; ++s) {
      EXPECT_GT(a.out[s], a.out[s + 1]);
      EXPECT_EQ(Reverse(a.out[s] / 4, cs.bits - 2), a.out[s] / 4);
    }
  }
}

TEST_P(BitReverseTables, SwapListLayoutAtFourAndTwelveBits) {
  Area four(5);
  GetParam().swapList(4, four.out);
  // Of the indices 0 to 3, 1 and 2 trade places and 3 is fixed, each stored times 4.
  EXPECT_EQ(std::vector<std::int32_t>(four.out, four.out + 5),
            (std::vector<std::int32_t>{4, 8, 0, 12, 0}));
  Area twelve(1025);
  GetParam().swapList(12, twelve.out);
  // Pairs come by rising smaller index: rev_10 sends 1 to 512, 2 to 256 and 3 to 768.
  EXPECT_EQ(std::vector<std::int32_t>(twelve.out, twelve.out + 6),
            (std::vector<std::int32_t>{4, 2048, 8, 1024, 12, 3072}));
  EXPECT_EQ(twelve.out[992], 0);
  EXPECT_EQ(twelve.out[993], 4092);
  // The last fixed point is the smallest one above zero, 48 = 0000110000 in binary, and 4 * 48 =
  // 192.
  EXPECT_EQ(twelve.out[1023], 192);
  Area none(4);
  EXPECT_EQ(GetParam().swapList(1, none.out), none.out);
}

TEST_P(BitReverseTables, BlockedTableIsSlicesThenTheTileSwapList) {
  struct Case {
    int k;
    int b;
  };
  for (const Case cs : {Case{14, 6}, Case{20, 6}, Case{17, 5}, Case{23, 5}}) {
    const std::int64_t slices = std::int64_t{1} << (cs.k - 2 * cs.b);
    const std::int64_t listSlots = (std::int64_t{1} << (2 * cs.b - 2)) + 1;
    Area a(slices + listSlots);
    std::int32_t* end = GetParam().blocked(cs.k, cs.b, a.out);
    // 4 * 2^(k-2b) + 4 * (2^(2b-2) + 1) bytes, then the next 64-byte boundary.
    EXPECT_EQ(end, AlignUp64(a.out + slices + listSlots));
    for (std::int64_t i = 0; i < slices; ++i) {
      // The shift by b scales the reversed slice number to a multiple of 2^b.
      ASSERT_EQ(a.out[i], Reverse(i, cs.k - 2 * cs.b) << cs.b) << cs.k;
    }
    Area list(listSlots);
    GetParam().swapList(2 * cs.b, list.out);
    // The embedded list must equal a standalone one for 2b bits, so it depends on b but not on k.
    for (std::int64_t s = 0; s < listSlots; ++s) ASSERT_EQ(a.out[slices + s], list.out[s]);
  }
  Area k14(4 + 1025);
  GetParam().blocked(14, 6, k14.out);
  // Four slices, 0, 2, 1 and 3 times 64, and then the first pair of the 12-bit swap list.
  EXPECT_EQ(std::vector<std::int32_t>(k14.out, k14.out + 6),
            (std::vector<std::int32_t>{0, 128, 64, 192, 4, 2048}));
}

INSTANTIATE_TEST_SUITE_P(Variants, BitReverseTables, ::testing::ValuesIn(kVariants),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(BitReverseTable, SmallOrdersAtTheSpecPosition) {
  Area two(2);
  BuildBitReverseTable(2, two.out);
  EXPECT_EQ(std::vector<std::int32_t>(two.out, two.out + 2), (std::vector<std::int32_t>{0, 0}));
  Area three(3);
  BuildBitReverseTable(3, three.out);
  EXPECT_EQ(std::vector<std::int32_t>(three.out, three.out + 3),
            (std::vector<std::int32_t>{0, 2, 0}));
  // c = 6 built 136 bytes into a 64-byte aligned block ends at block + 256.
  std::vector<std::int32_t> storage(128);
  char* block = reinterpret_cast<char*>(AlignUp64(storage.data()));
  auto* out = reinterpret_cast<std::int32_t*>(block + 136);
  std::int32_t* end = BuildBitReverseTable(6, out);
  // The 17 ints take 68 bytes, so they end at 136 + 68 = 204, which rounds up to 256.
  EXPECT_EQ(Bytes(block, end), 256);
  EXPECT_EQ(
      std::vector<std::int32_t>(out, out + 17),
      (std::vector<std::int32_t>{0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30, 0}));
}

}  // namespace
}  // namespace qx
