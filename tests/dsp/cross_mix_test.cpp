// Cross-mix: each buffer gets the other's input times one coefficient, over any length.
#include "dsp/cross_mix.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/block_checks.h"
#include "support/guarded_buffer.h"

namespace qx {
namespace {

TEST(CrossMix, EachSideReceivesTheOtherInputScaled) {
  // Longer than the 2048-frame scratch the mix was once limited to.
  constexpr int n = 5003;
  const std::vector<float> a0 = test::TestSignal(n, 1), b0 = test::TestSignal(n, 2);
  for (float k : {0.0f, 0.35f, -1.0f}) {
    test::GuardedBuffer a(n, 1), b(n, 3);
    for (int i = 0; i < n; ++i) {
      a[i] = a0[static_cast<std::size_t>(i)];
      b[i] = b0[static_cast<std::size_t>(i)];
    }
    CrossMix(&k, a.data(), b.data(), n);
    for (int i = 0; i < n; ++i) {
      const double x = a0[static_cast<std::size_t>(i)], y = b0[static_cast<std::size_t>(i)];
      ASSERT_NEAR(a[i], x + k * y, 1e-6) << k << " at " << i;
      ASSERT_NEAR(b[i], y + k * x, 1e-6) << k << " at " << i;
      if (k == 0.0f) {
        ASSERT_EQ(a[i], a0[static_cast<std::size_t>(i)]);
        ASSERT_EQ(b[i], b0[static_cast<std::size_t>(i)]);
      }
    }
    EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact());
  }
}

TEST(CrossMix, OppositeCoefficientCancelsEqualChannels) {
  const float k = -1.0f;
  std::vector<float> a = test::TestSignal(813, 5), b = a;
  CrossMix(&k, a.data(), b.data(), 813);
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(a[i] == 0.0f && b[i] == 0.0f) << i;
  // One buffer passed as both: it takes the other side's input twice.
  std::vector<float> v = test::TestSignal(813, 5);
  const std::vector<float> v0 = v;
  const float half = 0.5f;
  CrossMix(&half, v.data(), v.data(), 813);
  for (std::size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(v[i], 2.0 * v0[i], 1e-6) << i;
}

TEST(CrossMix, CountOfZeroOrLessTouchesNothing) {
  const float k = 0.5f;
  float a[2] = {1.0f, 2.0f}, b[2] = {3.0f, 4.0f};
  CrossMix(&k, a, b, 0);
  CrossMix(&k, a, b, -5);
  EXPECT_TRUE(a[0] == 1.0f && a[1] == 2.0f && b[0] == 3.0f && b[1] == 4.0f);
}

}  // namespace
}  // namespace qx
