// The complex passes and mid-size transforms of the SSSE3, in-order and SSE4.1 variants (one
// family, radix-4 stages first): against the double-precision DFT and bit for bit against the
// scalar evaluation under their plan, in every placement and layout; bit for bit the VariantSse2
// members where the two plans agree; the scaled inverses exactly the unscaled ones times the
// factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "pass_test_support.h"
#include "support/guarded_buffer.h"
#include "support/variant_cpu.h"
#include "transform/passes/passes.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/variant.h"

namespace qx::test {
namespace {

using MidFn = void (*)(const float*, float*, unsigned, const float*, const std::int32_t*, void*);
using MidScaledFn = void (*)(const float*, float*, unsigned, const float*, const std::int32_t*,
                             void*, float);
using PassesFn = void (*)(float*, unsigned, const float*, void*, std::int32_t);
using PassesScaledFn = void (*)(float*, unsigned, const float*, void*, std::int32_t, float);

struct Family {
  const char* name;
  int slot;
  StageTwiddleBuilder build;
  MidFn forwardMid, inverseMid;
  MidScaledFn inverseMidScaled;
  PassesFn forwardPasses, inversePasses;
  PassesScaledFn inversePassesScaled;
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

const Family kFamilies[] = {
    {"Ssse3", kSlotSsse3, BuildStageTwiddlesV2, ComplexForwardMidV2, ComplexInverseMidV2,
     ComplexInverseMidScaledV2, ComplexForwardPassesV2, ComplexInversePassesV2,
     ComplexInversePassesScaledV2},
    {"Sse2InOrder", kSlotSse2InOrder, BuildStageTwiddlesV3, ComplexForwardMidV3,
     ComplexInverseMidV3, ComplexInverseMidScaledV3, ComplexForwardPassesV3, ComplexInversePassesV3,
     ComplexInversePassesScaledV3},
    {"Sse41", kSlotSse41, BuildStageTwiddlesV2, ComplexForwardMidV4, ComplexInverseMidV4,
     ComplexInverseMidScaledV4, ComplexForwardPassesV4, ComplexInversePassesV4,
     ComplexInversePassesScaledV4},
};

class PassFamily : public ::testing::TestWithParam<Family> {
 protected:
  void SetUp() override {
    if (!VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
  const Family& f = GetParam();
};

std::size_t Mismatches(const float* a, const float* b, std::size_t count) {
  std::size_t m = 0;
  for (std::size_t i = 0; i < count; ++i) m += std::memcmp(a + i, b + i, 4) != 0;
  return m;
}

// Placements of src and dst (float offsets from alignment) and whether work must be used.
struct Placement {
  const char* name;
  bool inPlace;
  std::size_t srcOffset, dstOffset;
  bool usesWork;
};
constexpr Placement kPlacements[] = {{"out of place", false, 0, 0, false},
                                     {"in place", true, 0, 0, true},
                                     {"dst unaligned", false, 0, 1, true},
                                     {"src unaligned", false, 1, 0, false},
                                     {"in place unaligned", true, 2, 2, true}};

// n = 8 to 131072, both directions, every placement (src unaligned from 1024 on takes the narrow
// first stage): the DFT within rounding, the scalar evaluation of the family's plan bit for bit,
// nothing written outside src, dst and (only when it must be) work.
TEST_P(PassFamily, MidSizeMatchesReferenceAndModelInEveryPlacement) {
  for (int c = 3; c <= 17; ++c) {
    const std::size_t n = std::size_t{1} << c;
    const std::vector<float> x = RandomFloats(2 * n, 100u + static_cast<unsigned>(c));
    const std::vector<float> tw = c >= 4 ? StageTwiddles(c, f.build) : std::vector<float>();
    const std::vector<std::int32_t> brt = c >= 4 ? BitReverseTable(c) : std::vector<std::int32_t>();
    for (bool inverse : {false, true}) {
      const std::vector<float> model =
          c == 3 ? ScalarPassModel::Run8(x.data(), inverse)
                 : ScalarPassModel::Run(x.data(), n, tw, inverse, false, PassPlanFourFirst(c));
      const auto want = ReferenceTransform(x.data(), n, inverse);
      for (const Placement& p : kPlacements) {
        SCOPED_TRACE(::testing::Message()
                     << "n " << n << (inverse ? " inverse " : " forward ") << p.name);
        GuardedBuffer src(2 * n, p.srcOffset), dstBuffer(2 * n, p.dstOffset), work(2 * n);
        std::memcpy(src.data(), x.data(), 8 * n);
        float* dst = p.inPlace ? src.data() : dstBuffer.data();
        (inverse ? f.inverseMid : f.forwardMid)(src.data(), dst, static_cast<unsigned>(n),
                                                tw.data(), brt.data(), work.data());
        EXPECT_LE(RelativeRmsError(dst, want), 1e-6);
        EXPECT_EQ(Mismatches(dst, model.data(), 2 * n), 0u);
        if (!p.inPlace) {
          EXPECT_EQ(std::memcmp(src.data(), x.data(), 8 * n), 0) << "src written";
        }
        EXPECT_TRUE(src.GuardsIntact() && dstBuffer.GuardsIntact() && work.GuardsIntact());
        // 8 and 16 points run in registers.
        if (c >= 5) {
          EXPECT_EQ(!Untouched(work), p.usesWork);
        }
      }
    }
  }
}

// Bit-reversed data in, n = 64 to 131072: mode 1 gives the mid-size result bit for bit
// (interleaved), every other mode the same numbers in QuadSplitLayout; data only 8- or 4-byte
// aligned goes through work with the same bits.
TEST_P(PassFamily, PassesEqualTheMidSizeTransformInEveryModeAndAlignment) {
  for (int c = 6; c <= 17; ++c) {
    const std::size_t n = std::size_t{1} << c;
    const std::vector<float> x = RandomFloats(2 * n, 200u + static_cast<unsigned>(c));
    const std::vector<float> reversed = BitReversed(x.data(), n);
    const std::vector<float> tw = StageTwiddles(c, f.build);
    const std::vector<std::int32_t> brt = BitReverseTable(c);
    for (bool inverse : {false, true}) {
      GuardedBuffer mid(2 * n);
      (inverse ? f.inverseMid : f.forwardMid)(x.data(), mid.data(), static_cast<unsigned>(n),
                                              tw.data(), brt.data(), nullptr);
      for (int mode : {1, 0, 2, -1}) {
        for (std::size_t offset : {0u, 1u, 2u}) {
          SCOPED_TRACE(::testing::Message() << "n " << n << (inverse ? " inverse" : " forward")
                                            << " mode " << mode << " offset " << offset);
          GuardedBuffer data(2 * n, offset), work(2 * n);
          std::memcpy(data.data(), reversed.data(), 8 * n);
          (inverse ? f.inversePasses : f.forwardPasses)(data.data(), static_cast<unsigned>(n),
                                                        tw.data(), work.data(), mode);
          const std::vector<float> got = mode == 1
                                             ? std::vector<float>(data.data(), data.data() + 2 * n)
                                             : SplitToInterleaved(data.data(), n);
          EXPECT_EQ(Mismatches(got.data(), mid.data(), 2 * n), 0u);
          EXPECT_TRUE(data.GuardsIntact() && work.GuardsIntact());
          EXPECT_EQ(!Untouched(work), offset % 4 != 0);
        }
      }
    }
  }
}

// Where the two stage plans coincide (n = 8 to 64, 2048, 16384, 65536), each family with its
// own table gives the VariantSse2 members' bits, mid-size and passes, both directions.
TEST_P(PassFamily, EqualsTheSse2MembersWhereThePlansAgree) {
  for (int c : {3, 4, 5, 6, 11, 14, 16}) {
    const std::size_t n = std::size_t{1} << c;
    const std::vector<float> x = RandomFloats(2 * n, 300u + static_cast<unsigned>(c));
    const std::vector<float> mine = c >= 4 ? StageTwiddles(c, f.build) : std::vector<float>();
    const std::vector<float> theirs = c >= 4 ? StageTwiddles(c) : std::vector<float>();
    const std::vector<std::int32_t> brt = c >= 4 ? BitReverseTable(c) : std::vector<std::int32_t>();
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << (inverse ? " inverse" : " forward"));
      std::vector<float> a(2 * n), b(2 * n);
      (inverse ? f.inverseMid : f.forwardMid)(x.data(), a.data(), static_cast<unsigned>(n),
                                              mine.data(), brt.data(), nullptr);
      (inverse ? ComplexInverseMid : ComplexForwardMid)(
          x.data(), b.data(), static_cast<unsigned>(n), theirs.data(), brt.data(), nullptr);
      EXPECT_EQ(Mismatches(a.data(), b.data(), 2 * n), 0u) << "mid-size";
      if (c < 6) continue;
      for (int mode : {1, 0}) {
        a = b = BitReversed(x.data(), n);
        (inverse ? f.inversePasses : f.forwardPasses)(a.data(), static_cast<unsigned>(n),
                                                      mine.data(), nullptr, mode);
        (inverse ? ComplexInversePasses : ComplexForwardPasses)(b.data(), static_cast<unsigned>(n),
                                                                theirs.data(), nullptr, mode);
        EXPECT_EQ(Mismatches(a.data(), b.data(), 2 * n), 0u) << "passes mode " << mode;
      }
    }
  }
}

// The scaled inverses: the unscaled bits, then scale * value, for a factor that is not a power
// of two, mid-size (in place, as the driver calls it) and passes in both layouts.
TEST_P(PassFamily, ScaledInversesEqualUnscaledThenMultipliedBitForBit) {
  for (int c : {6, 9, 12, 15, 17}) {
    const std::size_t n = std::size_t{1} << c;
    const float scale = 1.0f / std::sqrt(static_cast<float>(2 * n));
    const std::vector<float> x = RandomFloats(2 * n, 400u + static_cast<unsigned>(c));
    const std::vector<float> tw = StageTwiddles(c, f.build);
    const std::vector<std::int32_t> brt = BitReverseTable(c);
    std::vector<float> work(2 * n + 16);
    float* w = AlignUp64(work.data());
    std::vector<float> plain = x, scaled = x;
    f.inverseMid(plain.data(), plain.data(), static_cast<unsigned>(n), tw.data(), brt.data(), w);
    f.inverseMidScaled(scaled.data(), scaled.data(), static_cast<unsigned>(n), tw.data(),
                       brt.data(), w, scale);
    for (float& v : plain) v = scale * v;
    EXPECT_EQ(Mismatches(plain.data(), scaled.data(), 2 * n), 0u) << "mid-size n " << n;
    for (int mode : {1, 0}) {
      plain = scaled = BitReversed(x.data(), n);
      f.inversePasses(plain.data(), static_cast<unsigned>(n), tw.data(), w, mode);
      f.inversePassesScaled(scaled.data(), static_cast<unsigned>(n), tw.data(), w, mode, scale);
      for (float& v : plain) v = scale * v;
      EXPECT_EQ(Mismatches(plain.data(), scaled.data(), 2 * n), 0u)
          << "passes n " << n << " mode " << mode;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, PassFamily, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace qx::test
