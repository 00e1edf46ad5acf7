// The 256-bit mid-size transforms and passes (VariantAvx, VariantAvxFma): against the scalar
// evaluation of the AVX stage plan bit for bit (std::fma where VariantAvxFma fuses), against
// the double-precision DFT, the reads of the bit-reversal table they are limited to, and the
// work buffer used exactly when it must be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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

struct Variant256 {
  const char* name;
  int slot;
  bool fused;
  StageTwiddleBuilder build;
  MidFn forwardMid;
  MidFn inverseMid;
  MidScaledFn inverseMidScaled;
  PassesFn forwardPasses;
  PassesFn inversePasses;
};

void PrintTo(const Variant256& v, std::ostream* os) { *os << v.name; }

const Variant256 kVariants[] = {
    {"Avx", kSlotAvx, false, BuildStageTwiddlesV5, ComplexForwardMidV5, ComplexInverseMidV5,
     ComplexInverseMidScaledV5, ComplexForwardPassesV5, ComplexInversePassesV5},
    {"AvxFma", kSlotAvxFma, true, BuildStageTwiddlesV6, ComplexForwardMidV6, ComplexInverseMidV6,
     ComplexInverseMidScaledV6, ComplexForwardPassesV6, ComplexInversePassesV6},
};

// The AVX plans, first stage included, for c = 6 .. 18.
std::vector<int> AvxPlan(int c) {
  switch (c) {
    case 6:
      return {4, 4, 4};
    case 7:
      return {4, 4, 8};
    case 9:
      return {4, 4, 8, 4};
    case 10:
      return {4, 4, 8, 8};
    case 11:
      return {4, 4, 8, 4, 4};
    default:
      break;
  }
  if (c % 2 == 0) return std::vector<int>(static_cast<std::size_t>(c / 2), 4);
  std::vector<int> plan = {4, 4, 8};
  while (static_cast<int>(plan.size()) < (c - 3) / 2 + 1) plan.push_back(4);
  return plan;
}

ScalarPassModel::Plan ModelPlan(int c, bool fused) { return {AvxPlan(c), 4, 8, fused}; }

// The table with every entry the first stage must not read poisoned: only T(16), T(32), ...,
// T(n/4) (the trailing zero) keep their values.
std::vector<std::int32_t> PoisonedBitReverseTable(int c) {
  std::vector<std::int32_t> t = BitReverseTable(c);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == 0 || i % 16 != 0) t[i] = 0x40000000;
  }
  return t;
}

// Interleaved copy of n values stored in OctSplitLayout.
std::vector<float> OctToInterleaved(const float* split, std::size_t n) {
  std::vector<float> out(2 * n);
  for (std::size_t j = 0; j < n; ++j) {
    out[2 * j] = split[16 * (j / 8) + j % 8];
    out[2 * j + 1] = split[16 * (j / 8) + j % 8 + 8];
  }
  return out;
}

bool SameBits(const float* a, const float* b, std::size_t count) {
  return std::memcmp(a, b, 4 * count) == 0;
}

class Passes256 : public ::testing::TestWithParam<Variant256> {
 protected:
  void SetUp() override {
    if (!VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the instructions";
  }
};

// Every mid-size order, both directions: out of place into a 32-byte aligned dst without work
// (null), into a dst off alignment and in place (through work), all with the model's bits;
// the double reference within single-precision rounding; the scaled inverse equals the
// inverse times the scale; nothing outside the buffers written.
TEST_P(Passes256, MidSizeMatchesTheModelBitForBitAndTheReference) {
  const Variant256& v = GetParam();
  for (int c = 6; c <= 18; ++c) {
    const std::size_t n = std::size_t{1} << c;
    const std::vector<float> tw = StageTwiddles(c, v.build);
    const std::vector<std::int32_t> rev = PoisonedBitReverseTable(c);
    const std::vector<float> x = RandomFloats(2 * n, 300u + static_cast<unsigned>(c));
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(std::string(inverse ? "inverse" : "forward") + " c " + std::to_string(c));
      const MidFn fn = inverse ? v.inverseMid : v.forwardMid;
      const std::vector<float> want =
          ScalarPassModel::Run(x.data(), n, tw, inverse, false, ModelPlan(c, v.fused));

      GuardedBuffer src(2 * n, 1);  // src 4 bytes off alignment
      std::memcpy(src.data(), x.data(), 8 * n);
      GuardedBuffer dst(2 * n);
      fn(src.data(), dst.data(), static_cast<unsigned>(n), tw.data(), rev.data(), nullptr);
      EXPECT_TRUE(SameBits(dst.data(), want.data(), 2 * n));
      EXPECT_TRUE(SameBits(src.data(), x.data(), 2 * n)) << "src changed";
      EXPECT_LE(RelativeRmsError(dst.data(), ReferenceTransform(x.data(), n, inverse)), 2e-6);

      GuardedBuffer offDst(2 * n, 4);  // 16 bytes off: not a work area
      GuardedBuffer work(2 * n);
      fn(src.data(), offDst.data(), static_cast<unsigned>(n), tw.data(), rev.data(), work.data());
      EXPECT_TRUE(SameBits(offDst.data(), want.data(), 2 * n));

      GuardedBuffer inPlace(2 * n, 2);
      std::memcpy(inPlace.data(), x.data(), 8 * n);
      GuardedBuffer work2(2 * n);
      fn(inPlace.data(), inPlace.data(), static_cast<unsigned>(n), tw.data(), rev.data(),
         work2.data());
      EXPECT_TRUE(SameBits(inPlace.data(), want.data(), 2 * n)) << "in place";
      EXPECT_TRUE(src.GuardsIntact() && dst.GuardsIntact() && offDst.GuardsIntact() &&
                  inPlace.GuardsIntact() && work.GuardsIntact() && work2.GuardsIntact());

      if (inverse) {
        const float scale = 1.0f / static_cast<float>(n);
        GuardedBuffer scaled(2 * n);
        v.inverseMidScaled(x.data(), scaled.data(), static_cast<unsigned>(n), tw.data(),
                           rev.data(), nullptr, scale);
        std::vector<float> times(want);
        for (float& f : times) f = scale * f;
        EXPECT_TRUE(SameBits(scaled.data(), times.data(), 2 * n)) << "scaled";
      }
    }
  }
}

// The passes on bit-reversed data, every order the large-size drivers use and the chunk edges
// (4096, 8192): mode 0 leaves OctSplitLayout, mode 1 (and only 1) interleaved values, both
// with the model's bits; 32-byte aligned data leaves work untouched, unaligned data uses it.
TEST_P(Passes256, PassesMatchTheModelInBothLayouts) {
  const Variant256& v = GetParam();
  for (int c = 12; c <= 18; ++c) {
    const std::size_t n = std::size_t{1} << c;
    const std::vector<float> tw = StageTwiddles(c, v.build);
    const std::vector<float> x = RandomFloats(2 * n, 700u + static_cast<unsigned>(c));
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(std::string(inverse ? "inverse" : "forward") + " c " + std::to_string(c));
      const PassesFn fn = inverse ? v.inversePasses : v.forwardPasses;
      const std::vector<float> want =
          ScalarPassModel::Run(x.data(), n, tw, inverse, true, ModelPlan(c, v.fused));
      struct Case {
        std::int32_t mode;
        std::size_t offset;
      };
      for (const Case k : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{-1, 4}, Case{1, 2}}) {
        GuardedBuffer data(2 * n, k.offset);
        std::memcpy(data.data(), x.data(), 8 * n);
        GuardedBuffer work(2 * n);
        fn(data.data(), static_cast<unsigned>(n), tw.data(), work.data(), k.mode);
        const std::vector<float> got =
            k.mode == 1 ? std::vector<float>(data.data(), data.data() + 2 * n)
                        : OctToInterleaved(data.data(), n);
        EXPECT_TRUE(SameBits(got.data(), want.data(), 2 * n))
            << "mode " << k.mode << " offset " << k.offset;
        EXPECT_EQ(Untouched(work), k.offset == 0) << "work use, offset " << k.offset;
        EXPECT_TRUE(data.GuardsIntact() && work.GuardsIntact());
      }
      if (c == 15) {
        std::vector<double> ref = ReferenceTransform(BitReversed(x.data(), n).data(), n, inverse);
        EXPECT_LE(RelativeRmsError(want.data(), ref), 2e-6);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, Passes256, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant256>& p) {
                           return std::string(p.param.name);
                         });

// The two variants agree within rounding and differ only through the fused products.
TEST(Passes256Fusion, FusedAndRoundedVariantsDifferOnlyInTheLastBits) {
  if (!VariantRunsHere(kSlotAvxFma)) GTEST_SKIP() << "processor lacks the instructions";
  const int c = 13;
  const std::size_t n = std::size_t{1} << c;
  const std::vector<float> x = RandomFloats(2 * n, 77u);
  const std::vector<float> tw5 = StageTwiddles(c, BuildStageTwiddlesV5);
  const std::vector<float> tw6 = StageTwiddles(c, BuildStageTwiddlesV6);
  ASSERT_TRUE(SameBits(tw5.data(), tw6.data(), tw5.size()));
  const std::vector<std::int32_t> rev = BitReverseTable(c);
  GuardedBuffer a(2 * n), b(2 * n);
  ComplexForwardMidV5(x.data(), a.data(), static_cast<unsigned>(n), tw5.data(), rev.data(),
                      nullptr);
  ComplexForwardMidV6(x.data(), b.data(), static_cast<unsigned>(n), tw6.data(), rev.data(),
                      nullptr);
  EXPECT_FALSE(SameBits(a.data(), b.data(), 2 * n));
  std::vector<double> ad(a.data(), a.data() + 2 * n);
  EXPECT_LE(RelativeRmsError(b.data(), ad), 1e-6);
}

}  // namespace
}  // namespace qx::test
