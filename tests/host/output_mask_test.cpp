#include "host/processors/output_mask.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(OutputMaskTest, FollowsTheLayoutAndFillsUpToTheChannelCount) {
  struct Case {
    bool c, lfe, surround, back;
    int channels;
    std::uint32_t mask;
  };
  const Case cases[] = {
      {false, false, false, false, 2, 0x3},   // stereo
      {false, false, false, false, 1, 0x3},   // never below the front pair
      {true, true, true, false, 6, 0x3F},     // code 6: centre, LFE, surround
      {true, true, true, false, 8, 0x63F},    // grows by the side pair
      {false, false, false, false, 6, 0x3F},  // filled in order C, LFE, BL, BR
      {false, false, false, false, 4, 0xF},
      {false, false, false, true, 4, 0x603},  // the side bits count
      {false, false, false, true, 6, 0x60F},  // then C and LFE are added
      {true, true, true, true, 8, 0x63F},
      {true, true, true, true, 12, 0x63F},  // nothing left to add
      {false, true, false, false, 3, 0xB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeOutputMask(c.c, c.lfe, c.surround, c.back, c.channels), c.mask)
        << c.c << c.lfe << c.surround << c.back << " " << c.channels;
  }
}

}  // namespace
}  // namespace qx
