// The single radix-8 stages of the SSSE3, in-order and SSE4.1 variants: fed the eighth-size
// transforms of the decimated sequences, they give the mid-size transform bit for bit
// (interleaved and split output, every placement); they run whole groups of four columns and
// read only those groups' twiddle records; the unaligned interleaved form leaves its scratch
// value in source leg 0.
#include <cstring>
#include <vector>

#include "grouped_family.h"
#include "support/guarded_buffer.h"

namespace qx::test {
namespace {

using Radix8Stage = GroupedFamilyTest;

// A transform of N = 2^c points cut before its last radix-8 stage: the table of order c, the
// mid-size transform of x, and in `legs` (QuadSplitLayout) the d = N/8 point transforms of
// x(8m + j), computed by the mid-size transform with the leading segments of that table (the
// ones its own plan uses), leg j at complex index j d.
struct Cut {
  std::size_t n, d;
  std::vector<float> tw;
  std::vector<float> legs;
  std::vector<float> want;

  Cut(const GroupedFamily& f, int c, int dir) : n(std::size_t{1} << c), d(n / 8) {
    tw = StageTwiddles(c, f.build);
    const std::vector<float> x = RandomFloats(2 * n, 700u + static_cast<unsigned>(c));
    const std::vector<std::int32_t> brt = BitReverseTable(c);
    want.resize(2 * n);
    f.mid[dir](x.data(), want.data(), static_cast<unsigned>(n), tw.data(), brt.data(), nullptr);
    const std::vector<float> subTw(tw.begin(), tw.begin() + static_cast<std::ptrdiff_t>(2 * d - 8));
    const std::vector<std::int32_t> subBrt = BitReverseTable(c - 3);
    legs.resize(2 * n);
    std::vector<float> sub(2 * d), out(2 * d);
    for (std::size_t j = 0; j < 8; ++j) {
      for (std::size_t m = 0; m < d; ++m) {
        sub[2 * m] = x[2 * (8 * m + j)];
        sub[2 * m + 1] = x[2 * (8 * m + j) + 1];
      }
      f.mid[dir](sub.data(), out.data(), static_cast<unsigned>(d), subTw.data(), subBrt.data(),
                 nullptr);
      for (std::size_t t = 0; t < d; ++t) {
        legs[2 * j * d + 8 * (t / 4) + t % 4] = out[2 * t];
        legs[2 * j * d + 8 * (t / 4) + t % 4 + 4] = out[2 * t + 1];
      }
    }
  }

  // The last radix-8 segment: the last 14 d floats of the table.
  const float* LastSegment() const { return tw.data() + (2 * n - 8 - 14 * d); }
};

// H.re of column t (the rotated difference of the even legs that feeds X3 and X7), in scalar
// arithmetic from the legs and the record: what the unaligned interleaved form parks.
float ParkedValue(const std::vector<float>& legs, std::size_t d, const float* tw, std::size_t t,
                  bool inverse) {
  const auto at = [&](std::size_t j) { return 2 * j * d + 8 * (t / 4) + t % 4; };
  const float* rec = tw + 56 * (t / 4) + t % 4;
  const auto twRe = [&](std::size_t j) {
    const float xr = legs[at(j)], xi = legs[at(j) + 4];
    const float c = rec[8 * (j - 1)], s = rec[8 * (j - 1) + 4];
    return inverse ? xr * c + xi * s : xr * c - xi * s;
  };
  const auto twIm = [&](std::size_t j) {
    const float xr = legs[at(j)], xi = legs[at(j) + 4];
    const float c = rec[8 * (j - 1)], s = rec[8 * (j - 1) + 4];
    return inverse ? c * xi - s * xr : c * xi + s * xr;
  };
  const float d04re = legs[at(0)] - twRe(4);
  const float d26im = twIm(2) - twIm(6);
  return inverse ? d04re + d26im : d04re - d26im;
}

// N = 2^7 to 2^17, both directions: interleaved out of place (aligned and not) and in place,
// split output aligned and not, all give the mid-size transform's bits. Only the unaligned
// interleaved form writes its source, and only the real vectors of leg 0, with H.re.
TEST_P(Radix8Stage, FinishesTheMidSizeTransformBitForBit) {
  for (int c : {7, 8, 9, 10, 12, 14, 17}) {
    for (int dir = 0; dir < 2; ++dir) {
      const Cut k(f, c, dir);
      const std::size_t n = k.n, d = k.d;
      const auto dd = static_cast<std::int64_t>(d);
      for (std::size_t offset : {0u, 1u, 2u}) {
        SCOPED_TRACE(::testing::Message()
                     << "n " << n << (dir ? " inverse" : " forward") << " dst offset " << offset);
        GuardedBuffer src(2 * n), dst(2 * n, offset);
        std::memcpy(src.data(), k.legs.data(), 8 * n);
        f.stage[dir](src.data(), dst.data(), dd, dd, k.LastSegment());
        EXPECT_EQ(BitMismatches(dst.data(), k.want.data(), 2 * n), 0u);
        EXPECT_TRUE(src.GuardsIntact() && dst.GuardsIntact());
        std::vector<float> expectSrc = k.legs;
        if (offset % 4 != 0) {
          for (std::size_t t = 0; t < d; ++t) {
            expectSrc[8 * (t / 4) + t % 4] = ParkedValue(k.legs, d, k.LastSegment(), t, dir);
          }
        }
        EXPECT_EQ(BitMismatches(src.data(), expectSrc.data(), 2 * n), 0u) << "source";

        GuardedBuffer re(n, offset), im(n, 3 * offset);
        f.splitOut[dir](k.legs.data(), re.data(), im.data(), dd, static_cast<std::int32_t>(d),
                        k.LastSegment());
        std::vector<float> got(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
          got[2 * i] = re[i];
          got[2 * i + 1] = im[i];
        }
        EXPECT_EQ(BitMismatches(got.data(), k.want.data(), 2 * n), 0u) << "split output";
        EXPECT_TRUE(re.GuardsIntact() && im.GuardsIntact());
      }
      SCOPED_TRACE(::testing::Message() << "n " << n << " in place");
      GuardedBuffer data(2 * n);
      std::memcpy(data.data(), k.legs.data(), 8 * n);
      f.stage[dir](data.data(), data.data(), dd, dd, k.LastSegment());
      EXPECT_EQ(BitMismatches(data.data(), k.want.data(), 2 * n), 0u);
      EXPECT_TRUE(data.GuardsIntact());
    }
  }
}

// Legs 16 values apart with fewer columns: ceil(columns / 4) whole groups (at least one) give
// the full run's values there, the columns past them stay unwritten, and the records past
// them (poisoned) are not read.
TEST_P(Radix8Stage, RunsWholeGroupsOfColumnsAndReadsOnlyTheirRecords) {
  const Cut k(f, 7, 0);
  const std::size_t d = k.d;  // 16: four groups
  std::vector<float> full(2 * k.n);
  std::vector<float> legs = k.legs;
  f.stage[0](legs.data(), full.data(), 16, 16, k.LastSegment());
  for (std::int64_t columns : {1, 4, 5, 12}) {
    SCOPED_TRACE(::testing::Message() << "columns " << columns);
    const std::size_t groups = static_cast<std::size_t>(columns + 3) / 4;
    GuardedBuffer tw(56 * 4);
    std::memcpy(tw.data(), k.LastSegment(), 4 * 56 * groups);  // the rest keeps its NaN guard
    GuardedBuffer dst(2 * k.n), re(k.n), im(k.n);
    legs = k.legs;
    f.stage[0](legs.data(), dst.data(), 16, columns, tw.data());
    f.splitOut[0](k.legs.data(), re.data(), im.data(), 16, static_cast<std::int32_t>(columns),
                  tw.data());
    for (std::size_t q = 0; q < 8; ++q) {
      for (std::size_t t = 0; t < d; ++t) {
        const std::size_t i = q * d + t;
        if (t < 4 * groups) {
          EXPECT_EQ(BitMismatches(&dst[2 * i], &full[2 * i], 2), 0u)
              << "output " << q << " col " << t;
          EXPECT_EQ(
              BitMismatches(&re[i], &full[2 * i], 1) + BitMismatches(&im[i], &full[2 * i + 1], 1),
              0u);
        } else {
          std::uint32_t bits[4];
          std::memcpy(bits, &dst[2 * i], 8);
          std::memcpy(bits + 2, &re[i], 4);
          std::memcpy(bits + 3, &im[i], 4);
          for (std::uint32_t b : bits) EXPECT_EQ(b, GuardedBuffer::kGuardBits);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, Radix8Stage, ::testing::ValuesIn(kGroupedFamilies),
                         GroupedFamilyName);

}  // namespace
}  // namespace qx::test
