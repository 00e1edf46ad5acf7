// The SSSE3, in-order and SSE4.1 members of the grouped-first-stage transforms and single
// radix-8 stages, beside the mid-size transforms whose bits they reproduce: one parameter of
// the suites of this folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "support/variant_cpu.h"
#include "transform/passes/pass_test_support.h"
#include "transform/passes/passes.h"
#include "transform/passes_alt/passes_alt.h"
#include "transform/tables/stage_twiddles.h"
#include "transform/variant.h"

namespace qx::test {

// Ties one variant's function pointers to the slot and twiddle builder they need, so a single
// parameterized test body can run for each variant. A test builds its tables with the entry's own
// builder, runs the mid-size transform on each sequence for the expected bits, then calls the
// grouped form with the same tables and compares. The fixture checks the processor before any of
// these pointers is called.
struct GroupedFamily {
  using MidFn = void (*)(const float*, float*, unsigned, const float*, const std::int32_t*, void*);
  using AltFn = void (*)(const float*, float*, std::int64_t, const float*, const std::int32_t*,
                         float*);
  using AltSplitFn = void (*)(const float*, const float*, float*, std::int64_t, const float*,
                              const std::int32_t*);
  using StageFn = void (*)(float*, float*, std::int64_t, std::int64_t, const float*);
  using SplitOutFn = void (*)(const float*, float*, float*, std::int64_t, std::int32_t,
                              const float*);

  const char* name;
  int slot;
  StageTwiddleBuilder build;
  // Each pair: forward, inverse.
  MidFn mid[2];
  // Value g of sequence l is read from float 16g + 2l, so n = 64 takes 1024 floats in and gives
  // 512 out.
  AltFn alt[2];
  // Real and imaginary parts each advance 8 floats per group with four used, so one dense array
  // serves when the second pointer is the first plus 4.
  AltSplitFn altSplit[2];
  StageFn stage[2];
  SplitOutFn splitOut[2];
};
inline void PrintTo(const GroupedFamily& f, std::ostream* os) { *os << f.name; }

// The first and last entries share a twiddle builder; their transforms still differ.
inline const GroupedFamily kGroupedFamilies[] = {
    {"Ssse3",
     kSlotSsse3,
     BuildStageTwiddlesV2,
     {ComplexForwardMidV2, ComplexInverseMidV2},
     {ComplexForwardMidAltV2, ComplexInverseMidAltV2},
     {ComplexForwardMidAltSplitV2, ComplexInverseMidAltSplitV2},
     {Radix8StageForwardV2, Radix8StageInverseV2},
     {Radix8StageForwardSplitOutV2, Radix8StageInverseSplitOutV2}},
    {"Sse2InOrder",
     kSlotSse2InOrder,
     BuildStageTwiddlesV3,
     {ComplexForwardMidV3, ComplexInverseMidV3},
     {ComplexForwardMidAltV3, ComplexInverseMidAltV3},
     {ComplexForwardMidAltSplitV3, ComplexInverseMidAltSplitV3},
     {Radix8StageForwardV3, Radix8StageInverseV3},
     {Radix8StageForwardSplitOutV3, Radix8StageInverseSplitOutV3}},
    {"Sse41",
     kSlotSse41,
     BuildStageTwiddlesV2,
     {ComplexForwardMidV4, ComplexInverseMidV4},
     {ComplexForwardMidAltV4, ComplexInverseMidAltV4},
     {ComplexForwardMidAltSplitV4, ComplexInverseMidAltSplitV4},
     {Radix8StageForwardV4, Radix8StageInverseV4},
     {Radix8StageForwardSplitOutV4, Radix8StageInverseSplitOutV4}},
};

class GroupedFamilyTest : public ::testing::TestWithParam<GroupedFamily> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so unsupported instructions are never
    // executed.
    if (!VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
  const GroupedFamily& f = GetParam();
};

inline std::string GroupedFamilyName(const ::testing::TestParamInfo<GroupedFamily>& p) {
  return p.param.name;
}

// Floats whose bits differ.
inline std::size_t BitMismatches(const float* a, const float* b, std::size_t count) {
  std::size_t m = 0;
  // Comparing bytes tells +0 from -0 and lets identical NaNs match, which == would not.
  for (std::size_t i = 0; i < count; ++i) m += std::memcmp(a + i, b + i, 4) != 0;
  return m;
}

}  // namespace qx::test
