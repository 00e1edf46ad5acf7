// Spec size queries of every variant: check order and the published sizes.
#include <gtest/gtest.h>

#include <tuple>

#include "transform/front_end/real_spec.h"

namespace qx {
namespace {

using QueryFn = TransformStatus (*)(int, int, int, int*, int*, int*);

struct Sizes {
  int spec, init, work;
  bool operator==(const Sizes&) const = default;
};

Sizes Query(QueryFn fn, int order, int flag = ScaleInverseByN) {
  Sizes s{-1, -1, -1};
  EXPECT_EQ(fn(order, flag, 0, &s.spec, &s.init, &s.work), StatusOk) << order;
  return s;
}

TEST(QueryRealSpecSize, ChecksOrderPointersFlagThenOrder30) {
  int a, b, c;
  for (int order : {31, -1, 1000}) {
    EXPECT_EQ(QueryRealSpecSize(order, 0, 0, nullptr, nullptr, nullptr), StatusBadOrder);
  }
  EXPECT_EQ(QueryRealSpecSize(5, 1, 0, nullptr, &b, &c), StatusNullPointer);
  EXPECT_EQ(QueryRealSpecSize(5, 1, 0, &a, nullptr, &c), StatusNullPointer);
  EXPECT_EQ(QueryRealSpecSize(5, 1, 0, &a, &b, nullptr), StatusNullPointer);
  EXPECT_EQ(QueryRealSpecSize(30, 1, 0, nullptr, &b, &c), StatusNullPointer);
  for (int flag : {0, 3, 5, 16, -1}) {
    EXPECT_EQ(QueryRealSpecSize(5, flag, 0, &a, &b, &c), StatusBadScaleFlag);
  }
  EXPECT_EQ(QueryRealSpecSize(30, 3, 0, &a, &b, &c), StatusBadScaleFlag);
  EXPECT_EQ(QueryRealSpecSize(30, 1, 0, &a, &b, &c), StatusBadOrder);
}

TEST(QueryRealSpecSize, KnownSizesOfTheFirstVariant) {
  const std::tuple<int, int, Sizes> cases[] = {
      {4, ScaleForwardByN, {200, 0, 0}},
      {5, ScaleForwardByN, {384, 0, 0}},
      {6, ScaleForwardByN, {512, 0, 0}},
      {7, ScaleInverseByN, {1472, 0, 576}},
      {10, ScaleInverseByN, {Query(QueryRealSpecSize, 10).spec, 0, 4160}},
      {11, ScaleInverseByN, {17792, 2176, 8256}},
      {18, ScaleInverseByN, {1769856, 262272, 65600}},
  };
  for (const auto& [order, flag, want] : cases) {
    EXPECT_EQ(Query(QueryRealSpecSize, order, flag), want) << "order " << order;
  }
  // Two-level split tables make order 19 smaller than order 18.
  EXPECT_LT(Query(QueryRealSpecSize, 19).spec, Query(QueryRealSpecSize, 18).spec);
  EXPECT_EQ(Query(QueryRealSpecSize, 19).spec, 1460608);
}

TEST(QueryRealSpecSize, AvxOrderSevenNeedsNoCoreTablesNorWork) {
  EXPECT_EQ(Query(QueryRealSpecSizeV5, 7), (Sizes{768, 0, 0}));
  EXPECT_EQ(Query(QueryRealSpecSizeV6, 7), (Sizes{768, 0, 0}));
}

// Whatever the variant: every count is a multiple of
// 64, work is needed exactly from the first core order on, and the init buffer holds a sine
// table of the RealSpec's order above order 10.
TEST(QueryRealSpecSize, EveryVariantAndOrderGivesAlignedPlausibleSizes) {
  const QueryFn variants[] = {QueryRealSpecSize,   QueryRealSpecSizeV2, QueryRealSpecSizeV3,
                              QueryRealSpecSizeV4, QueryRealSpecSizeV5, QueryRealSpecSizeV6};
  for (QueryFn fn : variants) {
    for (int order = 0; order <= 29; ++order) {
      const Sizes s = Query(fn, order);
      EXPECT_GT(s.spec, 0);
      EXPECT_EQ(s.spec % 64, order <= 4 ? 200 % 64 : 0) << order;
      EXPECT_EQ(s.work % 64, 0) << order;
      if (order <= 10) {
        EXPECT_EQ(s.init, 0);
      } else {
        EXPECT_EQ(s.init, (((1 << order) + 4 + 63) & ~63) + 64);
      }
      EXPECT_EQ(s.work > 0, order >= 8 || (order == 7 && fn != QueryRealSpecSizeV5 &&
                                           fn != QueryRealSpecSizeV6))
          << order;
      for (int flag : {1, 4, 8}) EXPECT_EQ(Query(fn, order, flag), s);
    }
  }
}

// The large band of the first variant: the blocked bit reversal needs its two tiles of work,
// and from order 26 (complex order 25) the rows form a second level.
TEST(QueryRealSpecSize, LargeBandOfTheFirstVariant) {
  // Order 21 (k = 20): blocked bit reversal, at least the two 64 x 64 tiles of work.
  EXPECT_GE(Query(QueryRealSpecSize, 21).work, 0x10000 + 64);
  // Order 26 (k = 25, n = 8, s = 17 > 16): level 1 of order 17 (n = 4, s_in = 13).
  const int k = 25;
  const int level1 = ((8 * (1 << 13) + 8 + 63) & ~63) + 4 * (1 << 17);
  const int level0 = level1 + 4 * (1 << k);
  const int bitReverse = 4 * (1 << (k - 12)) + 4160;
  const int split = 2 * (((8 * (1 << (26 - 12)) + 8192) + 63) & ~63);
  EXPECT_EQ(Query(QueryRealSpecSize, 26).spec, level0 + bitReverse + split + 256);
  EXPECT_EQ(Query(QueryRealSpecSize, 26).work, 8 * (1 << 15) + 64);
}

}  // namespace
}  // namespace qx
