// Delay lines: lengths from time and rate, the delay against a shifted copy of the input, and
// what SetDelay keeps. Also the look-ahead limiter's ring under a failed allocation.
#include "dsp/delay_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "dsp/lookahead_limiter.h"
#include "support/block_checks.h"

namespace {
// Number of array allocations to let through before one fails; negative: never fail.
int gArrayNewsBeforeFailure = -1;
}  // namespace

// Array allocations of this test program go through here so a test can make one fail.
void* operator new[](std::size_t size) {
  if (gArrayNewsBeforeFailure == 0) {
    gArrayNewsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (gArrayNewsBeforeFailure > 0) --gArrayNewsBeforeFailure;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qx {
namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using test::Noise;

// Runs `in` through `line` in uneven pieces and checks it comes out `delay` samples late
// (the line starts cleared).
template <typename Line>
void ExpectDelay(Line& line, int delay) {
  const int n = 813;
  const std::vector<float> in = Noise(n, static_cast<unsigned>(delay) + 1);
  std::vector<float> v(in);
  int at = 0;
  for (int len : {1, 4, 3, 0, 7, 8, 90, -1, 700}) {
    line.Process(v.data() + at, len);
    at += len > 0 ? len : 0;
  }
  ASSERT_EQ(at, n);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(v[i], i >= delay ? in[i - delay] : 0.0f) << "sample " << i << ", delay " << delay;
  }
}

TEST(DelayLine, LengthFromMillisecondsAndRate) {
  struct Case {
    float ms, rate;
    int length;
  };
  const Case cases[] = {{1.0f, 48000, 49},      {10.5f, 44100, 464},   {0.0f, 48000, 1},
                        {2.0f, 96000, 193},     {kNan, 48000, 1},      {-5.0f, 48000, 1},
                        {-kInf, 48000, 1},      {3.0f, kNan, 1},       {3.0f, -48000, 1},
                        {1e9f, 48000, 480000},  {kInf, 48000, 480000}, {20000.0f, 44100, 441000},
                        {9999.9f, 1000, 10000}, {5.0f, 0.05f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ms << " ms at " << c.rate << " Hz");
    DelayLine line;
    line.SetDelay(7.0f, 48000);  // away from the constructed time, so every case takes effect
    line.SetDelay(c.ms, c.rate);
    EXPECT_EQ(line.length, c.length);
    EXPECT_EQ(line.writeIndex, c.length - 1);
    EXPECT_EQ(line.readIndex, 0);
    if (c.length < 1000) ExpectDelay(line, c.length - 1);
  }
}

TEST(DelayLine, SetDelayKeepsWhatItCan) {
  DelayLine line;
  line.SetDelay(0.0f, 48000);  // the constructed values: nothing changes
  EXPECT_EQ(line.length, 2880);
  EXPECT_EQ(line.writeIndex, 2879);
  line.SetDelay(1.0f, 48000);
  std::vector<float> v = Noise(30, 4);
  line.Process(v.data(), 30);
  const std::vector<float> ring(line.buffer.get(), line.buffer.get() + line.length);
  line.SetDelay(1.0f, 48000);  // same time and rate: indices stay
  EXPECT_EQ(line.writeIndex, 30 + 48 - 49);
  EXPECT_EQ(line.readIndex, 30);
  line.SetDelay(1.01f, 48000);  // new time, same length: contents stay, indices restart
  EXPECT_EQ(line.length, 49);
  EXPECT_EQ(line.writeIndex, 48);
  EXPECT_EQ(line.readIndex, 0);
  EXPECT_EQ(std::vector<float>(line.buffer.get(), line.buffer.get() + 49), ring);
  line.Clear();
  for (int i = 0; i < 49; ++i) EXPECT_EQ(line.buffer[i], 0.0f);
}

TEST(DelayLine, FailedAllocationLeavesTheLineWorking) {
  DelayLine line;
  line.SetDelay(1.0f, 48000);
  std::vector<float> v = Noise(20, 6);
  line.Process(v.data(), 20);
  const float* ring = line.buffer.get();
  const int w = line.writeIndex, r = line.readIndex;
  gArrayNewsBeforeFailure = 0;
  EXPECT_THROW(line.SetDelay(5.0f, 48000), std::bad_alloc);
  EXPECT_EQ(line.buffer.get(), ring);
  EXPECT_EQ(line.length, 49);
  EXPECT_EQ(line.writeIndex, w);
  EXPECT_EQ(line.readIndex, r);
  EXPECT_EQ(line.delayMs, 1.0f);
  line.Process(v.data(), 20);  // still runs, and a retry succeeds
  line.SetDelay(5.0f, 48000);
  EXPECT_EQ(line.length, 241);

  LookaheadLimiter lim;
  lim.Step(0.5f);
  gArrayNewsBeforeFailure = 0;
  EXPECT_THROW(lim.Configure(20.5f, 100.7f, 1, 23713, 44100), std::bad_alloc);
  EXPECT_EQ(lim.delayLength, 959);
  EXPECT_EQ(lim.sampleRate, 48000);
  EXPECT_EQ(lim.writeIndex, 0);
  for (int i = 0; i < 1000; ++i) lim.Step(0.0f);
}

TEST(ShortDelayLine, LengthIsOneShorterThanADelayLineAndAtMost96) {
  struct Case {
    float ms;
    int length;
  };
  const Case cases[] = {{1.0f, 48}, {0.325f, 15}, {5.0f, 96}, {0.0f, 1},
                        {kNan, 1},  {-1.0f, 1},   {1e9f, 96}, {kInf, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    ShortDelayLine line;
    line.SetDelay(0.5f, 48000);
    line.SetDelay(c.ms, 48000);
    EXPECT_EQ(line.length, c.length);
    EXPECT_EQ(line.writeIndex, c.length);
    line.Clear();
    line.buffer[c.length] = 0.0f;
    // The first sample after the SetDelay lands in a slot that is never read.
    float first = 1.0f;
    line.Process(&first, 1);
    EXPECT_EQ(first, 0.0f);
    std::vector<float> rest(200, 0.0f);
    line.Process(rest.data(), 200);
    for (float x : rest) ASSERT_EQ(x, 0.0f);
    ExpectDelay(line, c.length - 1);
  }
}

TEST(ShortDelayLine, SameTimeAndRateKeepContentsAndIndices) {
  ShortDelayLine line;
  EXPECT_EQ(line.length, 96);
  line.SetDelay(0.0f, 48000);  // the constructed values
  EXPECT_EQ(line.length, 96);
  line.SetDelay(1.0f, 48000);
  std::vector<float> v = Noise(10, 8);
  line.Process(v.data(), 10);
  const ShortDelayLine before = line;
  line.SetDelay(1.0f, 48000);
  EXPECT_EQ(std::memcmp(&before, &line, sizeof line), 0);
}

}  // namespace
}  // namespace qx
