// Main engine with most stages on: one call equals the same frames cut into uneven calls.
#include <gtest/gtest.h>

#include "engine/gfx_fixture.h"

namespace qx {
namespace {

using namespace test;

TEST(GfxSplit, OneCallEqualsUnevenCallsOverTheSameFrames) {
  for (int k : {2, 6, 8}) {
    const std::uint32_t code = k == 2 ? 2u : (k == 6 ? 6u : 8u);
    auto whole = MakeGfx(k), split = MakeGfx(k);
    Load(*whole, EverythingOn(code));
    Load(*split, EverythingOn(code));
    const int n = 2000;
    Channels c = Channels::Noise(n, 40 + static_cast<std::uint32_t>(k), 0.4f);
    Channels d = c;
    ProcessBlock(*whole, c);
    int at = 0;
    for (int piece : {813, 1, 4, 700, 482}) {
      float* p[8];
      for (int ch = 0; ch < 8; ++ch) p[ch] = d.p(ch) + at;
      split->Process(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], piece);
      at += piece;
    }
    ASSERT_EQ(at, n);
    for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(c.ch[ch], d.ch[ch]) << k << " channel " << ch;
  }
}

}  // namespace
}  // namespace qx
