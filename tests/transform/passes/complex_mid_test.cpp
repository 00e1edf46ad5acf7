/*
 * Runs the complex forward, inverse and scaled inverse transforms for n = 2^c, c from 3 to 16,
 * over five arrangements of src and dst. The unscaled results are judged against a
 * double-precision DFT and a scalar model. The scaled ones are compared with the plain inverse of
 * the same input, so their correctness rests on the first suite. One placement table drives both
 * suites: it sets the buffer offsets, the test names and whether work should be touched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>

#include "pass_test_support.h"
#include "support/guarded_buffer.h"
#include "transform/passes/passes.h"

namespace qx::test {
namespace {

// Where src and dst sit: offsets in floats from 16-byte alignment, and whether they are one.
enum class Placement { kOutOfPlace, kInPlace, kDstUnaligned, kSrcUnaligned, kInPlaceUnaligned };

// When inPlace is set, dst is src's own pointer, so srcOffset decides the alignment of both and
// dstOffset merely repeats it.
struct PlacementInfo {
  const char* name;
  bool inPlace;
  std::size_t srcOffset;
  std::size_t dstOffset;
};

PlacementInfo Info(Placement p) {
  switch (p) {
    case Placement::kOutOfPlace:
      return {"OutOfPlace", false, 0, 0};
    case Placement::kInPlace:
      return {"InPlace", true, 0, 0};
    case Placement::kDstUnaligned:
      return {"DstUnaligned", false, 0, 1};
    case Placement::kSrcUnaligned:
      return {"SrcUnaligned", false, 1, 0};
    case Placement::kInPlaceUnaligned:
      return {"InPlaceUnaligned", true, 2, 2};
  }
  // Reached only by a value outside the enumerators. With no default label, compilers can still
  // warn when a new placement is left out of the switch.
  return {};
}

// GoogleTest finds this overload by argument-dependent lookup and prints the name in parameter
// dumps.
void PrintTo(Placement p, std::ostream* os) { *os << Info(p).name; }

using MidParam = std::tuple<int, Placement, bool>;  // log2 n, placement, inverse

class ComplexMidTest : public ::testing::TestWithParam<MidParam> {};

// Against the double-precision DFT, against the scalar evaluation of the butterflies bit for
// bit, with guard zones around src, dst and work, and work used exactly when it must be.
TEST_P(ComplexMidTest, MatchesReferenceAndStaysInItsBuffers) {
  const auto [c, placement, inverse] = GetParam();
  const std::size_t n = std::size_t{1} << c;
  const PlacementInfo info = Info(placement);
  // x stays the untouched original: the reference, the model and the src check read it, because an
  // in-place run overwrites src. For c = 5 it holds 64 floats, the 256 bytes (8 * n) copied below.
  const std::vector<float> x = RandomFloats(2 * n, 1000u + static_cast<unsigned>(c));

  GuardedBuffer src(2 * n, info.srcOffset);
  GuardedBuffer dstBuffer(2 * n, info.dstOffset);
  GuardedBuffer work(2 * n);
  std::memcpy(src.data(), x.data(), 8 * n);
  float* dst = info.inPlace ? src.data() : dstBuffer.data();

  // Tables in allocations of their exact size; none for the sizes that read none.
  const std::vector<float> tw = c >= 4 ? StageTwiddles(c) : std::vector<float>();
  const std::vector<std::int32_t> brt = c >= 5 ? BitReverseTable(c) : std::vector<std::int32_t>();
  auto run = inverse ? ComplexInverseMid : ComplexForwardMid;
  // Null stands in for whatever a size does without: c = 3 gets no pointers besides src and dst, c
  // = 4 gets only tw, and c = 5 and up get all three.
  run(src.data(), dst, static_cast<unsigned>(n), c >= 4 ? tw.data() : nullptr,
      c >= 5 ? brt.data() : nullptr, c >= 5 ? work.data() : nullptr);

  const std::vector<double> want = ReferenceTransform(x.data(), n, inverse);
  EXPECT_LE(RelativeRmsError(dst, want), 1e-6);

  // Run8 takes no twiddles, as tw is empty at c = 3. The final false means x is in natural order,
  // not already bit-reversed.
  const std::vector<float> model = c == 3 ? ScalarPassModel::Run8(x.data(), inverse)
                                          : ScalarPassModel::Run(x.data(), n, tw, inverse, false);
  // Counting gives one failure per run instead of up to 131072 at c = 16.
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < 2 * n; ++i) mismatches += dst[i] != model[i];
  EXPECT_EQ(mismatches, 0u);

  EXPECT_TRUE(src.GuardsIntact());
  EXPECT_TRUE(dstBuffer.GuardsIntact());
  EXPECT_TRUE(work.GuardsIntact());
  if (!info.inPlace) {
    EXPECT_EQ(std::memcmp(src.data(), x.data(), 8 * n), 0);
  }
  // Only dst's alignment matters here: offset 1 is 4 bytes off a 16-byte boundary and needs work,
  // while kSrcUnaligned has dst offset 0 and must leave it untouched. Below c = 5 work was never
  // passed, so it must be untouched too.
  const bool workExpected = c >= 5 && (info.inPlace || info.dstOffset % 4 != 0);
  EXPECT_EQ(!Untouched(work), workExpected);
}

// Range excludes its end, so c stops at 16: 14 sizes, 5 placements and 2 directions make 140
// tests.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ComplexMidTest,
    ::testing::Combine(::testing::Range(3, 17),
                       ::testing::Values(Placement::kOutOfPlace, Placement::kInPlace,
                                         Placement::kDstUnaligned, Placement::kSrcUnaligned,
                                         Placement::kInPlaceUnaligned),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<MidParam>& p) {
      // Names must be unique within the suite and hold only letters, digits and underscores, for
      // example N8_OutOfPlace_Forward.
      std::string name = "N";
      name += std::to_string(1 << std::get<0>(p.param));
      name += '_';
      name += Info(std::get<1>(p.param)).name;
      name += std::get<2>(p.param) ? "_Inverse" : "_Forward";
      return name;
    });

using ScaledParam = std::tuple<int, Placement>;  // log2 n, placement

class ComplexInverseMidScaledTest : public ::testing::TestWithParam<ScaledParam> {};

// The scaled inverse gives the bits of the plain one followed by scale * value, for the
// drivers' 1/(2n) and 1/sqrt(2n) (the latter not a power of two, so a product taken at any
// other stage would round differently), with the plain one's guard and work behaviour.
TEST_P(ComplexInverseMidScaledTest, EqualsUnscaledThenMultipliedBitForBit) {
  const auto [c, placement] = GetParam();
  const std::size_t n = std::size_t{1} << c;
  const PlacementInfo info = Info(placement);
  const std::vector<float> x = RandomFloats(2 * n, 4000u + static_cast<unsigned>(c));
  const std::vector<float> tw = c >= 4 ? StageTwiddles(c) : std::vector<float>();
  const std::vector<std::int32_t> brt = c >= 5 ? BitReverseTable(c) : std::vector<std::int32_t>();
  const float* twp = c >= 4 ? tw.data() : nullptr;
  const std::int32_t* brtp = c >= 5 ? brt.data() : nullptr;

  std::vector<float> plain(2 * n);
  // plain is an ordinary vector with no alignment arranged here, so the baseline run gets a work
  // buffer in case its dst needs one.
  GuardedBuffer plainWork(2 * n);
  ComplexInverseMid(x.data(), plain.data(), static_cast<unsigned>(n), twp, brtp,
                    c >= 5 ? plainWork.data() : nullptr);

  const float realN = static_cast<float>(2 * n);
  // c = 3 gives 1/16 and 1/4; c = 4 gives 1/32 and about 0.177, which is inexact in binary. 2n is
  // at most 131072, so realN is exact.
  for (const float scale : {1.0f / realN, 1.0f / std::sqrt(realN)}) {
    // Fresh buffers for each scale: an in-place run destroys src, and a work area already written
    // would spoil the untouched check.
    GuardedBuffer src(2 * n, info.srcOffset);
    GuardedBuffer dstBuffer(2 * n, info.dstOffset);
    GuardedBuffer work(2 * n);
    std::memcpy(src.data(), x.data(), 8 * n);
    float* dst = info.inPlace ? src.data() : dstBuffer.data();
    ComplexInverseMidScaled(src.data(), dst, static_cast<unsigned>(n), twp, brtp,
                            c >= 5 ? work.data() : nullptr, scale);

    std::size_t mismatches = 0;
    // plain came from an out-of-place run, so this also requires that placement leaves the result
    // unchanged.
    for (std::size_t i = 0; i < 2 * n; ++i) mismatches += dst[i] != scale * plain[i];
    EXPECT_EQ(mismatches, 0u) << "scale " << scale;
    EXPECT_TRUE(src.GuardsIntact());
    EXPECT_TRUE(dstBuffer.GuardsIntact());
    EXPECT_TRUE(work.GuardsIntact());
    if (!info.inPlace) {
      EXPECT_EQ(std::memcmp(src.data(), x.data(), 8 * n), 0);
    }
    const bool workExpected = c >= 5 && (info.inPlace || info.dstOffset % 4 != 0);
    EXPECT_EQ(!Untouched(work), workExpected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ComplexInverseMidScaledTest,
    ::testing::Combine(::testing::Range(3, 17),
                       ::testing::Values(Placement::kOutOfPlace, Placement::kInPlace,
                                         Placement::kDstUnaligned, Placement::kSrcUnaligned,
                                         Placement::kInPlaceUnaligned)),
    [](const ::testing::TestParamInfo<ScaledParam>& p) {
      std::string name = "N";
      name += std::to_string(1 << std::get<0>(p.param));
      name += '_';
      name += Info(std::get<1>(p.param)).name;
      return name;
    });

}  // namespace
}  // namespace qx::test
