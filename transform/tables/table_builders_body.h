// Template bodies of the table builders, one per family, over the variant tag. Each variant's
// translation unit (table_builders*.cpp) instantiates them under its own flags; they sit in an
// unnamed namespace so no variant's copy is shared with another (see variant.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "transform/tables/sine_table.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

// --- Sine table -----------------------------------------------------------------------------

template <typename V>
float* SineTableBody(int order, float* out) {
  const std::ptrdiff_t b = std::ptrdiff_t{1} << order;
  const std::ptrdiff_t q = b / 4;
  if (order <= kSineTable1024Order) {
    // Every 2^(10 - order)-th entry of the built-in table.
    const std::ptrdiff_t stride = std::ptrdiff_t{1} << (kSineTable1024Order - order);
    for (std::ptrdiff_t j = 0; j < q; ++j) out[j] = kSineTable1024[j * stride];
    out[q] = 1.0f;
    return AlignUp64(out + q + 1);
  }
  const double step = 6.283185307179586 / static_cast<double>(b);
  // Sine below 45 degrees, cosine of the complement above: every argument stays within pi/4.
  for (std::ptrdiff_t j = 0; j <= b / 8; ++j) {
    out[j] = static_cast<float>(std::sin(static_cast<double>(j) * step));
  }
  for (std::ptrdiff_t j = b / 8 + 1; j <= q; ++j) {
    out[j] = static_cast<float>(std::cos(static_cast<double>(q - j) * step));
  }
  return AlignUp64(out + q + 1);
}

// --- Stage twiddles -------------------------------------------------------------------------

template <typename V>
float* StageTwiddlesBody(int c, const float* sine, int tableOrder, float* out) {
  if (c <= 3) return out;
  const StagePlan& plan = TableTraits<V>::kPlans[c];
  float* p = out;
  int e = 2;  // log2 of the span after the first stage
  for (int stage = 1; stage < plan.stageCount; ++stage) {
    const int radix = plan.radix[stage];
    e += radix == 8 ? 3 : 2;
    const std::ptrdiff_t span = std::ptrdiff_t{1} << e;
    const std::ptrdiff_t legs = span / radix;
    const int g = span == 16 ? TableTraits<V>::kGroupSpan16 : TableTraits<V>::kGroupLater;
    for (std::ptrdiff_t k0 = 0; k0 < legs; k0 += g) {
      for (int j = 1; j < radix; ++j) {
        for (int i = 0; i < g; ++i) {
          const TwiddlePair w = FoldTwiddle(sine, tableOrder, e, j * (k0 + i));
          p[i] = w.cos;
          p[g + i] = w.negSin;
        }
        p += 2 * g;
      }
    }
  }
  return AlignUp64(out + (std::ptrdiff_t{2} << c));
}

// --- Bit-reversal tables --------------------------------------------------------------------

// Reverse-carry counter: steps r from rev(i) to rev(i + 1) over indices of `length` entries.
inline std::ptrdiff_t NextReversed(std::ptrdiff_t r, std::ptrdiff_t length) {
  std::ptrdiff_t half = length / 2;
  while (half <= r) {
    r -= half;
    half /= 2;
  }
  return r + half;
}

template <typename V>
std::int32_t* BitReverseTableBody(int c, std::int32_t* out) {
  if (c < 2) return out;
  const std::ptrdiff_t m = std::ptrdiff_t{1} << (c - 2);
  std::ptrdiff_t r = 0;
  out[0] = 0;
  for (std::ptrdiff_t i = 1; i < m; ++i) {
    r = NextReversed(r, m);
    out[i] = static_cast<std::int32_t>(2 * r);
  }
  out[m] = 0;
  return AlignUp64(out + m + 1);
}

template <typename V>
std::int32_t* SwapListBody(int bits, std::int32_t* out) {
  if (bits < 2) return out;
  const std::ptrdiff_t m = std::ptrdiff_t{1} << (bits - 2);
  std::ptrdiff_t front = 0;
  std::ptrdiff_t back = m - 1;
  std::ptrdiff_t r = 0;
  for (std::ptrdiff_t a = 1; a < m; ++a) {
    r = NextReversed(r, m);
    if (a < r) {
      out[front++] = static_cast<std::int32_t>(4 * a);
      out[front++] = static_cast<std::int32_t>(4 * r);
    } else if (a == r) {
      out[back--] = static_cast<std::int32_t>(4 * a);
    }
  }
  out[front] = 0;  // front == back here: the pairs and fixed points fill slots 0 ... M - 1
  out[m] = 0;
  return AlignUp64(out + m + 1);
}

template <typename V>
std::int32_t* BlockedBitReverseTableBody(int k, int b, std::int32_t* out) {
  const std::ptrdiff_t slices = std::ptrdiff_t{1} << (k - 2 * b);
  std::ptrdiff_t r = 0;
  out[0] = 0;
  for (std::ptrdiff_t i = 1; i < slices; ++i) {
    r = NextReversed(r, slices);
    out[i] = static_cast<std::int32_t>(r << b);
  }
  return SwapListBody<V>(2 * b, out + slices);
}

// --- Split twiddles -------------------------------------------------------------------------

// Stores one group of four (c, s) lanes in the variant's layout.
template <typename V>
inline void StoreSplitGroup(float* g, const float (&c)[4], const float (&s)[4]) {
  for (int lane = 0; lane < 4; ++lane) {
    if constexpr (TableTraits<V>::kSplitLayout == SplitLayout::kBlocked) {
      g[lane] = c[lane];
      g[4 + lane] = s[lane];
    } else {
      g[2 * lane] = c[lane];
      g[2 * lane + 1] = s[lane];
    }
  }
}

inline constexpr int kSplitLaneOffset[4] = {2, 1, 4, 3};  // lanes k0+1, k0, k0+3, k0+2 (k0 = 4g+1)

template <typename V, bool kForward>
float* SplitTwiddlesBody(int order, const float* sine, int tableOrder, float* out) {
  const std::ptrdiff_t n = std::ptrdiff_t{1} << order;
  const std::ptrdiff_t st = std::ptrdiff_t{1} << (tableOrder - order);
  const std::ptrdiff_t q = std::ptrdiff_t{1} << (tableOrder - 2);
  if (order < TableTraits<V>::kSplitTwoLevelOrder) {
    for (std::ptrdiff_t g = 0; g < n / 16; ++g) {
      float c[4];
      float s[4];
      for (int lane = 0; lane < 4; ++lane) {
        const std::ptrdiff_t k = 4 * g + kSplitLaneOffset[lane];
        const float cosT = sine[q - k * st];
        const float sinT = sine[k * st];
        if constexpr (kForward) {
          c[lane] = 0.5f * cosT;  // exact
          // Formed in double from the float value and rounded once (0.5 sin is exact, and so
          // is the difference).
          s[lane] = static_cast<float>(0.5 - 0.5 * static_cast<double>(sinT));
        } else {
          c[lane] = cosT;
          s[lane] = 0.0f - sinT;
        }
      }
      StoreSplitGroup<V>(out + 8 * g, c, s);
    }
    return AlignUp64(out + n / 2);
  }
  // Two-level: the same table in both directions.
  for (std::ptrdiff_t g = 0; g < 256; ++g) {
    float c[4];
    float s[4];
    for (int lane = 0; lane < 4; ++lane) {
      const std::ptrdiff_t j = 4 * g + kSplitLaneOffset[lane];
      c[lane] = sine[q - j * st];
      s[lane] = 0.0f - sine[j * st];
    }
    StoreSplitGroup<V>(out + 8 * g, c, s);
  }
  float* coarse = out + 2048;
  const std::ptrdiff_t pairs = n / 4096;
  for (std::ptrdiff_t m = 0; m < pairs; ++m) {
    coarse[2 * m] = sine[q - 1024 * m * st];
    coarse[2 * m + 1] = 0.0f - sine[1024 * m * st];
  }
  return AlignUp64(coarse + 2 * pairs);
}

}  // namespace
}  // namespace qx
