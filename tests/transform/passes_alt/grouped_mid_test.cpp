// The four-sequence transforms with a grouped first stage, interleaved and split input, of the
// SSSE3, in-order and SSE4.1 variants: block L bit for bit the mid-size transform of sequence
// L, in every placement, with the input bytes and table entry they must not read poisoned.
#include <cstring>
#include <vector>

#include "grouped_family.h"
#include "support/guarded_buffer.h"

namespace qx::test {
namespace {

using GroupedMid = GroupedFamilyTest;

constexpr std::uint32_t kPoisonBits = 0x7fa00bad;  // a NaN: it would spread into any result

void Poison(float* p, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) std::memcpy(p + i, &kPoisonBits, 4);
}

// Four random sequences of n values, the tables of order c (entry T(0), never read, poisoned)
// and the mid-size transform of each sequence in both directions.
struct Case {
  std::size_t n;
  std::vector<float> x[4];
  std::vector<float> tw;
  std::vector<std::int32_t> brt;
  std::vector<float> want[2][4];

  Case(const GroupedFamily& f, int c) : n(std::size_t{1} << c) {
    tw = StageTwiddles(c, f.build);
    brt = BitReverseTable(c);
    for (int l = 0; l < 4; ++l)
      x[l] = RandomFloats(2 * n, 500u + 4u * static_cast<unsigned>(c) + static_cast<unsigned>(l));
    for (int dir = 0; dir < 2; ++dir) {
      for (int l = 0; l < 4; ++l) {
        want[dir][l].resize(2 * n);
        f.mid[dir](x[l].data(), want[dir][l].data(), static_cast<unsigned>(n), tw.data(),
                   brt.data(), nullptr);
      }
    }
    brt[0] = 0x5a5a5a5;
  }

  // Mismatching floats of the four QuadSplitLayout blocks at dst against want.
  std::size_t BlockMismatches(const float* dst, int dir) const {
    std::size_t m = 0;
    for (std::size_t l = 0; l < 4; ++l) {
      const std::vector<float> got = SplitToInterleaved(dst + 2 * n * l, n);
      m += BitMismatches(got.data(), want[dir][l].data(), 2 * n);
    }
    return m;
  }
};

struct Placement {
  const char* name;
  bool inPlace;
  std::size_t srcOffset, dstOffset;  // floats from 64-byte alignment
  bool usesWork;
};
constexpr Placement kPlacements[] = {{"out of place", false, 0, 0, false},
                                     {"src unaligned", false, 2, 0, false},
                                     {"dst unaligned", false, 0, 1, true},
                                     {"in place", true, 0, 0, true},
                                     {"in place unaligned", true, 1, 1, true}};

// n = 64 to 131072 (every stage plan), both directions, every placement: block L is the
// mid-size transform of lane L whatever bytes 32-63 of the groups hold; work is used exactly
// when it must be, and nothing outside src, dst and work is written.
TEST_P(GroupedMid, InterleavedGroupsGiveTheMidSizeTransformOfEachLane) {
  for (int c = 6; c <= 17; ++c) {
    const Case k(f, c);
    const std::size_t n = k.n;
    for (int dir = 0; dir < 2; ++dir) {
      for (const Placement& p : kPlacements) {
        SCOPED_TRACE(::testing::Message()
                     << "n " << n << (dir ? " inverse " : " forward ") << p.name);
        GuardedBuffer src(16 * n, p.srcOffset), dstBuffer(8 * n, p.dstOffset), work(8 * n);
        for (std::size_t g = 0; g < n; ++g) {
          for (std::size_t l = 0; l < 4; ++l) std::memcpy(&src[16 * g + 2 * l], &k.x[l][2 * g], 8);
          Poison(&src[16 * g + 8], 8);
        }
        const std::vector<float> input(src.data(), src.data() + 16 * n);
        float* dst = p.inPlace ? src.data() : dstBuffer.data();
        f.alt[dir](src.data(), dst, static_cast<std::int64_t>(n), k.tw.data(), k.brt.data(),
                   work.data());
        EXPECT_EQ(k.BlockMismatches(dst, dir), 0u);
        EXPECT_TRUE(src.GuardsIntact() && dstBuffer.GuardsIntact() && work.GuardsIntact());
        EXPECT_EQ(!Untouched(work), p.usesWork);
        if (!p.inPlace) {
          EXPECT_EQ(std::memcmp(src.data(), input.data(), 64 * n), 0) << "src written";
        } else {
          EXPECT_EQ(std::memcmp(src.data() + 8 * n, input.data() + 8 * n, 32 * n), 0)
              << "in place: the input past the result written";
        }
      }
    }
  }
}

// Split input, both bases aligned or not (one dense QuadSplitLayout array, or two arrays
// whose unread floats 4-7 of every 8 are poisoned): the blocks of the interleaved form, with
// dst the only memory written.
TEST_P(GroupedMid, SplitInputGivesTheSameBlocks) {
  struct Bases {
    const char* name;
    bool dense;
    std::size_t reOffset, imOffset;
  };
  constexpr Bases kBases[] = {{"dense", true, 0, 0},         {"dense unaligned", true, 1, 0},
                              {"two arrays", false, 0, 0},   {"re unaligned", false, 3, 0},
                              {"im unaligned", false, 0, 2}, {"both unaligned", false, 1, 1}};
  for (int c : {6, 7, 8, 9, 10, 11, 13, 16, 17}) {
    const Case k(f, c);
    const std::size_t n = k.n;
    for (int dir = 0; dir < 2; ++dir) {
      for (const Bases& b : kBases) {
        SCOPED_TRACE(::testing::Message()
                     << "n " << n << (dir ? " inverse " : " forward ") << b.name);
        GuardedBuffer re(8 * n, b.reOffset), im(8 * n, b.imOffset), dst(8 * n);
        float* srcRe = re.data();
        float* srcIm = b.dense ? re.data() + 4 : im.data();
        if (!b.dense) {
          Poison(re.data(), 8 * n);
          Poison(im.data(), 8 * n);
        }
        for (std::size_t g = 0; g < n; ++g) {
          for (std::size_t l = 0; l < 4; ++l) {
            srcRe[8 * g + l] = k.x[l][2 * g];
            srcIm[8 * g + l] = k.x[l][2 * g + 1];
          }
        }
        const std::vector<float> reBefore(re.data(), re.data() + 8 * n);
        const std::vector<float> imBefore(im.data(), im.data() + 8 * n);
        f.altSplit[dir](srcRe, srcIm, dst.data(), static_cast<std::int64_t>(n), k.tw.data(),
                        k.brt.data());
        EXPECT_EQ(k.BlockMismatches(dst.data(), dir), 0u);
        EXPECT_TRUE(re.GuardsIntact() && im.GuardsIntact() && dst.GuardsIntact());
        EXPECT_EQ(std::memcmp(re.data(), reBefore.data(), 32 * n), 0) << "input written";
        EXPECT_EQ(std::memcmp(im.data(), imBefore.data(), 32 * n), 0) << "input written";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, GroupedMid, ::testing::ValuesIn(kGroupedFamilies),
                         GroupedFamilyName);

}  // namespace
}  // namespace qx::test
