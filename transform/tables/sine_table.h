// Quarter-wave sine tables: the one source of every trigonometric value in the transform
// tables. No table builder calls sin or cos itself; it folds its angle into the quarter circle
// and reads the table.
//
// SineTable of table order A (A >= 2), Q = 2^A / 4: Q + 1 floats S[j] = sin(2 pi j / 2^A),
// from S[0] = +0 to S[Q] = 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

inline constexpr int kSineTable1024Order = 10;

// The SineTable of order 10 (257 floats), serving every spec of order 10 or less.
extern const float kSineTable1024[257];

// Writes the SineTable of table order `order` (11 to 29 in use) at out and returns the first
// 64-byte aligned address after its last float. Entries up to 2^order / 8 are the double sine
// of j * 2 pi / 2^order rounded once to float; the upper half of the quarter wave is the double
// cosine of the complementary angle, so S[Q] is exactly 1. All variants build identical tables.
float* BuildSineTable(int order, float* out);    // VariantSse2
float* BuildSineTableV2(int order, float* out);  // VariantSsse3
float* BuildSineTableV3(int order, float* out);  // VariantSse2InOrder
float* BuildSineTableV4(int order, float* out);  // VariantSse41
float* BuildSineTableV5(int order, float* out);  // VariantAvx
float* BuildSineTableV6(int order, float* out);  // VariantAvxFma

namespace {

// cos theta and -sin theta of theta = 2 pi m / 2^e (e <= tableOrder, 0 <= m < 2^e), read from
// a SineTable by quadrant. A position exactly on a quadrant boundary takes the lower
// quadrant's row. Negated values are 0 - S[i], so every zero in a table is +0.
//
//   position p = m * 2^(A - e)   cos theta     -sin theta
//   0  <= p <= Q                 S[Q - p]      -S[p]
//   Q  <  p <= 2Q                -S[p - Q]     -S[2Q - p]
//   2Q <  p <= 3Q                -S[3Q - p]    S[p - 2Q]
//   3Q <  p <  4Q                S[p - 3Q]     S[4Q - p]
struct TwiddlePair {
  float cos;
  float negSin;
};

inline TwiddlePair FoldTwiddle(const float* sine, int tableOrder, int e, std::int64_t m) {
  const std::ptrdiff_t q = std::ptrdiff_t{1} << (tableOrder - 2);
  const std::ptrdiff_t p = static_cast<std::ptrdiff_t>(m) << (tableOrder - e);
  if (p <= q) return {sine[q - p], 0.0f - sine[p]};
  if (p <= 2 * q) return {0.0f - sine[p - q], 0.0f - sine[2 * q - p]};
  if (p <= 3 * q) return {0.0f - sine[3 * q - p], sine[p - 2 * q]};
  return {sine[p - 3 * q], sine[4 * q - p]};
}

// The first 64-byte aligned address at or after p.
template <typename T>
inline T* AlignUp64(T* p) {
  const auto bits = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<T*>((bits + 63) & ~std::uintptr_t{63});
}

}  // namespace
}  // namespace qx
