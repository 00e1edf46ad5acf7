// Checks that every DSP block of the effect chain must pass: the same output whatever the block
// is cut into, and silence that settles to exact zeros under the engines' floating-point mode.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace qx::test {

// Deterministic test signal: a few sines plus noise, peak about `level`.
inline std::vector<float> TestSignal(int n, std::uint32_t seed, float level = 0.5f,
                                     float rate = 48000.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(n));
  const double w1 = 2.0 * std::numbers::pi * 97.0 / rate,
               w2 = 2.0 * std::numbers::pi * 1234.5 / rate,
               w3 = 2.0 * std::numbers::pi * 9000.0 / rate;
  for (int i = 0; i < n; ++i) {
    const double s = 0.45 * std::sin(w1 * i) + 0.25 * std::sin(w2 * i) + 0.1 * std::sin(w3 * i) +
                     0.2 * noise(rng);
    v[static_cast<std::size_t>(i)] = level * static_cast<float>(s);
  }
  return v;
}

// Plain uniform noise in [-1, 1), one draw per sample.
inline std::vector<float> Noise(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (float& x : v) x = dist(rng);
  return v;
}

// Index of the first element whose bits differ, or -1.
inline long FirstBitDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
  }
  return -1;
}

inline bool IsSubnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }

// A run of a two-channel block over [offset, offset + n) of both buffers.
using PairRun = std::function<void(float* a, float* b, int n)>;

// Runs `run` over a and b cut into pieces of the given sizes (repeated until the end).
inline void RunInPieces(const PairRun& run, std::vector<float>& a, std::vector<float>& b,
                        const std::vector<int>& pieces) {
  const int n = static_cast<int>(a.size());
  std::size_t k = 0;
  for (int done = 0; done < n;) {
    const int c = std::min(pieces[k++ % pieces.size()], n - done);
    run(a.data() + done, b.data() + done, c);
    done += c;
  }
}

// Whole block, sample by sample and uneven pieces give the same bits. `make` returns a fresh,
// configured block's run; every call must start from the same state.
inline void ExpectSplitInvariant(const std::function<PairRun()>& make, int n,
                                 std::uint32_t seed = 7) {
  const std::vector<float> a0 = TestSignal(n, seed), b0 = TestSignal(n, seed + 1);
  std::vector<float> wholeA = a0, wholeB = b0;
  RunInPieces(make(), wholeA, wholeB, {n});
  for (const std::vector<int>& pieces :
       {std::vector<int>{1}, std::vector<int>{5, 1, 300, 13, 64, 2, 1000}}) {
    std::vector<float> a = a0, b = b0;
    RunInPieces(make(), a, b, pieces);
    EXPECT_EQ(FirstBitDifference(a, wholeA), -1) << "first piece size " << pieces[0];
    EXPECT_EQ(FirstBitDifference(b, wholeB), -1) << "first piece size " << pieces[0];
  }
}

// After a loud burst, silence decays without subnormals and ends in exact zeros. The caller
// holds an FpModeGuard, as the engines do.
inline void ExpectSilenceSettles(const PairRun& run, int burst, int silence, int tail) {
  std::vector<float> a = TestSignal(burst, 3, 0.9f), b = TestSignal(burst, 4, 0.9f);
  RunInPieces(run, a, b, {512});
  std::vector<float> sa(static_cast<std::size_t>(silence), 0.0f), sb = sa;
  RunInPieces(run, sa, sb, {512});
  for (int i = 0; i < silence; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    ASSERT_FALSE(IsSubnormal(sa[k]) || IsSubnormal(sb[k])) << "sample " << i;
    ASSERT_TRUE(std::isfinite(sa[k]) && std::isfinite(sb[k])) << "sample " << i;
  }
  for (int i = silence - tail; i < silence; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    ASSERT_EQ(sa[k], 0.0f) << "sample " << i;
    ASSERT_EQ(sb[k], 0.0f) << "sample " << i;
  }
}

}  // namespace qx::test
