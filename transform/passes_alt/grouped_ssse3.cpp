// Grouped-first-stage transforms and single radix-8 stages of VariantSsse3.
#include "transform/passes_alt/grouped_mid_body.h"
#include "transform/passes_alt/passes_alt.h"
#include "transform/passes_alt/radix8_stage_body.h"

namespace qx {
namespace {
using Pass = PassTraits<VariantSsse3>;
}  // namespace

// n counts the points of one sequence, not of all four. For n = 64 the legs of step 0 start at
// floats 0, 256, 512 and 768, which are input groups 0, 16, 32 and 48, and the four output blocks
// start at bytes 0, 512, 1024 and 1536.
void ComplexForwardMidAltV2(const float* src, float* dst, std::int64_t n,
                            const float* stageTwiddles, const std::int32_t* bitReverseTable,
                            float* work) {
  GroupedMid<Pass, false>::Mid(src, dst, static_cast<std::size_t>(n), stageTwiddles,
                               bitReverseTable, work);
}

// With src equal to dst the first stage must write to work: each step stores into all four blocks
// while later steps still have input groups to read. The last stage then writes dst.
void ComplexInverseMidAltV2(const float* src, float* dst, std::int64_t n,
                            const float* stageTwiddles, const std::int32_t* bitReverseTable,
                            float* work) {
  GroupedMid<Pass, true>::Mid(src, dst, static_cast<std::size_t>(n), stageTwiddles, bitReverseTable,
                              work);
}

// Aligned loads are used only if both bases are 16-byte aligned; one misaligned base switches both
// to unaligned loads.
void ComplexForwardMidAltSplitV2(const float* srcRe, const float* srcIm, float* dst, std::int64_t n,
                                 const float* stageTwiddles, const std::int32_t* bitReverseTable) {
  GroupedMid<Pass, false>::MidSplit(srcRe, srcIm, dst, static_cast<std::size_t>(n), stageTwiddles,
                                    bitReverseTable);
}

// No work buffer is needed because the first stage writes straight to dst and the later stages run
// there in place, which is why dst must not overlap either input.
void ComplexInverseMidAltSplitV2(const float* srcRe, const float* srcIm, float* dst, std::int64_t n,
                                 const float* stageTwiddles, const std::int32_t* bitReverseTable) {
  GroupedMid<Pass, true>::MidSplit(srcRe, srcIm, dst, static_cast<std::size_t>(n), stageTwiddles,
                                   bitReverseTable);
}

// src is not const because a misaligned dst makes the stage overwrite part of leg 0. With columns
// = 6, two groups are done, so twiddles must hold two records, 112 floats.
void Radix8StageForwardV2(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                          const float* twiddles) {
  Radix8Single<Pass, false>::Stage(src, dst, legDistance, columns, twiddles);
}

void Radix8StageInverseV2(float* src, float* dst, std::int64_t legDistance, std::int64_t columns,
                          const float* twiddles) {
  Radix8Single<Pass, true>::Stage(src, dst, legDistance, columns, twiddles);
}

// Output q of column t goes to index q * legDistance + t of both arrays: with legDistance = 8, q =
// 3 and t = 5 that is dstRe[29] and dstIm[29].
void Radix8StageForwardSplitOutV2(const float* src, float* dstRe, float* dstIm,
                                  std::int64_t legDistance, std::int32_t columns,
                                  const float* twiddles) {
  Radix8Single<Pass, false>::StageSplitOut(src, dstRe, dstIm, legDistance, columns, twiddles);
}

void Radix8StageInverseSplitOutV2(const float* src, float* dstRe, float* dstIm,
                                  std::int64_t legDistance, std::int32_t columns,
                                  const float* twiddles) {
  Radix8Single<Pass, true>::StageSplitOut(src, dstRe, dstIm, legDistance, columns, twiddles);
}

}  // namespace qx
