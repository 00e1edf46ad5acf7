// Per-variant numbers of the transform tables: stage plans, twiddle grouping, split-table
// layout and thresholds, bit-reversal table choice. The table builders, the size query and the
// passes that read the tables take these numbers from here, so each lives in one place.
//
// Everything here is compile-time data (no code is emitted for it), so including it from any
// variant's translation unit is safe.
#pragma once

#include <array>
#include <initializer_list>

#include "transform/variant.h"

namespace qx {

// Stage plans of the complex cores: the radices, first stage (always 4) included, of a complex
// transform of 2^c points. Three rules exist; each variant follows one of them.
enum class StagePlanRule { kSse2, kSsse3, kAvx };

struct StagePlan {
  int stageCount = 0;           // stages, the first radix-4 stage included
  std::array<int, 16> radix{};  // radix[0] is always 4
};

inline constexpr int kMaxStagePlanOrder = 18;

constexpr StagePlan MakeStagePlan(StagePlanRule rule, int c) {
  StagePlan plan;
  if (c < 2) return plan;
  plan.radix[plan.stageCount++] = 4;
  int done = 2;
  while (done < c) {
    const int rem = c - done;
    bool eight = false;
    switch (rule) {
      case StagePlanRule::kSse2:
        eight = rem == 3 || (rem > 4 && done > 2) ||
                (done == 2 && (c == 7 || c == 10 || c == 11 || c == 13 || c == 14));
        break;
      case StagePlanRule::kSsse3:
        eight = rem % 3 == 0;
        break;
      case StagePlanRule::kAvx:
        eight = rem == 3 || (rem > 4 && done >= 3 && c <= 11) || (done == 4 && c % 2 == 1);
        break;
    }
    plan.radix[plan.stageCount++] = eight ? 8 : 4;
    done += eight ? 3 : 2;
  }
  return plan;
}

constexpr std::array<StagePlan, kMaxStagePlanOrder + 1> MakeStagePlans(StagePlanRule rule) {
  std::array<StagePlan, kMaxStagePlanOrder + 1> plans{};
  for (int c = 0; c <= kMaxStagePlanOrder; ++c) plans[c] = MakeStagePlan(rule, c);
  return plans;
}

inline constexpr std::array<StagePlan, kMaxStagePlanOrder + 1> kStagePlansSse2 =
    MakeStagePlans(StagePlanRule::kSse2);
inline constexpr std::array<StagePlan, kMaxStagePlanOrder + 1> kStagePlansSsse3 =
    MakeStagePlans(StagePlanRule::kSsse3);
inline constexpr std::array<StagePlan, kMaxStagePlanOrder + 1> kStagePlansAvx =
    MakeStagePlans(StagePlanRule::kAvx);

// Layout of the split coefficient groups (8 floats per group of four lanes):
//   blocked: | c0 c1 c2 c3 | s0 s1 s2 s3 |
//   paired:  | c0 s0 | c1 s1 | c2 s2 | c3 s3 |
enum class SplitLayout { kBlocked, kPaired };

// Per complex order k (0 to 30) of a large-size level: kSplitOrder[k] = n, the bits done by
// column passes (2^n rows), and kColumnBlockOrder[k] = B, log2 of the complex values in one
// gathered column block (2^(B-n) columns). Entries outside a variant's large band are 0.
using LargeOrderTable = std::array<int, 31>;

struct LargeOrderBand {
  int from;  // first complex order of the band
  int to;    // last complex order of the band
  int value;
};

constexpr LargeOrderTable MakeLargeOrderTable(std::initializer_list<LargeOrderBand> bands) {
  LargeOrderTable t{};
  for (const LargeOrderBand& band : bands) {
    for (int k = band.from; k <= band.to; ++k) t[k] = band.value;
  }
  return t;
}

template <typename V>
struct TableTraits;

// Fields of every specialisation:
//   kPlanRule           stage plan rule of the complex cores
//   kPlans              the plans, indexed by complex order
//   kGroupSpan16        twiddle group width (consecutive k) of the span-16 stage
//   kGroupLater         twiddle group width of every later stage
//   kDirectLimit        largest complex order with plain stage twiddles (direct band)
//   kSplitLayout        layout of the split coefficient groups
//   kSplitTwoLevelOrder first real order whose split tables are two-level
//   kBlockedFrom        first complex order with a BlockedBitReverseTable (large band)
//   kTileBits           tile order b of the blocked bit reversal (2^b x 2^b tiles)
//   kColumnGroup        column twiddle group width (consecutive positions)
//   kSplitOrder         n of each large-size level order (see LargeOrderTable)
//   kColumnBlockOrder   B of each large-size level order
template <>
struct TableTraits<VariantSse2> {
  static constexpr StagePlanRule kPlanRule = StagePlanRule::kSse2;
  static constexpr const auto& kPlans = kStagePlansSse2;
  static constexpr int kGroupSpan16 = 4;
  static constexpr int kGroupLater = 4;
  static constexpr int kDirectLimit = 16;
  static constexpr SplitLayout kSplitLayout = SplitLayout::kBlocked;
  static constexpr int kSplitTwoLevelOrder = 19;
  static constexpr int kBlockedFrom = 20;
  static constexpr int kTileBits = 6;
  static constexpr int kColumnGroup = 4;
  static constexpr LargeOrderTable kSplitOrder =
      MakeLargeOrderTable({{17, 17, 4}, {18, 20, 4}, {21, 21, 6}, {22, 30, 8}});
  static constexpr LargeOrderTable kColumnBlockOrder =
      MakeLargeOrderTable({{17, 17, 9}, {18, 20, 10}, {21, 21, 13}, {22, 30, 15}});
};

template <>
struct TableTraits<VariantSsse3> {
  static constexpr StagePlanRule kPlanRule = StagePlanRule::kSsse3;
  static constexpr const auto& kPlans = kStagePlansSsse3;
  static constexpr int kGroupSpan16 = 4;
  static constexpr int kGroupLater = 4;
  static constexpr int kDirectLimit = 17;
  static constexpr SplitLayout kSplitLayout = SplitLayout::kPaired;
  static constexpr int kSplitTwoLevelOrder = 19;
  static constexpr int kBlockedFrom = 19;
  static constexpr int kTileBits = 6;
  static constexpr int kColumnGroup = 4;
  static constexpr LargeOrderTable kSplitOrder = MakeLargeOrderTable({{18, 19, 4}, {20, 30, 8}});
  static constexpr LargeOrderTable kColumnBlockOrder =
      MakeLargeOrderTable({{18, 19, 10}, {20, 30, 14}});
};

template <>
struct TableTraits<VariantSse2InOrder> {
  static constexpr StagePlanRule kPlanRule = StagePlanRule::kSsse3;
  static constexpr const auto& kPlans = kStagePlansSsse3;
  static constexpr int kGroupSpan16 = 4;
  static constexpr int kGroupLater = 4;
  static constexpr int kDirectLimit = 15;
  static constexpr SplitLayout kSplitLayout = SplitLayout::kBlocked;
  static constexpr int kSplitTwoLevelOrder = 18;
  static constexpr int kBlockedFrom = 17;
  static constexpr int kTileBits = 5;
  static constexpr int kColumnGroup = 4;
  static constexpr LargeOrderTable kSplitOrder =
      MakeLargeOrderTable({{16, 18, 4}, {19, 20, 6}, {21, 30, 8}});
  static constexpr LargeOrderTable kColumnBlockOrder =
      MakeLargeOrderTable({{16, 18, 10}, {19, 20, 14}, {21, 30, 14}});
};

template <>
struct TableTraits<VariantSse41> {
  static constexpr StagePlanRule kPlanRule = StagePlanRule::kSsse3;
  static constexpr const auto& kPlans = kStagePlansSsse3;
  static constexpr int kGroupSpan16 = 4;
  static constexpr int kGroupLater = 4;
  static constexpr int kDirectLimit = 17;
  static constexpr SplitLayout kSplitLayout = SplitLayout::kPaired;
  static constexpr int kSplitTwoLevelOrder = 21;
  static constexpr int kBlockedFrom = 19;
  static constexpr int kTileBits = 6;
  static constexpr int kColumnGroup = 4;
  static constexpr LargeOrderTable kSplitOrder = MakeLargeOrderTable({{18, 19, 4}, {20, 30, 8}});
  static constexpr LargeOrderTable kColumnBlockOrder =
      MakeLargeOrderTable({{18, 19, 10}, {20, 30, 14}});
};

template <>
struct TableTraits<VariantAvx> {
  static constexpr StagePlanRule kPlanRule = StagePlanRule::kAvx;
  static constexpr const auto& kPlans = kStagePlansAvx;
  static constexpr int kGroupSpan16 = 4;
  static constexpr int kGroupLater = 8;
  static constexpr int kDirectLimit = 18;
  static constexpr SplitLayout kSplitLayout = SplitLayout::kPaired;
  static constexpr int kSplitTwoLevelOrder = 19;
  static constexpr int kBlockedFrom = 19;
  static constexpr int kTileBits = 6;
  static constexpr int kColumnGroup = 8;
  static constexpr LargeOrderTable kSplitOrder = MakeLargeOrderTable({{19, 22, 4}, {23, 30, 8}});
  static constexpr LargeOrderTable kColumnBlockOrder =
      MakeLargeOrderTable({{19, 22, 10}, {23, 30, 14}});
};

template <>
struct TableTraits<VariantAvxFma> : TableTraits<VariantAvx> {};

}  // namespace qx
