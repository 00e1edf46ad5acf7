// dB conversion, the floating-point mode guard, the truncating conversion and the vector
// operations.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "dsp/dsp_primitives.h"
#include "dsp/fp_mode_guard.h"
#include "dsp/vector_ops.h"
#include "support/guarded_buffer.h"

namespace qx {
namespace {

TEST(DbToGain, ZeroIsUnityAndTwentyFallsJustShortOfTen) {
  EXPECT_EQ(DbToGain(0.0f), 1.0f);
  // The result is about 3e-5 below ten in relative terms, which is why the loop below allows a
  // relative error of 1e-4 and not exact equality.
  EXPECT_NEAR(DbToGain(20.0f), 9.999707f, 2e-6f);
  EXPECT_LT(DbToGain(20.0f), 10.0f);
  for (float db : {-60.0f, -6.0f, 3.0f, 12.5f}) {
    EXPECT_NEAR(DbToGain(db), std::pow(10.0, db / 20.0), 1e-4 * std::pow(10.0, db / 20.0)) << db;
  }
}

TEST(TruncateToInt32, FollowsTheProcessorConversion) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x;
    std::int32_t want;
  };
  // Near the limits float spacing decides the cases: 2147483520 is the largest float below 2^31,
  // and -2147483904 is the first one below -2^31. Out-of-range and NaN inputs all give INT32_MIN,
  // where a plain C++ cast would be undefined.
  const Case cases[] = {
      {1.9f, 1},
      {-1.9f, -1},
      {-0.0f, 0},
      {2147483520.0f, 2147483520},
      {-2147483648.0f, INT32_MIN},
      {2147483648.0f, INT32_MIN},
      {-2147483904.0f, INT32_MIN},
      {1e20f, INT32_MIN},
      {nan, INT32_MIN},
      {inf, INT32_MIN},
      {-inf, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncateToInt32(c.x), c.want) << c.x;
  // Double can hold fractions at the limits. The range applies after truncation, so 2147483647.9
  // still fits while 2147483648.0 does not.
  EXPECT_EQ(TruncateToInt32(2147483647.9), 2147483647);
  EXPECT_EQ(TruncateToInt32(-2147483648.9), INT32_MIN);
  EXPECT_EQ(TruncateToInt32(2147483648.0), INT32_MIN);
  EXPECT_EQ(TruncateToInt32(std::nan("")), INT32_MIN);
}

// Runs `body` under a guard entered with `word` in MXCSR; returns the word seen inside.
template <typename Body>
std::uint32_t WordInsideGuard(std::uint32_t word, Body body) {
  const std::uint32_t before = _mm_getcsr();
  _mm_setcsr(word);
  std::uint32_t inside = 0;
  // A throwing body leaves this block by unwinding, which runs the guard's destructor before the
  // handler; the word read afterwards therefore shows the restore on both paths.
  try {
    FpModeGuard guard;
    // Read before the body runs, so the value is there to return even when the body throws.
    inside = _mm_getcsr();
    body();
  } catch (const std::runtime_error&) {
  }
  const std::uint32_t after = _mm_getcsr();
  // The caller's word goes back before the check, so a failed expectation does not leave the test
  // word active for later code.
  _mm_setcsr(before);
  EXPECT_EQ(after, word);
  return inside;
}

TEST(FpModeGuard, SetsTheProcessingBitsAndRestoresTheExactWord) {
  // Default word, bits already set, round-toward-zero with an exception flag raised.
  for (std::uint32_t word : {0x1f80u, 0x9fc0u, 0x7f81u}) {
    // The guard may only add bits: 0x1f80 becomes 0x9fc0, 0x9fc0 stays as it is, and 0x7f81
    // becomes 0xffc1 with its rounding mode and raised flag kept.
    EXPECT_EQ(WordInsideGuard(word, [] {}), word | 0x8840u) << std::hex << word;
    EXPECT_EQ(WordInsideGuard(word, [] { throw std::runtime_error("x"); }), word | 0x8840u);
  }
}

TEST(FpModeGuard, FlushesDenormalsOnlyWhileEntered) {
  // Volatile forces the multiplication to happen at run time; a product folded by the compiler
  // would ignore the processor mode. 1e-40 lies below the smallest normal float, about 1.18e-38.
  volatile float tiny = 1e-40f;
  volatile float one = 1.0f;
  {
    FpModeGuard guard;
    EXPECT_EQ(tiny * one, 0.0f);
  }
  EXPECT_NE(tiny * one, 0.0f);
}

// Comparing bits tells -0 from 0 and lets NaN equal itself, which float comparison does not.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(VectorOps, MatchElementwiseArithmeticAndStayInBounds) {
  // 813 is no multiple of 4 or 8, so a loop that takes that many elements at a time has a
  // remainder to handle.
  constexpr int n = 813;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
  for (std::size_t offset : {0u, 1u, 3u}) {
    test::GuardedBuffer a(n, offset), b(n, offset), d(n, offset);
    for (int i = 0; i < n; ++i) {
      a[i] = dist(rng);
      b[i] = dist(rng);
      d[i] = dist(rng);
    }
    std::vector<float> d0(d.data(), d.data() + n);
    const float g = 0.7f;

    ScaleVector(d.data(), g, n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(d[i]), Bits(g * d0[i]));
    AccumulateVector(d.data(), a.data(), n);
    // The steps build on each other: d already holds g * d0 from the scaling, so the sum is
    // checked against the original values.
    for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(d[i]), Bits(a[i] + g * d0[i]));
    CopyVector(d.data(), b.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(d[i]), Bits(b[i]));
    // The copy above left b in d, which makes b the starting value for this accumulation.
    AccumulateScaledVector(d.data(), a.data(), g, n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(d[i]), Bits(g * a[i] + b[i]));
    AddVectors(d.data(), a.data(), b.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(d[i]), Bits(a[i] + b[i]));
    // Destination equal to a source.
    AddVectors(a.data(), a.data(), b.data(), n);
    // d still holds a + b from the separate-destination call and serves as the reference, since a
    // has now been overwritten.
    for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(a[i]), Bits(d[i]));
    std::vector<float> b0(b.data(), b.data() + n);
    // Source and destination are the same, so each element must be read before it is written: 0.5
    // becomes 2 * 0.5 + 0.5 = 1.5.
    AccumulateScaledVector(b.data(), b.data(), 2.0f, n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(b[i]), Bits(2.0f * b0[i] + b0[i]));
    EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact() && d.GuardsIntact());
  }
}

TEST(VectorOps, CountOfZeroOrLessTouchesNothing) {
  // A negative count must act like zero; converted to an unsigned size it would become a huge
  // length.
  for (int n : {0, -1, -2048}) {
    test::GuardedBuffer a(4), b(4), d(4);
    for (int i = 0; i < 4; ++i) a[i] = b[i] = d[i] = 1.5f;
    ScaleVector(d.data(), 2.0f, n);
    FillVector(d.data(), 3.0f, n);
    CopyVector(d.data(), a.data(), n);
    AccumulateVector(d.data(), a.data(), n);
    AccumulateScaledVector(d.data(), a.data(), 2.0f, n);
    AddVectors(d.data(), a.data(), b.data(), n);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], 1.5f) << n;
    EXPECT_TRUE(d.GuardsIntact());
  }
}

TEST(VectorOps, FillStoresTheExactBitPattern) {
  // The exponent bits are all set and the quiet bit is clear, with a payload in the low bits.
  // Arithmetic on such a value would typically set the quiet bit, so the fill has to store it
  // unchanged.
  const float signallingNan = std::bit_cast<float>(0x7fa00001u);
  for (float x : {-0.0f, std::numeric_limits<float>::quiet_NaN(), signallingNan, 1e-40f}) {
    test::GuardedBuffer v(13, 1);
    FillVector(v.data(), x, 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(Bits(v[i]), Bits(x));
    EXPECT_TRUE(v.GuardsIntact());
  }
}

}  // namespace
}  // namespace qx
