// The slot bit equalities of slot_bit_equality_test.cpp at real orders 23 to 28: slots 2 and 4
// through the per-slice and chunked bit reversals and into their deeper level (real order 27),
// and slots 0, 2 and 3 where their rows are 16384 or 65536 values long.
#include <gtest/gtest.h>

#include "large_test_support.h"

namespace qx {
namespace {

TEST(SlotBitsSlow, SlotsTwoAndFourAgreeThroughTheirDeeperLevel) {
  for (int order = 24; order <= 28; ++order) test::ExpectSlotsAgreeBitForBit(2, 4, order);
}

TEST(SlotBitsSlow, SlotsZeroTwoAndThreeAgreeWhereTheirRowsHaveOneLength) {
  test::ExpectSlotsAgreeBitForBit(0, 2, 23);
  test::ExpectSlotsAgreeBitForBit(0, 3, 23);
  test::ExpectSlotsAgreeBitForBit(0, 2, 25);
}

}  // namespace
}  // namespace qx
