// Template bodies of the large-size table builders and size computations, over the variant
// tag (see transform/tables/large_tables.h for the layout). Instantiated by each variant's
// table_builders*.cpp; they sit in an unnamed namespace (see variant.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "transform/front_end/real_spec.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/table_builders_body.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

// The variant's named LargeSpecSizesLevel and BuildLargeLevelTwiddles, through which the bodies
// below reach a level one depth down.
using LargeSizesLevelFn = void (*)(int k, int* specBytes, int* workBytes);
using LargeLevelTwiddlesFn = float* (*)(RealSpec* spec, int K, const float* sine, int tableOrder,
                                        int depth, float* out, const float* sineEnd);

namespace large {

constexpr std::int64_t Round64(std::int64_t x) { return (x + 63) & ~std::int64_t{63}; }

// Radix of the column stage with `rem` bits left: 4 for 2, 4 or 6, else 8.
constexpr int ColumnRadix(int rem) { return (rem == 2 || rem == 4 || rem == 6) ? 4 : 8; }

// Sizes are formed in 64 bits; every valid order's results fit the int32 fields (the largest,
// at complex order 28, stays below 2^31; a deeper level's, of order 22 at most, far below).
// The rows of a level beyond the direct limit are sized by the variant's named level routine.
template <typename V, LargeSizesLevelFn Deeper>
void LevelSizes(int k, std::int64_t& spec, std::int64_t& work) {
  using T = TableTraits<V>;
  const int n = T::kSplitOrder[k];
  const int s = k - n;
  if (s <= T::kDirectLimit) {
    spec = Round64(8 * (std::int64_t{1} << s) + 8);
    work = Round64(8 * (std::int64_t{1} << s));
  } else {
    int deeperSpec = 0;
    int deeperWork = 0;
    Deeper(s, &deeperSpec, &deeperWork);
    spec = deeperSpec;
    work = deeperWork;
  }
  spec += 4 * (std::int64_t{1} << k);
  work = std::max(work, 8 * (std::int64_t{1} << T::kColumnBlockOrder[k]));
}

// Extra work bytes of the blocked bit reversal: its two gathered tiles.
template <typename V>
constexpr std::int64_t TileWorkBytes() {
  return TableTraits<V>::kTileBits == 6 ? 0x10000 : 0x4000;
}

}  // namespace large

template <typename V, LargeSizesLevelFn Level>
void LargeSpecSizesLevelBody(int k, int* specBytes, int* workBytes) {
  std::int64_t spec = 0;
  std::int64_t work = 0;
  large::LevelSizes<V, Level>(k, spec, work);
  *specBytes = static_cast<int>(spec);
  *workBytes = static_cast<int>(work);
}

template <typename V, LargeSizesLevelFn Level>
void LargeSpecSizesBody(int k, int* specBytes, int* initBytes, int* workBytes) {
  using T = TableTraits<V>;
  std::int64_t spec = 0;
  std::int64_t work = 0;
  large::LevelSizes<V, Level>(k, spec, work);
  *initBytes = 0;
  if (k < T::kBlockedFrom) {
    spec += large::Round64((std::int64_t{1} << k) + 4);
  } else {
    const int b = T::kTileBits;
    // Slices and swap list, and room to reach the next 64-byte boundary from spec + 136.
    spec += 4 * (std::int64_t{1} << (k - 2 * b)) + (b == 6 ? 4160 : 1088);
    work = std::max(work, large::TileWorkBytes<V>());
  }
  *specBytes = static_cast<int>(spec);
  *workBytes = static_cast<int>(work);
}

// Writes the ColumnTwiddleTable of one level of order K at out.
template <typename V>
void ColumnTwiddlesBody(int K, const float* sine, int tableOrder, float* out) {
  using T = TableTraits<V>;
  const int n = T::kSplitOrder[K];
  const int s = K - n;
  const std::int64_t rows = std::int64_t{1} << s;                              // L, the row length
  const int logCols = T::kColumnBlockOrder[K] - n;
  const std::int64_t cols = std::int64_t{1} << logCols;  // C
  constexpr int g = T::kColumnGroup;
  float* p = out;
  for (std::int64_t d = 0; d < rows; d += cols) {
    std::int64_t t = cols;
    for (int done = 0; done < n;) {
      const int rem = n - done;
      const int radix = large::ColumnRadix(rem);
      const int logRadix = radix == 8 ? 3 : 2;
      const bool last = rem == 2;
      const int e = s + done + logRadix;  // log2 of the span E
      const std::int64_t positions = last ? t / 2 : t;
      const int powers = last ? 2 : radix - 1;
      for (std::int64_t x0 = 0; x0 < positions; x0 += g) {
        for (int j = 1; j <= powers; ++j) {
          for (int i = 0; i < g; ++i) {
            const std::int64_t x = x0 + i;
            const std::int64_t m = d + (x & (cols - 1)) + rows * (x >> logCols);
            const TwiddlePair w = FoldTwiddle(sine, tableOrder, e, j * m);
            p[i] = w.cos;
            p[g + i] = w.negSin;
          }
          p += 2 * g;
        }
      }
      t *= radix;
      done += logRadix;
    }
  }
}

// Level `depth` of order K at out; rows beyond the direct limit are built first, as the level
// depth + 1, by the variant's named BuildLargeLevelTwiddles.
template <typename V, LargeLevelTwiddlesFn Level>
float* LargeLevelTwiddlesBody(RealSpec* spec, int K, const float* sine, int tableOrder, int depth,
                              float* out, const float* sineEnd) {
  using T = TableTraits<V>;
  const int n = T::kSplitOrder[K];
  const int s = K - n;
  float* r;
  if (s <= T::kDirectLimit) {
    spec->stageTwiddles = out;
    r = StageTwiddlesBody<V>(s, sine, tableOrder, out);
    spec->workBytes = static_cast<std::int32_t>(large::Round64(8 * (std::int64_t{1} << s)));
  } else {
    r = Level(spec, s, sine, tableOrder, depth + 1, out, sineEnd);
  }
  spec->columnTwiddles[depth] = r;
  ColumnTwiddlesBody<V>(K, sine, tableOrder, r);
  const std::int64_t block = 8 * (std::int64_t{1} << T::kColumnBlockOrder[K]);
  spec->workBytes = static_cast<std::int32_t>(std::max<std::int64_t>(spec->workBytes, block));
  return r + (std::ptrdiff_t{1} << K);
}

// Level 0 is built by the variant's named BuildLargeLevelTwiddles.
template <typename V, LargeLevelTwiddlesFn Level>
float* LargeTablesBody(RealSpec* spec, int k, const float* sine, int tableOrder, std::int32_t* area,
                       const float* sineEnd) {
  using T = TableTraits<V>;
  std::int32_t* next = k < T::kBlockedFrom ? BitReverseTableBody<V>(k, area)
                                           : BlockedBitReverseTableBody<V>(k, T::kTileBits, area);
  float* end = Level(spec, k, sine, tableOrder, 0, reinterpret_cast<float*>(next), sineEnd);
  if (k >= T::kBlockedFrom) {
    spec->workBytes = static_cast<std::int32_t>(
        std::max<std::int64_t>(spec->workBytes, large::TileWorkBytes<V>()));
  }
  return end;
}

}  // namespace
}  // namespace qx
