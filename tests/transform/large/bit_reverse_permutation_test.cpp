// The bit-reversal family on integer bit patterns: every member against the definition
// (element i ends at rev(i)), at the sizes where the method changes, at several alignments, with
// nothing written outside the arrays.
#include "transform/large/bit_reverse_permutation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "transform/bit_reverse_table.h"

namespace qx {
namespace {

using test::GuardedBuffer;

std::int64_t Reverse(std::int64_t i, int bits) {
  std::int64_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

int Log2(std::int64_t n) {
  int c = 0;
  while ((std::int64_t{1} << c) < n) ++c;
  return c;
}

// The table or swap list for n elements, built by the front end's builders (64-byte slack).
std::vector<std::int32_t> TableFor(std::int64_t n) {
  const int c = Log2(n);
  std::vector<std::int32_t> table((c >= 2 ? (std::size_t{1} << (c - 2)) : 0) + 32, -1);
  BuildBitReverseTable(c, table.data());
  return table;
}
std::vector<std::int32_t> SwapListFor(std::int64_t count) {
  const int bits = Log2(count);
  std::vector<std::int32_t> list((bits >= 2 ? (std::size_t{1} << (bits - 2)) : 0) + 32, -1);
  BuildBitReverseSwapList(bits, list.data());
  return list;
}

enum class Form { kInPlace, kCopy };
enum class Driver { kTable, kSwapList };

// A member seen through raw float storage: `bytes` per element.
struct Member {
  const char* name;
  int bytes;
  Form form;
  Driver driver;
  void (*inPlace)(float*, int, const std::int32_t*);
  void (*copy)(const float*, float*, int, const std::int32_t*);
};

template <void (*F)(double*, int, const std::int32_t*)>
void InPlaceDouble(float* data, int n, const std::int32_t* t) {
  F(reinterpret_cast<double*>(data), n, t);
}
template <void (*F)(const double*, double*, int, const std::int32_t*)>
void CopyDouble(const float* src, float* dst, int n, const std::int32_t* t) {
  F(reinterpret_cast<const double*>(src), reinterpret_cast<double*>(dst), n, t);
}

// clang-format off
const Member kMembers[] = {
  {"BitReverseInPlace", 8, Form::kInPlace, Driver::kTable, BitReverseInPlace, nullptr},
  {"BitReverseCopy", 8, Form::kCopy, Driver::kTable, nullptr, BitReverseCopy},
  {"PermuteBlockBySwapList", 8, Form::kInPlace, Driver::kSwapList, PermuteBlockBySwapList, nullptr},
  {"PermuteBySwapListInPlace32", 4, Form::kInPlace, Driver::kSwapList, PermuteBySwapListInPlace32, nullptr},
  {"PermuteBySwapListInPlace32B", 4, Form::kInPlace, Driver::kSwapList, PermuteBySwapListInPlace32B, nullptr},
  {"PermuteBySwapListInPlace64", 8, Form::kInPlace, Driver::kSwapList, InPlaceDouble<PermuteBySwapListInPlace64>, nullptr},
  {"PermuteBySwapListInPlace64B", 8, Form::kInPlace, Driver::kSwapList, InPlaceDouble<PermuteBySwapListInPlace64B>, nullptr},
  {"PermuteBySwapListInPlace128", 16, Form::kInPlace, Driver::kSwapList, InPlaceDouble<PermuteBySwapListInPlace128>, nullptr},
  {"PermuteBySwapListCopy32", 4, Form::kCopy, Driver::kSwapList, nullptr, PermuteBySwapListCopy32},
  {"PermuteBySwapListCopy64", 8, Form::kCopy, Driver::kSwapList, nullptr, CopyDouble<PermuteBySwapListCopy64>},
  {"BitReverseInPlace32", 4, Form::kInPlace, Driver::kTable, BitReverseInPlace32, nullptr},
  {"BitReverseCopy32", 4, Form::kCopy, Driver::kTable, nullptr, BitReverseCopy32},
  {"BitReverseInPlace64", 8, Form::kInPlace, Driver::kTable, InPlaceDouble<BitReverseInPlace64>, nullptr},
  {"BitReverseCopy64", 8, Form::kCopy, Driver::kTable, nullptr, CopyDouble<BitReverseCopy64>},
  {"BitReverseInPlace128", 16, Form::kInPlace, Driver::kTable, InPlaceDouble<BitReverseInPlace128>, nullptr},
  {"BitReverseCopy128", 16, Form::kCopy, Driver::kTable, nullptr, CopyDouble<BitReverseCopy128>},
};
// clang-format on

// Fills element i with a pattern unique to (i, word): NaN-looking patterns included, so a move
// through float arithmetic would show.
void Fill(float* data, std::int64_t n, int words) {
  for (std::int64_t i = 0; i < n; ++i) {
    for (int w = 0; w < words; ++w) {
      const auto bits = static_cast<std::uint32_t>(0x7f800001u + (static_cast<std::uint32_t>(i) << 2) +
                                                   static_cast<std::uint32_t>(w));
      std::memcpy(data + i * words + w, &bits, 4);
    }
  }
}

// Runs a member on n elements with the data `offsetFloats` off 64-byte alignment; returns the
// result as raw words.
std::vector<std::uint32_t> Apply(const Member& m, std::int64_t n, std::size_t offsetFloats,
                                 int times = 1) {
  const int words = m.bytes / 4;
  const auto count = static_cast<std::size_t>(n * words);
  const auto table = m.driver == Driver::kTable ? TableFor(n) : SwapListFor(n);
  // The 8-point and smaller table members read no table.
  const std::int32_t* t = (m.driver == Driver::kTable && n <= 8) ? nullptr : table.data();
  GuardedBuffer a(count, offsetFloats), b(count, (offsetFloats + 2) % 16);
  Fill(a.data(), n, words);
  std::vector<std::uint32_t> original(count);
  std::memcpy(original.data(), a.data(), count * 4);
  for (int k = 0; k < times; ++k) {
    if (m.form == Form::kInPlace) {
      m.inPlace(a.data(), static_cast<int>(n), t);
    } else {
      m.copy(a.data(), b.data(), static_cast<int>(n), t);
      if (k == 0) {
        EXPECT_EQ(0, std::memcmp(a.data(), original.data(), count * 4)) << m.name << " source";
      }
      std::memcpy(a.data(), b.data(), count * 4);
    }
  }
  EXPECT_TRUE(a.GuardsIntact()) << m.name << " n " << n;
  EXPECT_TRUE(b.GuardsIntact()) << m.name << " n " << n;
  std::vector<std::uint32_t> out(count);
  std::memcpy(out.data(), a.data(), count * 4);
  return out;
}

class BitReversePermutation : public ::testing::TestWithParam<Member> {};

// Sizes where a method changes: the small cases, one group (16), the copy walks' switches
// (65536 for 8- and 16-byte elements, 131072 for 4-byte ones).
std::vector<std::int64_t> SizesFor(const Member& m) {
  std::vector<std::int64_t> sizes = {1, 2, 4, 8, 16, 32, 64, 256, 4096};
  if (m.driver == Driver::kTable) {
    sizes.insert(sizes.end(), {65536, 131072});
    if (m.bytes == 4) sizes.push_back(262144);
  }
  return sizes;
}

TEST_P(BitReversePermutation, MovesEveryElementToItsReversedIndex) {
  const Member& m = GetParam();
  const int words = m.bytes / 4;
  for (std::int64_t n : SizesFor(m)) {
    const auto out = Apply(m, n, 0);
    const int bits = Log2(n);
    std::vector<float> expected(static_cast<std::size_t>(n * words));
    Fill(expected.data(), n, words);
    std::int64_t wrong = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t r = Reverse(i, bits);
      wrong += std::memcmp(&out[static_cast<std::size_t>(r * words)],
                           &expected[static_cast<std::size_t>(i * words)],
                           static_cast<std::size_t>(m.bytes)) != 0;
    }
    EXPECT_EQ(wrong, 0) << m.name << " n " << n;
  }
}

TEST_P(BitReversePermutation, TwiceIsTheIdentityAtEveryAlignment) {
  const Member& m = GetParam();
  const int words = m.bytes / 4;
  for (std::int64_t n : {std::int64_t{8}, std::int64_t{64}, std::int64_t{1024}}) {
    const auto aligned = Apply(m, n, 0);
    std::vector<std::uint32_t> input(static_cast<std::size_t>(n * words));
    Fill(reinterpret_cast<float*>(input.data()), n, words);
    for (std::size_t offset : {0u, 1u, 2u, 3u}) {
      EXPECT_EQ(Apply(m, n, offset), aligned) << m.name << " offset " << offset;
      EXPECT_EQ(Apply(m, n, offset, 2), input) << m.name << " twice, offset " << offset;
    }
  }
}

std::string MemberName(const ::testing::TestParamInfo<Member>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Sse2, BitReversePermutation, ::testing::ValuesIn(kMembers), MemberName);

TEST(PermuteBlockBySwapList, TransposesA64By64BlockWithBothCoordinatesReversed) {
  constexpr int kSide = 64;
  std::vector<std::uint64_t> block(kSide * kSide);
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) block[r * kSide + c] = (std::uint64_t{1} << 40) | (r << 8 | c);
  }
  auto list = SwapListFor(kSide * kSide);
  PermuteBlockBySwapList(reinterpret_cast<float*>(block.data()), kSide * kSide, list.data());
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      const auto at = static_cast<std::size_t>(Reverse(c, 6) * kSide + Reverse(r, 6));
      EXPECT_EQ(block[at], (std::uint64_t{1} << 40) | (r << 8 | c)) << r << " " << c;
    }
  }
}

TEST(PermuteBlockBySwapList, FourElementsWithTheTwoZeroListExchangeTheMiddlePair) {
  std::uint64_t block[4] = {10, 11, 12, 13};
  const std::int32_t list[2] = {0, 0};
  PermuteBlockBySwapList(reinterpret_cast<float*>(block), 4, list);
  EXPECT_EQ(block[0], 10u);
  EXPECT_EQ(block[1], 12u);
  EXPECT_EQ(block[2], 11u);
  EXPECT_EQ(block[3], 13u);
}

}  // namespace
}  // namespace qx
