// The two split coefficient tables of one order and variant, built from the sine source a
// RealSpec of that order uses (the built-in table up to order 10, its own above).
#pragma once

#include <cstddef>
#include <vector>

#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"

namespace qx::test {

using SplitBuilder = float* (*)(int order, const float* sine, int tableOrder, float* out);

struct SplitTables {
  explicit SplitTables(int order, SplitBuilder buildForward = BuildForwardSplitTwiddles,
                       SplitBuilder buildInverse = BuildInverseSplitTwiddles) {
    const float* sine = kSineTable1024;
    int tableOrder = 10;
    if (order > 10) {
      sineStore.resize((std::size_t{1} << (order - 2)) + 32);
      float* s = AlignUp64(sineStore.data());
      BuildSineTable(order, s);
      sine = s;
      tableOrder = order;
    }
    const std::size_t floats = (std::size_t{1} << order) / 2 + 2048 + 64;
    fwdStore.resize(floats);
    invStore.resize(floats);
    forward = AlignUp64(fwdStore.data());
    inverse = AlignUp64(invStore.data());
    buildForward(order, sine, tableOrder, forward);
    buildInverse(order, sine, tableOrder, inverse);
  }
  std::vector<float> sineStore, fwdStore, invStore;
  float* forward;
  float* inverse;
};

}  // namespace qx::test
