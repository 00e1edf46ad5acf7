#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>

#include "pass_test_support.h"
#include "support/guarded_buffer.h"
#include "transform/passes/passes.h"

namespace qx::test {
namespace {

using PassesParam = std::tuple<int, int, std::size_t, bool>;  // log2 n, mode, offset, inverse

class ComplexPassesTest : public ::testing::TestWithParam<PassesParam> {};

// Bit-reversed input in, the DFT out (interleaved for mode 1, QuadSplitLayout otherwise):
// against the double-precision DFT and bit for bit against the scalar evaluation, with guard
// zones, and work used exactly when data is not 16-byte aligned.
TEST_P(ComplexPassesTest, MatchesReferenceInEitherLayout) {
  const auto [c, mode, offset, inverse] = GetParam();
  const std::size_t n = std::size_t{1} << c;
  const std::vector<float> x = RandomFloats(2 * n, 2000u + static_cast<unsigned>(c));
  const std::vector<float> reversed = BitReversed(x.data(), n);

  GuardedBuffer data(2 * n, offset);
  GuardedBuffer work(2 * n);
  std::memcpy(data.data(), reversed.data(), 8 * n);
  const std::vector<float> tw = StageTwiddles(c);
  auto run = inverse ? ComplexInversePasses : ComplexForwardPasses;
  run(data.data(), static_cast<unsigned>(n), tw.data(), work.data(), mode);

  const std::vector<float> got = mode == 1 ? std::vector<float>(data.data(), data.data() + 2 * n)
                                           : SplitToInterleaved(data.data(), n);
  EXPECT_LE(RelativeRmsError(got.data(), ReferenceTransform(x.data(), n, inverse)), 1e-6);

  const std::vector<float> model = ScalarPassModel::Run(reversed.data(), n, tw, inverse, true);
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < 2 * n; ++i) mismatches += got[i] != model[i];
  EXPECT_EQ(mismatches, 0u);

  EXPECT_TRUE(data.GuardsIntact());
  EXPECT_TRUE(work.GuardsIntact());
  EXPECT_EQ(!Untouched(work), offset % 4 != 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComplexPassesTest,
                         ::testing::Combine(::testing::Range(6, 17), ::testing::Values(1, 0, 2),
                                            ::testing::Values(std::size_t{0}, std::size_t{1},
                                                              std::size_t{2}),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<PassesParam>& p) {
                           std::string name = "N";
                           name += std::to_string(1 << std::get<0>(p.param));
                           name += "_Mode";
                           name += std::to_string(std::get<1>(p.param));
                           name += "_Offset";
                           name += std::to_string(std::get<2>(p.param));
                           name += std::get<3>(p.param) ? "_Inverse" : "_Forward";
                           return name;
                         });

// Both cores run the same first-stage values and the same later stages, so the passes on
// bit-reversed data reproduce the mid-size transform exactly.
TEST(ComplexPassesTest, Mode1EqualsMidSizeTransformBitForBit) {
  for (int c = 6; c <= 15; ++c) {
    const std::size_t n = std::size_t{1} << c;
    const std::vector<float> x = RandomFloats(2 * n, 3000u + static_cast<unsigned>(c));
    const std::vector<float> tw = StageTwiddles(c);
    const std::vector<std::int32_t> brt = BitReverseTable(c);
    for (bool inverse : {false, true}) {
      GuardedBuffer mid(2 * n);
      GuardedBuffer passes(2 * n);
      const std::vector<float> reversed = BitReversed(x.data(), n);
      std::memcpy(passes.data(), reversed.data(), 8 * n);
      (inverse ? ComplexInverseMid : ComplexForwardMid)(
          x.data(), mid.data(), static_cast<unsigned>(n), tw.data(), brt.data(), nullptr);
      (inverse ? ComplexInversePasses : ComplexForwardPasses)(
          passes.data(), static_cast<unsigned>(n), tw.data(), nullptr, 1);
      EXPECT_EQ(std::memcmp(mid.data(), passes.data(), 8 * n), 0) << "n = " << n;
    }
  }
}

// The scaled inverse passes give the bits of the plain ones followed by scale * value, in
// both layouts and from aligned and unaligned data, with a scale that is not a power of two.
TEST(ComplexPassesTest, ScaledInverseEqualsUnscaledThenMultipliedBitForBit) {
  for (int c = 6; c <= 16; ++c) {
    const std::size_t n = std::size_t{1} << c;
    const float scale = 1.0f / std::sqrt(static_cast<float>(2 * n));
    const std::vector<float> reversed =
        BitReversed(RandomFloats(2 * n, 5000u + static_cast<unsigned>(c)).data(), n);
    const std::vector<float> tw = StageTwiddles(c);
    for (const int mode : {1, 0}) {
      for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
        GuardedBuffer plain(2 * n, offset);
        GuardedBuffer scaled(2 * n, offset);
        GuardedBuffer work(2 * n);
        std::memcpy(plain.data(), reversed.data(), 8 * n);
        std::memcpy(scaled.data(), reversed.data(), 8 * n);
        ComplexInversePasses(plain.data(), static_cast<unsigned>(n), tw.data(), work.data(), mode);
        ComplexInversePassesScaled(scaled.data(), static_cast<unsigned>(n), tw.data(),
                                   work.data(), mode, scale);
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < 2 * n; ++i) {
          mismatches += scaled.data()[i] != scale * plain.data()[i];
        }
        EXPECT_EQ(mismatches, 0u) << "n = " << n << " mode " << mode << " offset " << offset;
        EXPECT_TRUE(scaled.GuardsIntact());
        EXPECT_TRUE(work.GuardsIntact());
      }
    }
  }
}

}  // namespace
}  // namespace qx::test
