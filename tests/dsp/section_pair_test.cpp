// Two sections run side by side give exactly the bits of two separate runs.
#include "dsp/section_pair.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/filter_design.h"
#include "support/block_checks.h"

namespace qx {
namespace {

TEST(SectionPair, EqualsTwoSeparateRunsAlsoOnOneBuffer) {
  SymmetricBiquad lp{};
  GeneralBiquad peak{};
  ASSERT_TRUE(DesignLowPass(&lp, 300.0f, 0.8f, 48000.0f));
  ASSERT_TRUE(DesignPeaking(&peak, 2000.0f, 1.5f, 2.0f, 48000.0f));
  lp.x1 = 0.1f, lp.y1 = -0.2f, peak.x2 = 0.3f, peak.y2 = 0.05f;  // some history
  SymmetricBiquad lp2 = lp;
  GeneralBiquad peak2 = peak;

  std::vector<float> l = test::TestSignal(813, 1), r = test::TestSignal(813, 2);
  std::vector<float> el = l, er = r;
  lp2.Process(el.data(), 813);
  peak2.Process(er.data(), 813);
  RunSectionPair(l.data(), r.data(), 813, SectionOf(lp), SectionOf(peak));
  EXPECT_EQ(test::FirstBitDifference(l, el), -1);
  EXPECT_EQ(test::FirstBitDifference(r, er), -1);
  EXPECT_TRUE(lp.x1 == lp2.x1 && lp.x2 == lp2.x2 && lp.y1 == lp2.y1 && lp.y2 == lp2.y2);
  EXPECT_TRUE(peak.x1 == peak2.x1 && peak.y2 == peak2.y2);

  // One buffer for both: the sections run one after the other.
  std::vector<float> v = test::TestSignal(500, 3), ev = v;
  lp2.Process(ev.data(), 500);
  peak2.Process(ev.data(), 500);
  RunSectionPair(v.data(), v.data(), 500, SectionOf(lp), SectionOf(peak));
  EXPECT_EQ(test::FirstBitDifference(v, ev), -1);
}

}  // namespace
}  // namespace qx
