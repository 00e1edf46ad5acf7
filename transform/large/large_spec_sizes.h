// Split constants of the large-size transforms and the bytes their tables and work need.
//
// A large-size level of complex order K handles n = kSplitOrder[K] bits by column passes over
// 2^n rows of sub-transforms of order s = K - n; a gathered column block holds 2^B complex
// values, B = kColumnBlockOrder[K]. A sub-order above the variant's direct limit
// (TableTraits<V>::kDirectLimit) is itself a level, one deeper.
//
// Reserved bytes of the large-band area of a spec (from spec + 136):
//   bit-reversal table     round64(2^k + 4) below TableTraits<V>::kBlockedFrom, else
//                          4 * 2^(k - 2b) + 4160 (b = 6) or 4 * 2^(k - 2b) + 1088 (b = 5)
//   stage twiddles         round64(8 * 2^s_in + 8), s_in the innermost sub-order
//   column twiddles        4 * 2^K per level
// Work: the largest of round64(8 * 2^s_in), 8 * 2^B of every level, and from the blocked
// threshold on the two bit-reversal tiles (0x10000 bytes for b = 6, 0x4000 for b = 5).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "transform/table_traits.h"
#include "transform/variant.h"

namespace qx {

struct LargeSplit {
  int splitOrder;        // n: bits handled by the column passes (0: order not in the band)
  int columnBlockOrder;  // B: log2 of the complex values of a gathered block
};

using LargeSplitTable = std::array<LargeSplit, 31>;

namespace large_detail {
// Entries [from, to] of a table get {n, B}.
constexpr LargeSplitTable Fill(LargeSplitTable t, int from, int to, int n, int b) {
  for (int k = from; k <= to; ++k) t[static_cast<std::size_t>(k)] = {n, b};
  return t;
}
}  // namespace large_detail

template <typename V>
struct LargeTraits;

template <>
struct LargeTraits<VariantSse2> {
  static constexpr LargeSplitTable kSplit = large_detail::Fill(
      large_detail::Fill(large_detail::Fill(large_detail::Fill({}, 17, 17, 4, 9), 18, 20, 4, 10),
                         21, 21, 6, 13),
      22, 30, 8, 15);
};

template <>
struct LargeTraits<VariantSsse3> {
  static constexpr LargeSplitTable kSplit =
      large_detail::Fill(large_detail::Fill({}, 18, 19, 4, 10), 20, 30, 8, 14);
};

template <>
struct LargeTraits<VariantSse41> : LargeTraits<VariantSsse3> {};

template <>
struct LargeTraits<VariantSse2InOrder> {
  static constexpr LargeSplitTable kSplit = large_detail::Fill(
      large_detail::Fill(large_detail::Fill({}, 16, 18, 4, 10), 19, 20, 6, 14), 21, 30, 8, 14);
};

template <>
struct LargeTraits<VariantAvx> {
  static constexpr LargeSplitTable kSplit =
      large_detail::Fill(large_detail::Fill({}, 19, 22, 4, 10), 23, 30, 8, 14);
};

template <>
struct LargeTraits<VariantAvxFma> : LargeTraits<VariantAvx> {};

namespace large_detail {

constexpr std::int64_t Round64(std::int64_t x) { return (x + 63) & ~std::int64_t{63}; }

struct Sizes {
  std::int64_t spec;
  std::int64_t work;
};

template <typename V>
constexpr Sizes LevelSizes(int k) {
  const LargeSplit split = LargeTraits<V>::kSplit[static_cast<std::size_t>(k)];
  const int s = k - split.splitOrder;
  Sizes sz{};
  if (s <= TableTraits<V>::kDirectLimit) {
    sz = {Round64(8 * (std::int64_t{1} << s) + 8), Round64(8 * (std::int64_t{1} << s))};
  } else {
    sz = LevelSizes<V>(s);
  }
  sz.spec += 4 * (std::int64_t{1} << k);
  sz.work = std::max(sz.work, 8 * (std::int64_t{1} << split.columnBlockOrder));
  return sz;
}

}  // namespace large_detail

// Bytes of the large-band area (header and split tables aside), init bytes (always 0) and work
// bytes (before the 64 the size query adds) for complex order k of the variant's large band.
template <typename V>
constexpr void LargeSpecSizes(int k, int* specBytes, int* initBytes, int* workBytes) {
  large_detail::Sizes sz = large_detail::LevelSizes<V>(k);
  const int b = TableTraits<V>::kTileBits;
  if (k < TableTraits<V>::kBlockedFrom) {
    sz.spec += large_detail::Round64((std::int64_t{1} << k) + 4);
  } else if (b == 6) {
    sz.spec += 4 * (std::int64_t{1} << (k - 12)) + 4160;
    sz.work = std::max<std::int64_t>(sz.work, 0x10000);
  } else {
    sz.spec += 4 * (std::int64_t{1} << (k - 10)) + 1088;
    sz.work = std::max<std::int64_t>(sz.work, 0x4000);
  }
  *specBytes = static_cast<int>(sz.spec);
  *initBytes = 0;
  *workBytes = static_cast<int>(sz.work);
}

}  // namespace qx
