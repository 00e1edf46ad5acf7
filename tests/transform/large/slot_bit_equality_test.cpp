// Slots whose bodies compute the same operations in the same order give the same bits, at
// every order where their methods agree and across the orders where one of them changes
// method (kernel, mid-size, passes and large-size bands, bit-reversal forms):
// - slots 2 and 4 share every body but the bit reversal's switches (which only move values)
//   and the bands of the mid-size core, whose passes form gives the mid-size bits; only their
//   split coefficients differ at real orders 19 and 20 (two-level from 19 in slot 2, from 21
//   in slot 4), so those two orders round differently;
// - slot 3 runs slot 2's passes family, so the two agree until slot 3's large-size band, and
//   where both split the large transform into rows of the same length;
// - slot 0's plan differs from the family's but at complex orders 3 to 6, 11, 14 and 16; the
//   large-size orders whose rows have those lengths (16384 values at real orders 19 and 23)
//   agree too, as the column stages compute each column alike whatever block holds it.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "large_test_support.h"

namespace qx {
namespace {

struct SlotPair {
  int a;
  int b;
  std::vector<int> orders;
};
void PrintTo(const SlotPair& p, std::ostream* os) { *os << "slots " << p.a << " and " << p.b; }

class SlotBits : public ::testing::TestWithParam<SlotPair> {};

TEST_P(SlotBits, AgreeBitForBitAtEveryOrderWhereTheirMethodsAgree) {
  const SlotPair& p = GetParam();
  for (int order : p.orders) test::ExpectSlotsAgreeBitForBit(p.a, p.b, order);
}

// Orders first .. last, then the extra ones.
std::vector<int> Orders(int first, int last, std::vector<int> extra = {}) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  v.insert(v.end(), extra.begin(), extra.end());
  return v;
}

INSTANTIATE_TEST_SUITE_P(Pairs, SlotBits,
                         ::testing::Values(SlotPair{2, 4, Orders(0, 18, {21, 22, 23})},
                                           SlotPair{2, 3, Orders(0, 16, {19})},
                                           SlotPair{0, 2, Orders(0, 7, {12, 15, 17, 19})},
                                           SlotPair{0, 3, Orders(0, 7, {12, 15, 19})}),
                         [](const ::testing::TestParamInfo<SlotPair>& p) {
                           return "Slot" + std::to_string(p.param.a) + "AndSlot" +
                                  std::to_string(p.param.b);
                         });

}  // namespace
}  // namespace qx
