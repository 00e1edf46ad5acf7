// Real split passes of VariantSsse3, VariantSse2InOrder and VariantSse41 against those of
// VariantSse2: read from their own tables (paired or blocked, two-level from their own order),
// the four passes give the SSE2 bits wherever both use the same form, and agree to rounding at
// the orders where one is already two-level; aligned or not, the source of an out-of-place
// inverse untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "split_tables_check.h"
#include "support/guarded_buffer.h"
#include "support/reference_dft.h"
#include "support/variant_cpu.h"
#include "transform/split/split_passes.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"

namespace qx {
namespace {

using test::GuardedBuffer;

using Builder = test::SplitBuilder;
using ForwardPass = void (*)(float*, int, int, const float*);
using ForwardToPacked = void (*)(float*, int, const float*);
using InversePass = void (*)(const float*, float*, int, int, const float*);
using InverseFromPacked = void (*)(const float*, float*, int, const float*);

// One variant's builders and passes as function pointers, so that a single test body can drive
// each variant. Tables and passes must come from the same variant, because the layout of the
// coefficients differs between them.
struct SplitMembers {
  const char* name;
  int slot;
  // The first order at which this variant uses the two-level form; the test uses it to choose
  // between an exact and a rounded comparison.
  int twoLevelOrder;
  Builder buildForward, buildInverse;
  ForwardPass forward;
  ForwardToPacked forwardToPacked;
  InversePass inverse;
  InverseFromPacked inverseFromPacked;
};

// Lets GoogleTest print the variant's name for a parameter instead of its raw bytes.
void PrintTo(const SplitMembers& m, std::ostream* os) { *os << m.name; }

const SplitMembers kSse2 = {"Sse2",
                            kSlotSse2,
                            19,
                            BuildForwardSplitTwiddles,
                            BuildInverseSplitTwiddles,
                            RealForwardPostPass,
                            RealForwardPostPassToPacked,
                            RealInversePrePass,
                            RealInversePrePassFromPacked};

// Against the reference's 19, Ssse3 has the same form at every order, Sse2InOrder differs only at
// order 18, and Sse41 differs at orders 19 and 20.
const SplitMembers kVariants[] = {
    {"Ssse3", kSlotSsse3, 19, BuildForwardSplitTwiddlesV2, BuildInverseSplitTwiddlesV2,
     RealForwardPostPassV2, RealForwardPostPassToPackedV2, RealInversePrePassV2,
     RealInversePrePassFromPackedV2},
    {"Sse2InOrder", kSlotSse2InOrder, 18, BuildForwardSplitTwiddlesV3, BuildInverseSplitTwiddlesV3,
     RealForwardPostPassV3, RealForwardPostPassToPackedV3, RealInversePrePassV3,
     RealInversePrePassFromPackedV3},
    {"Sse41", kSlotSse41, 21, BuildForwardSplitTwiddlesV4, BuildInverseSplitTwiddlesV4,
     RealForwardPostPassV4, RealForwardPostPassToPackedV4, RealInversePrePassV4,
     RealInversePrePassFromPackedV4},
};

// A variant's two tables of one order.
struct Tables : test::SplitTables {
  Tables(const SplitMembers& m, int order) : SplitTables(order, m.buildForward, m.buildInverse) {}
};

// The outputs of the four passes on one input at one offset.
struct Outputs {
  std::vector<float> forward, toPacked, inverse, fromPacked;
};

// Runs the four passes of one variant on copies of x. The forward passes work in place, so each
// has its own buffer; the two inverse passes share src and write to separate destinations.
Outputs RunPasses(const SplitMembers& m, const Tables& t, const std::vector<float>& x,
                  std::size_t offset, std::size_t dstOffset) {
  const std::size_t n = x.size();
  const int h = static_cast<int>(n / 2);
  GuardedBuffer a(n, offset), b(n, offset), src(n, offset), dst(n, dstOffset),
      dst2(n, (offset + 3) % 4);
  std::memcpy(a.data(), x.data(), 4 * n);
  std::memcpy(b.data(), x.data(), 4 * n);
  std::memcpy(src.data(), x.data(), 4 * n);
  // The destinations start as copies of x, so floats that a pass leaves alone are equal in both
  // variants' outputs and the caller can compare all n floats.
  std::memcpy(dst.data(), x.data(), 4 * n);
  std::memcpy(dst2.data(), x.data(), 4 * n);
  m.forward(a.data(), h, 1, t.forward);
  m.forwardToPacked(b.data(), h, t.forward);
  m.inverse(src.data(), dst.data(), h, -1, t.inverse);
  // Reads the same src as the call before it, so its result depends on that call leaving the
  // source unchanged; the check below covers both.
  m.inverseFromPacked(src.data(), dst2.data(), h, t.inverse);
  // EXPECT rather than ASSERT, since a function that returns a value cannot use the fatal form.
  EXPECT_EQ(std::memcmp(src.data(), x.data(), 4 * n), 0) << m.name << " source written";
  EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact() && dst.GuardsIntact() && dst2.GuardsIntact())
      << m.name;
  // The outputs are copied into vectors because the guarded buffers end with this call.
  return {{a.data(), a.data() + n},
          {b.data(), b.data() + n},
          {dst.data(), dst.data() + n},
          {dst2.data(), dst2.data() + n}};
}

class VariantSplitPasses : public ::testing::TestWithParam<SplitMembers> {
 protected:
  void SetUp() override {
    // The check is made per variant, so a processor that lacks one still runs the others.
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

TEST_P(VariantSplitPasses, GiveTheSse2BitsWhereTheFormsAgree) {
  const SplitMembers& m = GetParam();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  // Order 21 is needed for Sse41: it is the first order where that variant and the reference are
  // both two-level, so the bits of its two-level form are compared there.
  for (int order = 5; order <= 21; ++order) {
    const std::size_t n = std::size_t{1} << order;
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    const Tables mine(m, order), ref(kSse2, order);
    // True when both are one-level or both two-level. For Sse2InOrder at order 18 it compares true
    // with false, so the forms differ; at order 19 both are true.
    const bool sameForm = (order >= m.twoLevelOrder) == (order >= kSse2.twoLevelOrder);
    // The inverse's source and destination: both aligned, one of them, neither.
    const struct {
      std::size_t src, dst;
    } offsets[] = {{0, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const auto [offset, dstOffset] : offsets) {
      const Outputs got = RunPasses(m, mine, x, offset, dstOffset);
      // The reference runs at the same offsets, so the variant is the only difference between the
      // two sets of outputs.
      const Outputs want = RunPasses(kSse2, ref, x, offset, dstOffset);
      const std::pair<const std::vector<float>*, const std::vector<float>*> pairs[] = {
          {&got.forward, &want.forward},
          {&got.toPacked, &want.toPacked},
          {&got.inverse, &want.inverse},
          {&got.fromPacked, &want.fromPacked}};
      for (const auto& [g, w] : pairs) {
        if (sameForm) {
          // Fatal, so the test stops at the first mismatch instead of repeating it for the larger
          // orders.
          ASSERT_EQ(std::memcmp(g->data(), w->data(), 4 * n), 0)
              << m.name << " order " << order << " +" << offset;
        } else {
          // The two forms round their coefficients differently, so only closeness can be asked
          // here; RelativeRmsError takes its reference as doubles.
          const std::vector<double> wd(w->begin(), w->end());
          EXPECT_LE(test::RelativeRmsError(g->data(), wd), 1e-6) << m.name << " order " << order;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantSplitPasses, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<SplitMembers>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace qx
