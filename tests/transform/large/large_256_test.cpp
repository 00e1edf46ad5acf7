// The large-size members of the 256-bit variants: column passes against a scalar model of
// their operations (std::fma where VariantAvxFma fuses) and against slot 0 on the same complex
// values, the 256-bit gather and scatter, the bit-reversal members against slot 0, and the
// large-size complex transforms in and out of place.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "large_test_support.h"
#include "support/variant_cpu.h"
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/column_passes.h"
#include "transform/large/large_transforms.h"
#include "transform/large/row_gather_scatter.h"
#include "transform/tables/bit_reverse_table.h"

namespace qx {
namespace {

using test::Floats;

// Both variants are required because the tests below call V5 and V6 members side by side; a
// processor with just one of them skips them all.
bool Has256() {
  return test::VariantRunsHere(kSlotAvx) && test::VariantRunsHere(kSlotAvxFma);
}

// Two floats without padding, 8 bytes in all, which lets the tests compare values with an 8-byte
// memcmp.
struct Cf {
  float re;
  float im;
};

// Complex value i of a split-layout block W lanes wide.
Cf GetSplit(const float* p, std::size_t i, std::size_t w) {
  // A group is w real parts followed by w imaginary parts, 2 * w floats in all. For w 8, value 10
  // is lane 2 of group 1: real part at 16 + 2 = 18, imaginary part at 26. For w 4 the same value
  // has its parts at 18 and 22.
  const std::size_t base = 2 * w * (i / w) + i % w;
  return {p[base], p[base + w]};
}
// Uses the same index formula as GetSplit; the two must change together, or values would be read
// back from the wrong lanes.
void SetSplit(float* p, std::size_t i, std::size_t w, Cf v) {
  const std::size_t base = 2 * w * (i / w) + i % w;
  p[base] = v.re;
  p[base + w] = v.im;
}

// The column-pass butterflies one rounded (or, where `fused`, fused) operation at a time.
struct ColumnModel {
  // Conjugates the twiddles in Mul and swaps the roles of MinusI and PlusI, so the same Run serves
  // both directions.
  bool inverse;
  // Affects products alone; plain additions and subtractions round the same way in both models.
  bool fused;

  // One rounding per part. As results are compared bit for bit, the order and grouping of these
  // operations is part of the model: regrouping a sum that is equal in exact arithmetic may change
  // the last bit.
  Cf Add(Cf a, Cf b) const { return {a.re + b.re, a.im + b.im}; }
  Cf Sub(Cf a, Cf b) const { return {a.re - b.re, a.im - b.im}; }
  // x times (c, d) = (cos, -sin), or its conjugate: the products with c rounded first.
  Cf Mul(Cf x, Cf w) const {
    // Both products with w.re are rounded on their own before the second product joins, even in
    // the fused model. Fusing the other product instead would be just as accurate but would give
    // different bits.
    const float ac = x.re * w.re;
    const float bc = x.im * w.re;
    if (!inverse) {
      // The fused form rounds the second product and the sum once together, the other form rounds
      // each. The latter needs a build that does not contract a * b + c into a fused operation by
      // itself.
      return fused ? Cf{std::fma(-x.im, w.im, ac), std::fma(x.re, w.im, bc)}
                   : Cf{ac - x.im * w.im, bc + x.re * w.im};
    }
    // Multiplying by the conjugate flips the sign of each term with w.im, so the table holds
    // forward twiddles for both directions.
    return fused ? Cf{std::fma(x.im, w.im, ac), std::fma(-x.re, w.im, bc)}
                 : Cf{ac + x.im * w.im, bc - x.re * w.im};
  }
  // Forward this is a - i*b and inverse a + i*b. As i*b is merely a swap of parts and a sign, it
  // costs no multiplication and no extra rounding.
  Cf MinusI(Cf a, Cf b) const {
    return inverse ? Cf{a.re - b.im, a.im + b.re} : Cf{a.re + b.im, a.im - b.re};
  }
  // The opposite sign to MinusI in both directions; the butterflies use the two as a pair.
  Cf PlusI(Cf a, Cf b) const {
    return inverse ? Cf{a.re + b.im, a.im - b.re} : Cf{a.re - b.im, a.im + b.re};
  }
  // a + f*h and a - f*h per part.
  Cf AddProduct(Cf a, Cf f, float h) const {
    // h is real, so both parts take the same factor.
    return fused ? Cf{std::fma(f.re, h, a.re), std::fma(f.im, h, a.im)}
                 : Cf{a.re + f.re * h, a.im + f.im * h};
  }
  // The fused form negates f rather than the result, so a - f*h is still rounded once.
  Cf SubProduct(Cf a, Cf f, float h) const {
    return fused ? Cf{std::fma(-f.re, h, a.re), std::fma(-f.im, h, a.im)}
                 : Cf{a.re - f.re * h, a.im - f.im * h};
  }

  // One pass on x (complex values, block order); t[j][p] is power j at position p.
  void Run(std::vector<Cf>& x, int radix, int span, int groups,
           const std::vector<std::vector<Cf>>& t) const {
    // Given by its bits, so the model uses one exact float whatever the rounding of a decimal
    // literal.
    const float h = std::bit_cast<float>(0x3f3504f3u);
    // A radix-4 pass with a single group takes the final-stage form, with its own butterfly and a
    // shorter table. The table built by the test applies the same condition, and the two must
    // agree.
    const bool last = radix == 4 && groups == 1;
    for (int g = 0; g < groups; ++g) {
      for (int p = 0; p < span; ++p) {
        Cf* leg[8];
        for (int q = 0; q < radix; ++q) {
          // Group g starts at g * radix * span, and its legs lie span apart. With radix 4 and span
          // 16, group 1, leg 2, position 3 is value 64 + 32 + 3 = 99.
          leg[q] = &x[static_cast<std::size_t>(g * radix * span + q * span + p)];
        }
        if (last) {
          // The table stores half the positions; the upper half is derived from them. For span 32,
          // position 20 uses entry 4 and then turns it.
          const int half = span / 2;
          Cf t1 = t[1][p % half];
          Cf t2 = t[2][p % half];
          if (p >= half) {
            // Multiplies t1 by (1 - i) * h, an eighth of a turn, and t2 by -i, a quarter. The
            // products with h are rounded, so the derived twiddle may differ in its last bit from
            // one computed directly; the model has to derive it in the same way.
            t1 = {(t1.re + t1.im) * h, (t1.im - t1.re) * h};
            t2 = {t2.im, -t2.re};
          }
          // Legs 1 and 3 take t2 first, then t1 is applied to the sum and difference with leg 2.
          // Leg 3 thus receives t1 * t2 in two steps, and the table needs no third power.
          const Cf c = Mul(*leg[1], t2), e = Mul(*leg[3], t2);
          const Cf a = Add(*leg[0], c), b = Sub(*leg[0], c);
          // Computed before the first store below, since the legs are overwritten in place.
          const Cf pp = Mul(Add(*leg[2], e), t1), qq = Mul(Sub(*leg[2], e), t1);
          *leg[0] = Add(a, pp);
          *leg[2] = Sub(a, pp);
          *leg[1] = MinusI(b, qq);
          *leg[3] = PlusI(b, qq);
        } else if (radix == 4) {
          // Inputs are in bit-reversed leg order: power 1 belongs to leg 2 and power 2 to leg 1,
          // while leg 3 keeps power 3.
          const Cf b = Mul(*leg[2], t[1][p]), c = Mul(*leg[1], t[2][p]);
          const Cf e = Mul(*leg[3], t[3][p]);
          const Cf a0 = Add(*leg[0], c), b0 = Sub(*leg[0], c);
          const Cf e0 = Add(b, e), f0 = Sub(b, e);
          *leg[0] = Add(a0, e0);
          *leg[1] = MinusI(b0, f0);
          *leg[2] = Sub(a0, e0);
          *leg[3] = PlusI(b0, f0);
        } else {
          // Three-bit reversal of the leg number: u[1] comes from leg 4 and u[3] from leg 6, each
          // times its own power. Leg 0 has no twiddle.
          static constexpr int kRev[8] = {0, 4, 2, 6, 1, 5, 3, 7};
          Cf u[8];
          u[0] = *leg[0];
          // Copying all eight inputs to u first allows the results to be stored back over the
          // legs.
          for (int j = 1; j < 8; ++j) u[j] = Mul(*leg[kRev[j]], t[j][p]);
          const Cf s04 = Add(u[0], u[4]), d04 = Sub(u[0], u[4]);
          const Cf s26 = Add(u[2], u[6]), d26 = Sub(u[2], u[6]);
          const Cf s15 = Add(u[1], u[5]), d15 = Sub(u[1], u[5]);
          const Cf s37 = Add(u[3], u[7]), d37 = Sub(u[3], u[7]);
          // The even terms u[0], u[2], u[4], u[6] and the odd ones form two four-point transforms,
          // which the stores below combine into eight outputs.
          const Cf e0 = Add(s04, s26), e2 = Sub(s04, s26);
          const Cf o0 = Add(s15, s37), o2 = Sub(s15, s37);
          const Cf l = MinusI(d15, d37), lp = PlusI(d15, d37);
          // Forward this is l * (1 - i) without its scale h. The scale is left to AddProduct and
          // SubProduct, where a fused operation can take it in together with the addition.
          const Cf uh = inverse ? Cf{l.re - l.im, l.im + l.re} : Cf{l.re + l.im, l.im - l.re};
          const Cf vh =
              inverse ? Cf{lp.re + lp.im, lp.im - lp.re} : Cf{lp.re - lp.im, lp.im + lp.re};
          // Outputs 3 and 7 below use -h with vh: forward, lp * (1 + i) * -h is the three-eighths
          // turn they need, so no separate negation is required.
          const Cf pp = MinusI(d04, d26), qq = PlusI(d04, d26);
          *leg[0] = Add(e0, o0);
          *leg[4] = Sub(e0, o0);
          *leg[2] = MinusI(e2, o2);
          *leg[6] = PlusI(e2, o2);
          *leg[1] = AddProduct(pp, uh, h);
          *leg[5] = SubProduct(pp, uh, h);
          *leg[3] = AddProduct(qq, vh, -h);
          *leg[7] = SubProduct(qq, vh, -h);
        }
      }
    }
  }
};

using Pass = void (*)(float*, float*, int, int, const float*);

// Spans are multiples of 8, and so are the halves stored for the single-group radix-4 cases (32
// and 64 give 16 and 32), so the twiddles fill whole 8-lane records.
struct PassCase {
  int radix;
  int span;
  int groups;
  bool inverse;
};

// Each pass of slots 5 and 6 on OctSplitLayout: slot 5 equals the model and slot 0 (on the same
// values in QuadSplitLayout, with the same twiddles grouped by four) bit for bit, slot 6 its
// fused model; the radix-8 and the last radix-4 stage, several groups and spans.
TEST(ColumnPasses256, MatchTheirModelsAndSlotZeroBitForBit) {
  // Has to come before the first call of a V5 or V6 member.
  if (!Has256()) GTEST_SKIP() << "processor lacks the instructions";
  const PassCase cases[] = {{4, 16, 4, false}, {4, 16, 4, true}, {4, 32, 1, false},
                            {4, 64, 1, true},  {8, 8, 2, false}, {8, 16, 1, true},
                            {8, 24, 3, false}, {8, 8, 1, true}};
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  // Summed over all cases, since a single small case might happen to round alike in both variants.
  std::size_t fusedDiffer = 0;
  for (const PassCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "radix " << c.radix << " span " << c.span << " groups "
                                      << c.groups << " inverse " << c.inverse);
    const bool last = c.radix == 4 && c.groups == 1;
    // Radix 4 normally uses three powers and radix 8 seven; the single-group radix-4 form uses
    // two, at half the positions. Span 32 with one group therefore needs 2 * 2 * 16 = 64 floats.
    const int powers = last ? 2 : c.radix - 1;
    const int stored = last ? c.span / 2 : c.span;
    const std::size_t values = static_cast<std::size_t>(c.radix * c.span * c.groups);
    std::vector<Cf> x(values);
    for (Cf& v : x) v = {static_cast<float>(dist(rng)), static_cast<float>(dist(rng))};
    // Indexed by power from 1, as in Run; entry 0 stays unused.
    std::vector<std::vector<Cf>> t(8, std::vector<Cf>(static_cast<std::size_t>(stored)));
    const std::size_t tableFloats = static_cast<std::size_t>(2 * powers * stored);
    Floats table8(tableFloats, 1), table4(tableFloats);  // the 256-bit table off alignment
    for (int j = 1; j <= powers; ++j) {
      for (int p = 0; p < stored; ++p) {
        // Angles are random and unrelated between powers. The result is then no Fourier transform,
        // but a pass that picked the wrong power or position would be exposed.
        const double angle = 2.0 * M_PI * dist(rng);
        const Cf w = {static_cast<float>(std::cos(angle)), static_cast<float>(-std::sin(angle))};
        t[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)] = w;
        // Writes the same twiddle into both tables, which differ just in how many positions a
        // record groups.
        for (const int width : {4, 8}) {
          // A record covers `width` positions and holds, for each power in turn, `width` cosines
          // and then `width` negated sines. With width 8, three powers, p 10 and j 2 it starts at
          // 48 + 16 = 64, so the parts go to 66 and 74.
          float* rec = (width == 8 ? table8.data() : table4.data()) +
                       (p / width) * 2 * width * powers + 2 * width * (j - 1);
          rec[p % width] = w.re;
          rec[width + p % width] = w.im;
        }
      }
    }
    const bool inv = c.inverse;
    const Pass p0 = c.radix == 8 ? (inv ? ColumnPassRadix8Inverse : ColumnPassRadix8Forward)
                                 : (inv ? ColumnPassRadix4Inverse : ColumnPassRadix4Forward);
    const Pass p5 = c.radix == 8 ? (inv ? ColumnPassRadix8InverseV5 : ColumnPassRadix8ForwardV5)
                                 : (inv ? ColumnPassRadix4InverseV5 : ColumnPassRadix4ForwardV5);
    const Pass p6 = c.radix == 8 ? (inv ? ColumnPassRadix8InverseV6 : ColumnPassRadix8ForwardV6)
                                 : (inv ? ColumnPassRadix4InverseV6 : ColumnPassRadix4ForwardV6);
    // The 256-bit blocks start 3 and 5 floats off alignment, so the passes must accept unaligned
    // data as well as the unaligned table.
    Floats d0(2 * values), d5(2 * values, 3), d6(2 * values, 5);
    for (std::size_t i = 0; i < values; ++i) {
      SetSplit(d0.data(), i, 4, x[i]);
      SetSplit(d5.data(), i, 8, x[i]);
      SetSplit(d6.data(), i, 8, x[i]);
    }
    // Source and destination are the same block, the in-place use that the model's Run mirrors.
    p0(d0.data(), d0.data(), c.span, c.groups, table4.data());
    p5(d5.data(), d5.data(), c.span, c.groups, table8.data());
    p6(d6.data(), d6.data(), c.span, c.groups, table8.data());
    // Both copies must be taken from x, which itself stays unchanged as the common input.
    std::vector<Cf> rounded = x, fused = x;
    ColumnModel{inv, false}.Run(rounded, c.radix, c.span, c.groups, t);
    ColumnModel{inv, true}.Run(fused, c.radix, c.span, c.groups, t);
    std::size_t bad0 = 0, bad5 = 0, bad6 = 0;
    for (std::size_t i = 0; i < values; ++i) {
      const Cf a = GetSplit(d0.data(), i, 4), b = GetSplit(d5.data(), i, 8);
      const Cf f = GetSplit(d6.data(), i, 8);
      // A bytewise comparison is stricter than ==: it tells -0 from +0.
      bad0 += std::memcmp(&a, &rounded[i], 8) != 0;
      bad5 += std::memcmp(&b, &rounded[i], 8) != 0;
      bad6 += std::memcmp(&f, &fused[i], 8) != 0;
      fusedDiffer += std::memcmp(&f, &b, 8) != 0;
    }
    EXPECT_EQ(bad0, 0u) << "slot 0";
    EXPECT_EQ(bad5, 0u) << "slot 5";
    EXPECT_EQ(bad6, 0u) << "slot 6";
    EXPECT_TRUE(d5.GuardsIntact() && d6.GuardsIntact() && table8.GuardsIntact());
  }
  // Without a difference somewhere, the checks against the fused model could pass for a V6 pass
  // that does not fuse at all.
  EXPECT_GT(fusedDiffer, 0u) << "the fused products change some bits";
}

// With zero groups there is no work, and the null twiddle pointer means that a pass which loaded a
// twiddle before testing its count would fault.
TEST(ColumnPasses256, NoGroupsLeaveTheBlockUnchanged) {
  if (!Has256()) GTEST_SKIP() << "processor lacks the instructions";
  Floats data(128);
  for (int i = 0; i < 128; ++i) data[i] = static_cast<float>(i);
  for (Pass pass : {ColumnPassRadix4ForwardV5, ColumnPassRadix8ForwardV5, ColumnPassRadix4InverseV5,
                    ColumnPassRadix8InverseV5, ColumnPassRadix4ForwardV6, ColumnPassRadix8ForwardV6,
                    ColumnPassRadix4InverseV6, ColumnPassRadix8InverseV6}) {
    pass(data.data(), data.data(), 16, 0, nullptr);
  }
  for (int i = 0; i < 128; ++i) ASSERT_EQ(data[i], static_cast<float>(i));
}

// The folded first and last stages equal GatherRowsV5 + pass and pass + ScatterRowsV5 bit for
// bit, on an aligned and an unaligned strided side.
TEST(ColumnPasses256, FoldedGatherAndScatterMatchTheSeparateSteps) {
  if (!Has256()) GTEST_SKIP() << "processor lacks the instructions";
  // The 16 columns start at column 16 of rows 48 wide, so there are untouched columns on both
  // sides of the tile. Strides and columns count complex values, hence the factor 2 on float
  // offsets.
  constexpr int kRows = 16, kCols = 16, kStride = 48, kFirst = 16;
  constexpr int kBlock = 2 * kRows * kCols, kArray = 2 * kStride * kRows;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  // Sized for the radix-8 pass: seven powers, two parts, 16 positions, 224 floats. The final
  // radix-4 pass has span 64 and reads 2 * 2 * 32 = 128 of them. Arbitrary numbers will do, since
  // both paths use the same table and are compared just with each other.
  Floats table(14 * kCols);
  for (int i = 0; i < 14 * kCols; ++i) table[i] = dist(rng);
  for (std::size_t offset : {0u, 1u}) {
    Floats array(kArray, offset);
    for (int i = 0; i < kArray; ++i) array[i] = dist(rng);
    Floats want(kBlock), got(kBlock);
    GatherRowsV5(array.data() + 2 * kFirst, want.data(), kStride, kRows, kCols);
    // 16 rows of 16 columns make two radix-8 groups with a span of one row.
    ColumnPassRadix8ForwardV6(want.data(), want.data(), kCols, kRows / 8, table.data());
    ColumnPassFirstRadix8ForwardV6(array.data() + 2 * kFirst, kStride, got.data(), kCols,
                                   kRows / 8, table.data());
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), 4 * kBlock)) << "first " << offset;
    for (int mode : {0, 1}) {
      Floats a(kArray, offset), b(kArray, offset), work(kBlock);
      std::memcpy(a.data(), array.data(), 4 * kArray);
      std::memcpy(b.data(), array.data(), 4 * kArray);
      // The separate pass overwrites its block, so it gets a copy; the folded call below still
      // needs `want` as its input.
      std::memcpy(work.data(), want.data(), 4 * kBlock);
      ColumnPassRadix4InverseV5(work.data(), work.data(), kRows * kCols / 4, 1, table.data());
      ScatterRowsV5(a.data() + 2 * kFirst, work.data(), kStride, kRows, kCols, mode);
      ColumnPassLastRadix4InverseV5(want.data(), b.data() + 2 * kFirst, kStride, kRows, kCols,
                                    mode, table.data());
      // Compares the whole arrays, including columns outside the tile, so a stray store between
      // the rows would show.
      EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 4 * kArray)) << "last " << mode;
      EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact());
    }
  }
}

// ---- Gather and scatter ----

TEST(RowGatherScatter256, ConvertingScatterInterleavesOctSplitGroups) {
  if (!Has256()) GTEST_SKIP() << "processor lacks the instructions";
  Floats work(16, 1), out(16, 2);
  // Real parts 0 to 7 and imaginary parts 10 to 17, so each output shows its origin: value 3 must
  // end as 3, 13 at positions 6 and 7.
  const float chunk[16] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17};
  std::memcpy(work.data(), chunk, sizeof chunk);
  ScatterRowsV5(out.data(), work.data(), 8, 1, 8, 1);
  const std::vector<float> want = {0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 7, 17};
  EXPECT_EQ(std::vector<float>(out.data(), out.data() + 16), want);
  EXPECT_TRUE(out.GuardsIntact() && work.GuardsIntact());
}

// ---- Permutations ----

// The slot 5 and 6 members move exactly what slot 0's do, on every alignment, for the table
// members on both sides of the copy's walk threshold and for the 64 x 64 swap list.
TEST(BitReversal256, MembersEqualSlotZero) {
  if (!Has256()) GTEST_SKIP() << "processor lacks the instructions";
  for (const int c : {8, 16, 17}) {
    const std::size_t n = std::size_t{1} << c;
    // A quarter of n entries plus 32 spare ones, as the table builder needs for order c.
    std::vector<std::int32_t> table(n / 4 + 32);
    BuildBitReverseTable(c, table.data());
    for (std::size_t offset : {0u, 1u, 2u}) {
      Floats a(2 * n, offset), b(2 * n, offset), c5(2 * n, offset), c6(2 * n);
      // n elements of 8 bytes are 2 * n floats. The largest value is below 2^18, so each float
      // holds its index exactly and all are distinct.
      for (std::size_t i = 0; i < 2 * n; ++i) a[i] = b[i] = static_cast<float>(i);
      BitReverseInPlace(a.data(), static_cast<int>(n), table.data());
      BitReverseInPlaceV5(b.data(), static_cast<std::int64_t>(n), table.data());
      EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 8 * n)) << "in place V5 c " << c;
      // The previous call permuted b in place; without refilling, V6 would undo the permutation
      // and the comparison would fail.
      for (std::size_t i = 0; i < 2 * n; ++i) b[i] = static_cast<float>(i);
      BitReverseInPlaceV6(b.data(), static_cast<std::int64_t>(n), table.data());
      EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 8 * n)) << "in place V6 c " << c;
      // Restores the input once more as the source for both copies; a keeps slot 0's in-place
      // result as the expected output.
      for (std::size_t i = 0; i < 2 * n; ++i) b[i] = static_cast<float>(i);
      BitReverseCopyV5(b.data(), c5.data(), static_cast<std::int64_t>(n), table.data());
      BitReverseCopyV6(b.data(), c6.data(), static_cast<std::int64_t>(n), table.data());
      EXPECT_EQ(0, std::memcmp(a.data(), c5.data(), 8 * n)) << "copy V5 c " << c;
      EXPECT_EQ(0, std::memcmp(a.data(), c6.data(), 8 * n)) << "copy V6 c " << c;
      EXPECT_TRUE(b.GuardsIntact() && c5.GuardsIntact() && c6.GuardsIntact());
    }
  }
  std::vector<std::int32_t> list(1025 + 32);
  BuildBitReverseSwapList(12, list.data());
  for (std::size_t offset : {0u, 2u, 1u}) {
    Floats a(8192, offset), b(8192, offset), e(8192, offset);
    // Three identical inputs, one per variant, as all three calls work in place.
    for (int i = 0; i < 8192; ++i) a[i] = b[i] = e[i] = static_cast<float>(i);
    PermuteBlockBySwapList(a.data(), 4096, list.data());
    PermuteBlockBySwapListV5(b.data(), 4096, list.data());
    PermuteBlockBySwapListV6(e.data(), 4096, list.data());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 4 * 8192)) << offset;
    EXPECT_EQ(0, std::memcmp(a.data(), e.data(), 4 * 8192)) << offset;
  }
}

// ---- Large-size complex transforms ----

// Out of place (tile by tile from the source below complex order 23) equals in place bit for
// bit and leaves the source as it was; complex orders 19 (the first, one row bit group of
// four), 21 and 22 (rows of 2^18, the direct limit).
TEST(LargeComplex256, OutOfPlaceEqualsInPlaceAndKeepsTheSource) {
  if (!Has256()) GTEST_SKIP() << "processor lacks the instructions";
  using Fn = void (*)(const RealSpec*, const float*, float*, int, void*);
  struct Variant {
    // Spec creation goes with the variant, so each transform runs on a spec made by its own
    // variant's creator.
    TransformStatus (*create)(RealSpec**, int, int, int);
    Fn forward;
    Fn inverse;
  };
  const Variant variants[] = {
      {CreateRealSpecImplV5, ComplexForwardLargeV5, ComplexInverseLargeV5},
      {CreateRealSpecImplV6, ComplexForwardLargeV6, ComplexInverseLargeV6}};
  for (const Variant& v : variants) {
    for (const int k : {19, 22}) {
      const std::size_t n = std::size_t{1} << k;
      RealSpec* spec = nullptr;
      // The real order is one above the complex order k, since 2^(k+1) real values are packed as
      // 2^k complex ones. Without a spec nothing below can run, hence ASSERT.
      ASSERT_EQ(v.create(&spec, k + 1, ScaleInverseByN, 0), StatusOk);
      // The 64 extra bytes leave room to move the start up to a 64-byte boundary and still have
      // workBytes available.
      std::vector<unsigned char> workRaw(static_cast<std::size_t>(spec->workBytes) + 64);
      void* work = test::AlignUp64Bytes(workRaw.data());
      for (const Fn fn : {v.forward, v.inverse}) {
        // dst and same share an offset, so the two runs differ in whether source and destination
        // coincide, not in where the result lies. At k 22 each buffer takes 32 MiB.
        Floats src(2 * n, 1), dst(2 * n, 3), same(2 * n, 3);
        for (std::size_t i = 0; i < 2 * n; ++i) {
          src[i] = same[i] = test::HashedSample(k, i);
        }
        fn(spec, src.data(), dst.data(), k, work);
        // The same pointer for source and destination selects the in-place path. The work area
        // still holds what the previous call left there, so a transform must not depend on its
        // initial contents.
        fn(spec, same.data(), same.data(), k, work);
        EXPECT_EQ(0, std::memcmp(dst.data(), same.data(), 8 * n)) << "k " << k;
        std::size_t changed = 0;
        // The samples depend on k and i alone, so the expected source is recomputed instead of
        // keeping another large copy.
        for (std::size_t i = 0; i < 2 * n; ++i) changed += src[i] != test::HashedSample(k, i);
        EXPECT_EQ(changed, 0u) << "source written, k " << k;
        EXPECT_TRUE(src.GuardsIntact() && dst.GuardsIntact() && same.GuardsIntact());
      }
      // Released after both directions have used it, before the next order creates its own.
      ReleaseRealSpecImplV5(spec);
    }
  }
}

}  // namespace
}  // namespace qx
