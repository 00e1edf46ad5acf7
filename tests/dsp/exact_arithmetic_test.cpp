// The build must round every product and sum on its own: a fused a*b+c would change results
// that the library promises to the bit, even in code built for processors that have FMA.
#include <gtest/gtest.h>

namespace {

__attribute__((target("fma"), noinline)) float MultiplyAdd(float a, float b, float c) {
  return a * b + c;
}

TEST(ExactArithmetic, ProductAndSumAreRoundedSeparately) {
  if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "no FMA on this processor";
  // (1 + 2^-12)^2 - (1 + 2^-11) is 2^-24 when fused and 0 when the product is rounded first.
  volatile float a = 1.0f + 0x1p-12f;
  volatile float c = -(1.0f + 0x1p-11f);
  EXPECT_EQ(MultiplyAdd(a, a, c), 0.0f);
}

}  // namespace
