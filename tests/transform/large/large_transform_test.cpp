// The real transforms of slots 0 and 2 to 6 (real orders 2 to 22 here; 23 to 29 in the slow
// test) against a double-precision reference, exact power-of-two scaling, the walk through
// the column twiddle table, the out-of-place complex forms, and the column passes, gather and
// scatter on small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "large_test_support.h"
#include "support/variant_cpu.h"
#include "support/reference_dft.h"
#include "support/variant_cpu.h"
#include "transform/large/column_passes.h"
#include "transform/large/large_transforms.h"
#include "transform/large/row_gather_scatter.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

using test::Floats;
using test::HashedSample;
using test::Spec;

// The lean reference agrees with the plain double FFT and the naive DFT.
TEST(LargeReference, AgreesWithThePlainReferences) {
  for (int order : {2, 6, 12}) {
    const std::size_t n = std::size_t{1} << order;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = HashedSample(5, i);
    std::vector<double> lean(n);
    test::RealForwardPackedLarge([&](std::size_t i) { return x[i]; }, n, lean.data());
    const auto plain = test::RealForwardPacked(x);
    EXPECT_LE(test::RelativeRmsError(lean.data(), plain), 1e-13) << order;
    if (order <= 6) {
      std::vector<test::Complex> c(x.begin(), x.end());
      const auto naive = test::NaiveDft(c);
      EXPECT_NEAR(lean[1], naive[1].real(), 1e-12);
      EXPECT_NEAR(lean[2], naive[1].imag(), 1e-12);
      EXPECT_NEAR(lean[n - 1], naive[n / 2].real(), 1e-12);
    }
  }
}

// The real transforms of slots 0, 2, 3 and 4, every order from 2 to 22 (0 and 1 are in the
// real transform test): every kernel, mid-size, passes and large-size band of each, and the
// large-size bit-reversal forms (whole array, copy then permute, per slice, chunked copy).
class LargeRealTransform : public ::testing::TestWithParam<test::SlotOrder> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

// Every scaling, out of place (source untouched) and in place, destinations off alignment.
TEST_P(LargeRealTransform, MatchesTheReferenceInBothDirections) {
  const auto [slot, order] = GetParam();
  const std::size_t n = std::size_t{1} << order;
  const std::uint64_t seed = 40 + static_cast<std::uint64_t>(order);
  std::vector<double> ref(n);
  test::RealForwardPackedLarge([&](std::size_t i) { return HashedSample(seed, i); }, n, ref.data());
  const int flags[] = {ScaleNone, ScaleInverseByN, ScaleForwardByN, ScaleBothBySqrtN};
  for (int i = 0; i < 4; ++i) test::CheckOrder(order, flags[i], seed, ref.data(), i, slot);
}

INSTANTIATE_TEST_SUITE_P(Slots, LargeRealTransform,
                         ::testing::ValuesIn(test::SlotOrders({0, 2, 3, 4, 5, 6}, 2, 22)),
                         test::SlotOrderName);

// Real order 23, the first with eight row bits (radix-8 column stages) in slot 0 and where
// slot 2 switches from the per-slice bit reversal to the chunked copy: one case per slot here;
// the slow test has the rest.
TEST(LargeRealTransformEightRowBits, MatchesTheReference) {
  constexpr int kOrder = 23;
  const std::size_t n = std::size_t{1} << kOrder;
  std::vector<double> ref(n);
  test::RealForwardPackedLarge([&](std::size_t i) { return HashedSample(23, i); }, n, ref.data());
  for (int slot : {0, 2, 3, 4, 5, 6}) {
    if (!test::VariantRunsHere(slot)) continue;
    test::CheckOrder(kOrder, ScaleInverseByN, 23, ref.data(), 3, slot);
  }
}

std::vector<float> Transform(const RealSpec* spec, std::size_t n, bool forward,
                             std::uint64_t seed) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = HashedSample(seed, i);
  if (forward) {
    EXPECT_EQ(test::Forward(v.data(), v.data(), spec), StatusOk);
  } else {
    EXPECT_EQ(test::InverseInPlace(v.data(), spec), StatusOk);
  }
  return v;
}

// Scaling by 2^-order is exact, so a scaled result is the unscaled one times 2^-order bit for
// bit; scaling twice, or not at all, would show.
TEST(LargeRealTransformScaling, ScaledByNEqualsUnscaledTimesTwoToTheMinusOrder) {
  for (int order : {18, 21, 22, 23}) {
    const std::size_t n = std::size_t{1} << order;
    Spec none(order, ScaleNone);
    Spec fwd(order, ScaleForwardByN);
    Spec inv(order, ScaleInverseByN);
    for (bool forward : {true, false}) {
      const auto plain = Transform(none.get(), n, forward, 9);
      const auto scaled = Transform(forward ? fwd.get() : inv.get(), n, forward, 9);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < n; ++i) {
        differ += std::ldexp(plain[i], -order) != scaled[i];
      }
      EXPECT_EQ(differ, 0u) << "order " << order << (forward ? " forward" : " inverse");
    }
  }
}

// The column stage of a level reads its table to the last float and not beyond: NaN in the
// unused tail of the table's reservation changes no bit, NaN in the last float shows up.
TEST(LargeRealTransformTables, ColumnWalkEndsWhereTheTableEnds) {
  for (int order : {18, 22, 23}) {  // column plans 4 4; 4 4 4; 8 8 4
    const std::size_t n = std::size_t{1} << order;
    const int k = order - 1;
    Spec spec(order, ScaleNone);
    ASSERT_NE(spec.get(), nullptr);
    const int rowBits = k - TableTraits<VariantSse2>::kSplitOrder[k];
    const std::size_t rowLength = std::size_t{1} << rowBits;
    auto* table = const_cast<float*>(spec.get()->columnTwiddles[0]);
    const std::size_t used = (std::size_t{1} << k) - 2 * rowLength;
    const std::size_t reserved = std::size_t{1} << k;
    const auto forward = Transform(spec.get(), n, true, 3);
    const auto inverse = Transform(spec.get(), n, false, 3);
    for (std::size_t i = used; i < reserved; ++i)
      table[i] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Transform(spec.get(), n, true, 3), forward) << order;
    EXPECT_EQ(Transform(spec.get(), n, false, 3), inverse) << order;
    const float last = table[used - 1];
    table[used - 1] = std::numeric_limits<float>::quiet_NaN();
    const auto poisoned = Transform(spec.get(), n, true, 3);
    table[used - 1] = last;
    std::size_t nans = 0;
    for (float v : poisoned) nans += std::isnan(v);
    EXPECT_GT(nans, 0u) << "the last table float is not read at order " << order;
  }
}

// The complex transforms out of place (permuting copy at k = 17, whole copy at 18, chunked
// copy and blocked tiles at 20) equal the in-place ones bit for bit and leave src alone, also
// into a destination off alignment.
TEST(LargeComplexTransform, OutOfPlaceEqualsInPlaceAndKeepsTheSource) {
  for (int k : {17, 18, 20}) {
    const std::size_t floats = std::size_t{2} << k;
    Spec spec(k + 1, ScaleInverseByN);
    ASSERT_NE(spec.get(), nullptr);
    Floats work(static_cast<std::size_t>(spec.get()->workBytes) / 4);
    for (bool inverse : {false, true}) {
      auto run = inverse ? ComplexInverseLarge : ComplexForwardLarge;
      Floats src(floats), same(floats);
      for (std::size_t i = 0; i < floats; ++i) src[i] = same[i] = HashedSample(k, i);
      run(spec.get(), same.data(), same.data(), k, work.data());
      for (std::size_t offset : {0u, 1u}) {
        Floats dst(floats, offset);
        run(spec.get(), src.data(), dst.data(), k, work.data());
        EXPECT_EQ(std::memcmp(dst.data(), same.data(), 4 * floats), 0)
            << "k " << k << " offset " << offset << (inverse ? " inverse" : " forward");
        EXPECT_TRUE(dst.GuardsIntact());
      }
      std::size_t changed = 0;
      for (std::size_t i = 0; i < floats; ++i) changed += src[i] != HashedSample(k, i);
      EXPECT_EQ(changed, 0u) << "k " << k;
    }
  }
}

// ---- Column passes, against the stage formula in double ----

using Cd = std::complex<double>;

// QuadSplitLayout access of complex value i of a block.
Cd GetQuad(const float* p, std::size_t i) {
  const std::size_t base = 8 * (i / 4) + i % 4;
  return {p[base], p[base + 4]};
}
void SetQuad(float* p, std::size_t i, Cd v) {
  const std::size_t base = 8 * (i / 4) + i % 4;
  p[base] = static_cast<float>(v.real());
  p[base + 4] = static_cast<float>(v.imag());
}

struct PassCase {
  int radix;
  int span;
  int groups;
  bool inverse;
};

// y_m = sum_j T_j x_rev(j) e^(-+2 pi i jm/R); in the last radix-4 stage the second half of the
// positions uses T1 e^(-i pi/4) and -i T2 of the first half, and T3 = T1 T2.
TEST(ColumnPasses, EachPassComputesItsButterflyWithTheStoredTwiddles) {
  const PassCase cases[] = {
      {4, 8, 4, false}, {4, 8, 4, true}, {4, 16, 1, false}, {4, 16, 1, true},
      {8, 8, 2, false}, {8, 4, 1, true}, {8, 12, 3, false}, {4, 32, 1, true},
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (const PassCase& c : cases) {
    const bool last = c.radix == 4 && c.groups == 1;
    const int powers = last ? 2 : c.radix - 1;
    const int stored = last ? c.span / 2 : c.span;
    const std::size_t values = static_cast<std::size_t>(c.radix) * c.span * c.groups;
    Floats data(2 * values), table(static_cast<std::size_t>(2 * powers * stored));
    std::vector<Cd> x(values);
    for (auto& v : x) v = Cd(static_cast<float>(dist(rng)), static_cast<float>(dist(rng)));
    for (std::size_t i = 0; i < values; ++i) SetQuad(data.data(), i, x[i]);
    // Twiddles of unit modulus, rounded to float, stored per four positions and power.
    std::vector<std::vector<Cd>> t(powers + 1, std::vector<Cd>(stored));
    for (int j = 1; j <= powers; ++j) {
      for (int p = 0; p < stored; ++p) {
        const double angle = 2.0 * M_PI * dist(rng);
        t[j][p] = Cd(static_cast<float>(std::cos(angle)), static_cast<float>(-std::sin(angle)));
        float* rec = table.data() + (p / 4) * 8 * powers + 8 * (j - 1);
        rec[p % 4] = static_cast<float>(t[j][p].real());
        rec[4 + p % 4] = static_cast<float>(t[j][p].imag());
      }
    }
    const auto pass = c.radix == 8
                          ? (c.inverse ? ColumnPassRadix8Inverse : ColumnPassRadix8Forward)
                          : (c.inverse ? ColumnPassRadix4Inverse : ColumnPassRadix4Forward);
    pass(data.data(), data.data(), c.span, c.groups, table.data());

    const int bits = c.radix == 8 ? 3 : 2;
    const double sign = c.inverse ? 1.0 : -1.0;
    double err = 0.0;
    double mag = 0.0;
    for (int g = 0; g < c.groups; ++g) {
      for (int p = 0; p < c.span; ++p) {
        std::vector<Cd> w(c.radix, Cd(1.0, 0.0));
        if (!last) {
          for (int j = 1; j < c.radix; ++j) w[j] = t[j][p];
        } else {
          const int q = p % stored;
          w[1] = t[1][q];
          w[2] = t[2][q];
          if (p >= stored) {
            w[1] *= std::polar(1.0, -M_PI / 4);
            w[2] *= Cd(0.0, -1.0);
          }
          w[3] = w[1] * w[2];
        }
        for (int m = 0; m < c.radix; ++m) {
          Cd want = 0.0;
          for (int j = 0; j < c.radix; ++j) {
            int rev = 0;
            for (int b = 0; b < bits; ++b) rev |= ((j >> b) & 1) << (bits - 1 - b);
            const Cd tw = c.inverse ? std::conj(w[j]) : w[j];
            want += tw * x[g * c.radix * c.span + rev * c.span + p] *
                    std::polar(1.0, sign * 2.0 * M_PI * j * m / c.radix);
          }
          const Cd got = GetQuad(data.data(), g * c.radix * c.span + m * c.span + p);
          err += std::norm(got - want);
          mag += std::norm(want);
        }
      }
    }
    EXPECT_LE(std::sqrt(err / mag), 1e-6) << "radix " << c.radix << " span " << c.span << " groups "
                                          << c.groups << " inverse " << c.inverse;
    EXPECT_TRUE(data.GuardsIntact() && table.GuardsIntact());
  }
}

TEST(ColumnPasses, NoGroupsLeaveTheBlockUnchanged) {
  Floats data(64);
  for (int i = 0; i < 64; ++i) data[i] = static_cast<float>(i);
  const std::vector<float> before(data.data(), data.data() + 64);
  for (auto pass : {ColumnPassRadix4Forward, ColumnPassRadix8Forward, ColumnPassRadix4Inverse,
                    ColumnPassRadix8Inverse}) {
    pass(data.data(), data.data(), 8, 0, nullptr);
  }
  EXPECT_EQ(std::vector<float>(data.data(), data.data() + 64), before);
}

// The first stage reading the strided rows itself and the last writing them equal GatherRows
// + pass and pass + ScatterRows bit for bit, on both alignments of the strided side; nothing
// outside the block's rows is written.
TEST(ColumnPasses, FoldedGatherAndScatterMatchTheSeparateStepsBitForBit) {
  using First = void (*)(const float*, std::ptrdiff_t, float*, int, int, const float*);
  using Last = void (*)(const float*, float*, std::ptrdiff_t, int, int, int, const float*);
  using Pass = void (*)(float*, float*, int, int, const float*);
  struct FirstCase {
    First folded;
    Pass pass;
    int radix;
  };
  const FirstCase firsts[] = {{ColumnPassFirstRadix4Forward, ColumnPassRadix4Forward, 4},
                              {ColumnPassFirstRadix8Forward, ColumnPassRadix8Forward, 8},
                              {ColumnPassFirstRadix4Inverse, ColumnPassRadix4Inverse, 4},
                              {ColumnPassFirstRadix8Inverse, ColumnPassRadix8Inverse, 8}};
  const std::pair<Last, Pass> lasts[] = {{ColumnPassLastRadix4Forward, ColumnPassRadix4Forward},
                                         {ColumnPassLastRadix4Inverse, ColumnPassRadix4Inverse}};
  constexpr int kRows = 16, kCols = 8, kStride = 24, kFirst = 8;
  constexpr int kBlock = 2 * kRows * kCols, kArray = 2 * kStride * kRows;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  constexpr int kTable = 14 * kCols;  // the largest slice: a radix-8 first stage
  Floats table(kTable);
  for (int i = 0; i < kTable; ++i) table[i] = dist(rng);
  for (std::size_t offset : {0u, 1u}) {
    Floats array(kArray, offset);
    for (int i = 0; i < kArray; ++i) array[i] = dist(rng);
    for (const FirstCase& c : firsts) {
      Floats want(kBlock), got(kBlock);
      GatherRows(array.data() + 2 * kFirst, want.data(), kStride, kRows, kCols);
      c.pass(want.data(), want.data(), kCols, kRows / c.radix, table.data());
      c.folded(array.data() + 2 * kFirst, kStride, got.data(), kCols, kRows / c.radix,
               table.data());
      EXPECT_EQ(0, std::memcmp(want.data(), got.data(), 4 * kBlock)) << c.radix << " " << offset;
    }
    Floats block(kBlock);
    for (int i = 0; i < kBlock; ++i) block[i] = dist(rng);
    for (const auto& [folded, pass] : lasts) {
      for (int mode : {0, 1}) {
        Floats want(kArray, offset), got(kArray, offset), work(kBlock);
        std::memcpy(want.data(), array.data(), 4 * kArray);
        std::memcpy(got.data(), array.data(), 4 * kArray);
        std::memcpy(work.data(), block.data(), 4 * kBlock);
        pass(work.data(), work.data(), kRows * kCols / 4, 1, table.data());
        ScatterRows(want.data() + 2 * kFirst, work.data(), kStride, kRows, kCols, mode);
        folded(block.data(), got.data() + 2 * kFirst, kStride, kRows, kCols, mode, table.data());
        EXPECT_EQ(0, std::memcmp(want.data(), got.data(), 4 * kArray)) << mode << " " << offset;
        EXPECT_TRUE(got.GuardsIntact());
      }
    }
  }
}

// ---- Gather and scatter ----

TEST(RowGatherScatter, ConvertingScatterInterleavesQuadSplitGroups) {
  Floats work(16), out(16, 2);  // the strided side 8 bytes off a 16-byte boundary
  const float chunk[16] = {0, 1, 2, 3, 10, 11, 12, 13, 4, 5, 6, 7, 14, 15, 16, 17};
  std::memcpy(work.data(), chunk, sizeof chunk);
  ScatterRows(out.data(), work.data(), 8, 1, 8, 1);
  const std::vector<float> want = {0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 7, 17};
  EXPECT_EQ(std::vector<float>(out.data(), out.data() + 16), want);
  EXPECT_TRUE(out.GuardsIntact());
}

// A block of 5 rows x 16 values of a 40-value-wide array: gather copies exactly it, a plain
// scatter of a changed work buffer writes exactly it, at every alignment of the strided side;
// the 128-bit pair and the 256-bit one (which takes any alignment of the work side too).
TEST(RowGatherScatter, GatherAndScatterMoveExactlyTheBlock) {
  using Gather = void (*)(const float*, float*, int, int, int);
  using Scatter = void (*)(float*, const float*, int, int, int, int);
  struct Pair {
    Gather gather;
    Scatter scatter;
    int slot;
    std::size_t workOffset;
  };
  const Pair pairs[] = {{GatherRows, ScatterRows, kSlotSse2, 0},
                        {GatherRowsV5, ScatterRowsV5, kSlotAvx, 3}};
  constexpr int kStride = 40, kRows = 5, kCols = 16, kFirst = 8;
  for (const Pair& pair : pairs) {
    if (!test::VariantRunsHere(pair.slot)) continue;
    for (std::size_t offset : {0u, 1u, 2u, 6u}) {
      Floats array(2 * kStride * kRows, offset);
      for (int i = 0; i < 2 * kStride * kRows; ++i) array[i] = static_cast<float>(i);
      Floats work(2 * kRows * kCols, pair.workOffset);
      pair.gather(array.data() + 2 * kFirst, work.data(), kStride, kRows, kCols);
      for (int r = 0; r < kRows; ++r) {
        for (int f = 0; f < 2 * kCols; ++f) {
          ASSERT_EQ(work[2 * kCols * r + f], array[2 * (kStride * r + kFirst) + f]);
        }
      }
      for (int i = 0; i < 2 * kRows * kCols; ++i) work[i] = -work[i] - 0.5f;
      pair.scatter(array.data() + 2 * kFirst, work.data(), kStride, kRows, kCols, 0);
      for (int i = 0; i < 2 * kStride * kRows; ++i) {
        const int col = (i / 2) % kStride;
        const bool inBlock = col >= kFirst && col < kFirst + kCols;
        ASSERT_EQ(array[i], inBlock ? -static_cast<float>(i) - 0.5f : static_cast<float>(i))
            << "slot " << pair.slot << " offset " << offset << " float " << i;
      }
      EXPECT_TRUE(array.GuardsIntact() && work.GuardsIntact());
    }
  }
}

// The split pair builds QuadSplitLayout chunks from two arrays and takes them apart again,
// aligned and 4 bytes off alignment.
TEST(RowGatherScatter, SplitPairRoundTripsThroughQuadSplitChunks) {
  constexpr int kStride = 24, kRows = 3, kCols = 16;
  for (std::size_t offset : {0u, 1u}) {
    Floats re(kStride * kRows, offset), im(kStride * kRows), work(2 * kRows * kCols);
    for (int i = 0; i < kStride * kRows; ++i) {
      re[i] = static_cast<float>(i);
      im[i] = static_cast<float>(1000 + i);
    }
    GatherRowsSplit(re.data() + 4, im.data() + 4, work.data(), kStride, kRows, kCols);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        const Cd v = GetQuad(work.data(), static_cast<std::size_t>(r * kCols + c));
        ASSERT_EQ(v, Cd(re[r * kStride + 4 + c], im[r * kStride + 4 + c])) << r << " " << c;
      }
    }
    Floats re2(kStride * kRows, offset), im2(kStride * kRows, 2 * offset);
    for (int i = 0; i < kStride * kRows; ++i) re2[i] = im2[i] = -1.0f;
    ScatterRowsSplit(re2.data() + 4, im2.data() + 4, work.data(), kStride, kRows, kCols);
    for (int i = 0; i < kStride * kRows; ++i) {
      const bool inBlock = i % kStride >= 4 && i % kStride < 4 + kCols;
      ASSERT_EQ(re2[i], inBlock ? re[i] : -1.0f) << i;
      ASSERT_EQ(im2[i], inBlock ? im[i] : -1.0f) << i;
    }
    EXPECT_TRUE(re.GuardsIntact() && im.GuardsIntact() && re2.GuardsIntact() &&
                im2.GuardsIntact() && work.GuardsIntact());
  }
}

}  // namespace
}  // namespace qx
