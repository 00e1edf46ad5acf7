// The split-array mid-size transforms and passes of every variant: bit for bit against the
// interleaved transform or passes (mode 1) of the same variant and direction on the same data
// and tables, against the double-precision DFT, with the bit-reversal entries they must not
// read poisoned, guard zones around every buffer and the arrays at several offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "../passes/pass_test_support.h"
#include "support/guarded_buffer.h"
#include "support/variant_cpu.h"
#include "transform/passes/passes.h"
#include "transform/passes_alt/passes_alt.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/variant.h"

namespace qx::test {
namespace {

using MidSplitFn = void (*)(const float*, const float*, float*, float*, std::int32_t, const float*,
                            const std::int32_t*, float*);
using PassesSplitFn = void (*)(float*, float*, std::int64_t, const float*, float*);
using MidFn = void (*)(const float*, float*, unsigned, const float*, const std::int32_t*, void*);
using PassesFn = void (*)(float*, unsigned, const float*, void*, std::int32_t);

struct SplitVariant {
  const char* name;
  int slot;
  StageTwiddleBuilder build;
  std::size_t tableStep;   // the mid-size first stage reads T(step), T(2 step), ...
  MidSplitFn midSplit[2];  // forward, inverse
  PassesSplitFn passesSplit[2];
  MidFn mid[2];  // the interleaved twins, same plan and tables

  PassesFn passes[2];
  std::vector<int> midOrders;
  std::vector<int> passOrders;
};

void PrintTo(const SplitVariant& v, std::ostream* os) { *os << v.name; }

const SplitVariant kVariants[] = {
    {"Sse2",
     kSlotSse2,
     BuildStageTwiddles,
     4,
     {ComplexForwardMidSplit, ComplexInverseMidSplit},
     {ComplexForwardPassesSplit, ComplexInversePassesSplit},
     {ComplexForwardMid, ComplexInverseMid},
     {ComplexForwardPasses, ComplexInversePasses},
     {3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 17, 18},
     {6, 7, 8, 9, 10, 12, 13, 17}},
    {"Ssse3",
     kSlotSsse3,
     BuildStageTwiddlesV2,
     4,
     {ComplexForwardMidSplitV2, ComplexInverseMidSplitV2},
     {ComplexForwardPassesSplitV2, ComplexInversePassesSplitV2},
     {ComplexForwardMidV2, ComplexInverseMidV2},
     {ComplexForwardPassesV2, ComplexInversePassesV2},
     {3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17},
     {6, 7, 8, 9, 11, 12, 15, 16, 17}},
    {"Sse2InOrder",
     kSlotSse2InOrder,
     BuildStageTwiddlesV3,
     4,
     {ComplexForwardMidSplitV3, ComplexInverseMidSplitV3},
     {ComplexForwardPassesSplitV3, ComplexInversePassesSplitV3},
     {ComplexForwardMidV3, ComplexInverseMidV3},
     {ComplexForwardPassesV3, ComplexInversePassesV3},
     {3, 4, 6, 7, 8, 11, 12},
     {6, 7, 8, 9, 11}},
    {"Sse41",
     kSlotSse41,
     BuildStageTwiddlesV2,
     4,
     {ComplexForwardMidSplitV4, ComplexInverseMidSplitV4},
     {ComplexForwardPassesSplitV4, ComplexInversePassesSplitV4},
     {ComplexForwardMidV4, ComplexInverseMidV4},
     {ComplexForwardPassesV4, ComplexInversePassesV4},
     {3, 4, 6, 7, 8, 11, 12},
     {6, 7, 8, 9, 11}},
    {"Avx",
     kSlotAvx,
     BuildStageTwiddlesV5,
     8,
     {ComplexForwardMidSplitV5, ComplexInverseMidSplitV5},
     {ComplexForwardPassesSplitV5, ComplexInversePassesSplitV5},
     {ComplexForwardMidV5, ComplexInverseMidV5},
     {ComplexForwardPassesV5, ComplexInversePassesV5},
     {6, 7, 8, 10, 11, 12, 13, 14, 17},
     {6, 7, 11, 12, 13, 14, 15, 18}},
    {"AvxFma",
     kSlotAvxFma,
     BuildStageTwiddlesV6,
     8,
     {ComplexForwardMidSplitV6, ComplexInverseMidSplitV6},
     {ComplexForwardPassesSplitV6, ComplexInversePassesSplitV6},
     {ComplexForwardMidV6, ComplexInverseMidV6},
     {ComplexForwardPassesV6, ComplexInversePassesV6},
     {6, 7, 8, 10, 11, 12, 13, 14, 17},
     {6, 7, 11, 12, 13, 14, 15, 18}},
};

// Where the four arrays sit: offsets in floats from 64-byte alignment; in place means the
// destination arrays are the source arrays.
struct Placement {
  const char* name;
  bool inPlace;
  std::size_t reOffset;
  std::size_t imOffset;
  std::size_t dstOffset;
};

const Placement kMidPlacements[] = {
    {"aligned", false, 0, 0, 0},    {"in place", true, 0, 0, 0}, {"dst off", false, 0, 0, 1},
    {"src re off", false, 1, 0, 0}, {"all off", false, 3, 2, 4}, {"in place off", true, 1, 2, 0},
};

// The passes' two arrays: aligned, one off, both off by different amounts.
const Placement kPassPlacements[] = {
    {"aligned", true, 0, 0, 0}, {"re off", true, 1, 0, 0}, {"both off", true, 2, 3, 0}};

// Interleaved n values from two arrays, and the conjugate of interleaved data.
std::vector<float> Interleave(const float* re, const float* im, std::size_t n) {
  std::vector<float> out(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = re[i];
    out[2 * i + 1] = im[i];
  }
  return out;
}

std::vector<float> Conjugate(std::vector<float> x) {
  for (std::size_t i = 1; i < x.size(); i += 2) x[i] = -x[i];
  return x;
}

std::size_t BitMismatches(const std::vector<float>& got, const std::vector<float>& want) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    count += std::memcmp(&got[i], &want[i], 4) != 0;
  }
  return count;
}

// The BitReverseTable with every entry but T(step), T(2 step), ... and the end mark replaced
// by another in-range offset, so a read of one of them moves data to the wrong place.
std::vector<std::int32_t> PoisonedBitReverse(const std::vector<std::int32_t>& t, std::size_t step) {
  std::vector<std::int32_t> out = t;
  const std::size_t m = t.size() - 1;
  for (std::size_t i = 0; i < m; ++i) {
    if (i == 0 || i % step != 0) out[i] = static_cast<std::int32_t>(2 * ((7 * i + 3) % m));
  }
  return out;
}

class SplitArrayTest : public ::testing::TestWithParam<SplitVariant> {
 protected:
  void SetUp() override {
    if (!VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "not on this processor";
  }
};

// One mid-size split call on x (interleaved) as the placement lays out the arrays; returns the
// result interleaved and checks every guard zone and, out of place, that the source is intact.
std::vector<float> RunMidSplit(MidSplitFn fn, const std::vector<float>& x, std::size_t n,
                               const Placement& at, const float* tw, const std::int32_t* brt,
                               GuardedBuffer& work) {
  GuardedBuffer srcRe(n, at.reOffset), srcIm(n, at.imOffset);
  GuardedBuffer dstRe(n, at.dstOffset), dstIm(n, at.dstOffset + 2);
  for (std::size_t i = 0; i < n; ++i) {
    srcRe[i] = x[2 * i];
    srcIm[i] = x[2 * i + 1];
  }
  float* outRe = at.inPlace ? srcRe.data() : dstRe.data();
  float* outIm = at.inPlace ? srcIm.data() : dstIm.data();
  fn(srcRe.data(), srcIm.data(), outRe, outIm, static_cast<std::int32_t>(n), tw, brt, work.data());
  EXPECT_TRUE(srcRe.GuardsIntact() && srcIm.GuardsIntact());
  EXPECT_TRUE(dstRe.GuardsIntact() && dstIm.GuardsIntact());
  EXPECT_TRUE(work.GuardsIntact());
  if (!at.inPlace) {
    EXPECT_EQ(Interleave(srcRe.data(), srcIm.data(), n), x) << "source changed";
  }
  return Interleave(outRe, outIm, n);
}

// Each order of the variant, both directions: the interleaved twin's bits, the DFT within rounding,
// and the inverse as the conjugated forward transform of the conjugate. The tables' unread entries
// are poisoned; for n = 8 both tables and the work area are nothing but poison, and the work area
// stays untouched.
TEST_P(SplitArrayTest, MidSizeMatchesInterleavedAndDft) {
  const SplitVariant& variant = GetParam();
  for (const int c : variant.midOrders) {
    for (const Placement& at : kMidPlacements) {
      SCOPED_TRACE("n = 2^" + std::to_string(c) + ", " + at.name);
      const std::size_t n = std::size_t{1} << c;
      const std::vector<float> x = RandomFloats(2 * n, 500u + static_cast<unsigned>(c));
      std::vector<float> tw(8, 1e30f);
      std::vector<std::int32_t> brt(8, 1 << 20), poisoned = brt;
      if (n > 8) {
        tw = StageTwiddles(c, variant.build);
        brt = BitReverseTable(c);
        poisoned = PoisonedBitReverse(brt, variant.tableStep);
      }
      std::vector<float> got[2];
      for (int inverse = 0; inverse < 2; ++inverse) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        GuardedBuffer work(2 * n);
        got[inverse] =
            RunMidSplit(variant.midSplit[inverse], x, n, at, tw.data(), poisoned.data(), work);
        if (n == 8) {
          EXPECT_TRUE(Untouched(work));
        }
        EXPECT_LE(RelativeRmsError(got[inverse].data(), ReferenceTransform(x.data(), n, inverse)),
                  1e-6);
        GuardedBuffer twinWork(2 * n);
        std::vector<float> want(2 * n);
        variant.mid[inverse](x.data(), want.data(), static_cast<unsigned>(n), tw.data(), brt.data(),
                             twinWork.data());
        EXPECT_EQ(BitMismatches(got[inverse], want), 0u);
      }
      GuardedBuffer work(2 * n);
      const std::vector<float> forwardOfConj =
          RunMidSplit(variant.midSplit[0], Conjugate(x), n, at, tw.data(), poisoned.data(), work);
      EXPECT_EQ(BitMismatches(got[1], Conjugate(forwardOfConj)), 0u);
    }
  }
}

// Each order, both directions, on bit-reversed arrays: the interleaved passes in mode 1 bit for
// bit and the DFT within rounding; after the VariantSse2 forward
// member the work area holds the result too.
TEST_P(SplitArrayTest, PassesMatchInterleavedModeOneAndDft) {
  const SplitVariant& variant = GetParam();
  for (const int c : variant.passOrders) {
    for (const Placement& at : kPassPlacements) {
      SCOPED_TRACE("n = 2^" + std::to_string(c) + ", " + at.name);
      const std::size_t n = std::size_t{1} << c;
      const std::vector<float> x = RandomFloats(2 * n, 700u + static_cast<unsigned>(c));
      const std::vector<float> reversed = BitReversed(x.data(), n);
      const std::vector<float> tw = StageTwiddles(c, variant.build);
      for (int inverse = 0; inverse < 2; ++inverse) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        GuardedBuffer re(n, at.reOffset), im(n, at.imOffset), work(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
          re[i] = reversed[2 * i];
          im[i] = reversed[2 * i + 1];
        }
        variant.passesSplit[inverse](re.data(), im.data(), static_cast<std::int64_t>(n), tw.data(),
                                     work.data());
        EXPECT_TRUE(re.GuardsIntact() && im.GuardsIntact() && work.GuardsIntact());
        const std::vector<float> got = Interleave(re.data(), im.data(), n);
        if (variant.slot == kSlotSse2 && !inverse) {
          // This member finishes in the work area and copies the result out.
          EXPECT_EQ(BitMismatches(SplitToInterleaved(work.data(), n), got), 0u);
        }
        EXPECT_LE(RelativeRmsError(got.data(), ReferenceTransform(x.data(), n, inverse)), 1e-6);
        GuardedBuffer data(2 * n), twinWork(2 * n);
        std::memcpy(data.data(), reversed.data(), 8 * n);
        variant.passes[inverse](data.data(), static_cast<unsigned>(n), tw.data(), twinWork.data(),
                                1);
        EXPECT_EQ(BitMismatches(got, std::vector<float>(data.data(), data.data() + 2 * n)), 0u);
      }
    }
  }
}

std::string VariantName(const ::testing::TestParamInfo<SplitVariant>& p) { return p.param.name; }

INSTANTIATE_TEST_SUITE_P(Variants, SplitArrayTest, ::testing::ValuesIn(kVariants), VariantName);

// The VariantSsse3 code serves VariantSse2InOrder and VariantSse41 unchanged, and the two
// builders lay out the same table: the three members give the same bits.
TEST(SplitArraySsse3Code, MembersV2ToV4Agree) {
  if (!VariantRunsHere(kSlotSsse3) || !VariantRunsHere(kSlotSse41)) GTEST_SKIP();
  for (const int c : {4, 5, 7, 8, 11, 16}) {
    SCOPED_TRACE("n = 2^" + std::to_string(c));
    const std::size_t n = std::size_t{1} << c;
    const std::vector<float> x = RandomFloats(2 * n, 900u + static_cast<unsigned>(c));
    const std::vector<float> tw = StageTwiddles(c, BuildStageTwiddlesV2);
    EXPECT_EQ(tw, StageTwiddles(c, BuildStageTwiddlesV3));
    const std::vector<std::int32_t> brt = BitReverseTable(c);
    const MidSplitFn mids[] = {ComplexForwardMidSplitV2, ComplexForwardMidSplitV3,
                               ComplexForwardMidSplitV4};
    const PassesSplitFn passes[] = {ComplexInversePassesSplitV2, ComplexInversePassesSplitV3,
                                    ComplexInversePassesSplitV4};
    std::vector<float> first[2];
    for (int m = 0; m < 3; ++m) {
      GuardedBuffer work(2 * n);
      const std::vector<float> mid =
          RunMidSplit(mids[m], x, n, kMidPlacements[0], tw.data(), brt.data(), work);
      std::vector<float> re(n), im(n);
      for (std::size_t i = 0; i < n; ++i) {
        re[i] = x[2 * i];
        im[i] = x[2 * i + 1];
      }
      if (c >= 6)
        passes[m](re.data(), im.data(), static_cast<std::int64_t>(n), tw.data(), work.data());
      const std::vector<float> pass = Interleave(re.data(), im.data(), n);
      if (m == 0) {
        first[0] = mid;
        first[1] = pass;
      } else {
        EXPECT_EQ(BitMismatches(mid, first[0]), 0u) << "member " << m + 2;
        EXPECT_EQ(BitMismatches(pass, first[1]), 0u) << "member " << m + 2;
      }
    }
  }
}

}  // namespace
}  // namespace qx::test
