// Biquad runners and designers: responses against the closed-form cookbook filters evaluated
// in double, blocks against single steps, and the designers' refusal of bad inputs.
#include "dsp/biquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"
#include "support/block_checks.h"
#include "support/section_response.h"

namespace qx {
namespace {

// Normalised section b0, b1, b2, a1, a2 in double.
struct Coefs {
  // The leading denominator coefficient is 1 and not stored. a1 and a2 carry the sign they have in
  // the denominator, so a step subtracts their products.
  double b0, b1, b2, a1, a2;
};

// The result is a linear factor, not decibels; a freq of 0 gives the gain at DC.
double MagnitudeAt(const Coefs& c, double freq, double rate) {
  return std::abs(test::SectionResponse(c.b0, c.b1, c.b2, c.a1, c.a2, freq, rate));
}

// The published cookbook designs, normalised by a0. `a` is the cookbook's A.
enum class Kind { kLowPass, kHighPass, kBandPass, kPeaking, kLowShelf, kHighShelf };

// Only the peaking and shelf kinds read a, and the high shelf ignores q. Worked low-pass: f0 at a
// quarter of the rate gives c = 0 and s = 1, and q = 0.5 gives alpha = 1. Then b0, b1, b2 are 0.5,
// 1, 0.5 over a0 = 2, so the result is 0.25, 0.5, 0.25, 0, 0, whose gain at DC is 1.
Coefs Cookbook(Kind kind, double f0, double q, double a, double rate) {
  const double w = 2.0 * std::numbers::pi * f0 / rate;
  const double c = std::cos(w), s = std::sin(w);
  double alpha = s / (2.0 * q);
  double b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = 0, a2 = 0;
  switch (kind) {
    case Kind::kLowPass:
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = b0, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      break;
    case Kind::kHighPass:
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = b0, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      break;
    case Kind::kBandPass:
      b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      break;
    case Kind::kPeaking:
      b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a;
      a0 = 1 + alpha / a, a1 = -2 * c, a2 = 1 - alpha / a;
      break;
    case Kind::kLowShelf:
    case Kind::kHighShelf: {
      // The high shelf takes its alpha from a shelf slope of 1, written out as 1 / 1.0. The first
      // term under the root vanishes and alpha is s / 2 times the square root of 2, whatever a is.
      if (kind == Kind::kHighShelf) alpha = s / 2 * std::sqrt((a + 1 / a) * (1 / 1.0 - 1) + 2);
      const double t = 2 * std::sqrt(a) * alpha;
      // Both shelves share one set of formulas; sg flips the signs in which they differ.
      const double sg = kind == Kind::kLowShelf ? 1.0 : -1.0;
      b0 = a * ((a + 1) - sg * (a - 1) * c + t);
      b1 = sg * 2 * a * ((a - 1) - sg * (a + 1) * c);
      b2 = a * ((a + 1) - sg * (a - 1) * c - t);
      a0 = (a + 1) + sg * (a - 1) * c + t;
      a1 = -sg * 2 * ((a - 1) + sg * (a + 1) * c);
      a2 = (a + 1) + sg * (a - 1) * c - t;
      break;
    }
  }
  // Dividing by a0 makes the result comparable with the records, which hold no a0.
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double D(float x) { return static_cast<double>(x); }
// The record has no b2, because low-pass and high-pass numerators are symmetric; b0 stands in for
// it.
Coefs Of(const SymmetricBiquad& f) { return {D(f.b0), D(f.b1), D(f.b0), D(f.a1), D(f.a2)}; }
// A band-pass numerator is b0, 0, -b0, so a single stored value is enough.
Coefs Of(const BandPassBiquad& f) { return {D(f.b0), 0.0, -D(f.b0), D(f.a1), D(f.a2)}; }
Coefs Of(const GeneralBiquad& f) { return {D(f.b0), D(f.b1), D(f.b2), D(f.a1), D(f.a2)}; }
// The high-shelf designer fills its array with the denominator first: a1, a2, b0, b1, b2.
Coefs OfShelf(const float c[5]) { return {D(c[2]), D(c[3]), D(c[4]), D(c[0]), D(c[1])}; }

struct DesignCase {
  std::string name;
  Kind kind;
  // The shelf designers take no Q, so q has no effect in shelf cases.
  float freq, q, gain, rate;  // gain: A for peaking, dB for shelves
  double tolerance = 2e-4;    // relative; low corners are sensitive to float coefficients
};

// GoogleTest finds this by its name and prints the case name in failures instead of the raw bytes
// of the struct.
void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

class DesignResponse : public ::testing::TestWithParam<DesignCase> {};

TEST_P(DesignResponse, MatchesTheCookbookAtDcCornerAndNearNyquist) {
  const DesignCase& p = GetParam();
  Coefs got{}, want{};
  // Each branch fills got from the float designer and want from the double formula. The low shelf
  // also moves the corner, so that the response is probed where its transition really lies.
  double corner = p.freq;
  switch (p.kind) {
    case Kind::kLowPass: {
      SymmetricBiquad f{};
      ASSERT_TRUE(DesignLowPass(&f, p.freq, p.q, p.rate));
      got = Of(f);
      want = Cookbook(p.kind, p.freq, p.q, 1, p.rate);
      break;
    }
    case Kind::kHighPass: {
      SymmetricBiquad f{};
      ASSERT_TRUE(DesignHighPass(&f, p.freq, p.q, p.rate));
      got = Of(f);
      want = Cookbook(p.kind, p.freq, p.q, 1, p.rate);
      break;
    }
    case Kind::kBandPass: {
      BandPassBiquad f{};
      ASSERT_TRUE(DesignBandPass(&f, p.freq, p.q, p.rate));
      got = Of(f);
      want = Cookbook(p.kind, p.freq, p.q, 1, p.rate);
      break;
    }
    case Kind::kPeaking: {
      GeneralBiquad f{};
      // The peaking gain goes to both sides unconverted, as the cookbook's A.
      ASSERT_TRUE(DesignPeaking(&f, p.freq, p.q, p.gain, p.rate));
      got = Of(f);
      want = Cookbook(p.kind, p.freq, p.q, p.gain, p.rate);
      break;
    }
    case Kind::kLowShelf: {
      GeneralBiquad f{};
      ASSERT_TRUE(DesignLowShelf(&f, p.freq, p.gain, p.rate));
      got = Of(f);
      // DesignLowShelf puts its corner at twice the frequency it is given, so the 100 Hz case is
      // compared with a 200 Hz shelf.
      corner = 2.0 * p.freq;
      // Dividing by 40 rather than 20 gives the cookbook's A, the square root of the shelf's gain:
      // 6 dB gives A = 1.413, and A squared is the factor 1.995.
      want = Cookbook(p.kind, corner, 1.0, std::pow(10.0, p.gain / 40.0), p.rate);
      break;
    }
    case Kind::kHighShelf: {
      float c[5] = {};
      // This designer takes the rate before the gain and the output last, unlike the others.
      ASSERT_TRUE(DesignHighShelf(p.freq, p.rate, p.gain, c));
      got = OfShelf(c);
      want = Cookbook(p.kind, p.freq, 1.0, std::pow(10.0, p.gain / 40.0), p.rate);
      break;
    }
  }
  // The coefficients are the cookbook's to float precision ...
  const double g[5] = {got.b0, got.b1, got.b2, got.a1, got.a2};
  const double w[5] = {want.b0, want.b1, want.b2, want.a1, want.a2};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(g[i], w[i], 5e-7) << "coefficient " << i;
  // ... and so is the response.
  for (double f : {0.0, corner / 2, corner, 0.45 * p.rate}) {
    const double mg = MagnitudeAt(got, f, p.rate), mw = MagnitudeAt(want, f, p.rate);
    // The absolute term is needed where the wanted magnitude is zero, as for a high-pass at DC,
    // since a relative tolerance would shrink to nothing there.
    EXPECT_NEAR(mg, mw, 1e-6 + p.tolerance * mw) << "at " << f << " Hz";
  }
}

// Cases without a last number use the default tolerance. The two with the lowest corners relative
// to the rate, 80 Hz at 44.1 kHz and 30 Hz at 96 kHz, get looser ones. The lambda turns each name
// into part of the test name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Designers, DesignResponse,
    ::testing::Values(DesignCase{"LowPass1k", Kind::kLowPass, 1000, 0.7071f, 1, 48000},
                      DesignCase{"LowPass80HzQ2", Kind::kLowPass, 80, 2.0f, 1, 44100, 2e-3},
                      DesignCase{"HighPass8k", Kind::kHighPass, 8000, 1.0f, 1, 48000},
                      DesignCase{"HighPass30HzAt96k", Kind::kHighPass, 30, 0.5f, 1, 96000, 1e-2},
                      DesignCase{"BandPass1200", Kind::kBandPass, 1200, 1.0f, 1, 48000},
                      DesignCase{"Peaking2kBoost", Kind::kPeaking, 2000, 1.4f, 1.995f, 48000},
                      DesignCase{"Peaking300Cut", Kind::kPeaking, 300, 0.7f, 0.5f, 44100},
                      DesignCase{"PeakingUnity", Kind::kPeaking, 5000, 2.0f, 1.0f, 48000},
                      DesignCase{"LowShelf100Plus6", Kind::kLowShelf, 100, 1, 6.0f, 48000},
                      DesignCase{"LowShelf400Minus9", Kind::kLowShelf, 400, 1, -9.0f, 44100},
                      DesignCase{"LowShelfFlat", Kind::kLowShelf, 200, 1, 0.0f, 48000},
                      DesignCase{"HighShelf6kPlus6", Kind::kHighShelf, 6000, 1, 6.0f, 48000},
                      DesignCase{"HighShelf3kMinus12", Kind::kHighShelf, 3000, 1, -12.0f, 96000}),
    [](const auto& param) { return param.param.name; });

TEST(DesignPeaking, GainIsUsedAsTheFactorItselfSoTheCentreMovesTwice) {
  GeneralBiquad f{};
  ASSERT_TRUE(DesignPeaking(&f, 1000, 1.0f, DbToGain(6.0f), 48000));
  // At the centre the gain is A squared: 6 dB is a factor of 1.995, its square is 3.98, and that
  // is 12 dB.
  EXPECT_NEAR(20 * std::log10(MagnitudeAt(Of(f), 1000, 48000)), 12.0, 0.01);
}

TEST(DesignLowShelf, FlatDesignHasNumeratorEqualToDenominator) {
  GeneralBiquad f{};
  ASSERT_TRUE(DesignLowShelf(&f, 150, 0.0f, 48000));
  // At 0 dB A is 1, so numerator and denominator agree before the division by a0; the tolerance
  // covers float rounding.
  EXPECT_NEAR(f.b0, 1.0f, 1e-6f);
  EXPECT_NEAR(f.b1, f.a1, 1e-6f);
  EXPECT_NEAR(f.b2, f.a2, 1e-6f);
}

using test::Noise;

// Whole block, uneven pieces and single steps give the same bits and leave the same state.
template <typename Record>
void ExpectBlocksEqualSteps(Record proto) {
  // The three copies of the record start alike, so a difference at the end can only come from how
  // the samples were cut up.
  const std::vector<float> in = Noise(813, 3);
  Record stepped = proto, whole = proto, pieces = proto;
  std::vector<float> a(in), b(in), c(in);
  for (float& x : a) x = stepped.Step(x);
  whole.Process(b.data(), static_cast<int>(b.size()));
  int at = 0;
  // The positive lengths add up to 813. The short ones reach the remainders of a loop that takes
  // several samples at a time, and 0 and -3 must change neither samples nor state.
  for (int len : {1, 2, 3, 4, 5, 7, 0, -3, 64, 127, 600}) {
    pieces.Process(c.data() + at, len);
    at += len > 0 ? len : 0;
  }
  ASSERT_EQ(at, 813);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * 4), 0);
  EXPECT_EQ(std::memcmp(a.data(), c.data(), a.size() * 4), 0);
  // This compares coefficients and history together, so a runner that gives the right samples but
  // stores the wrong last inputs or outputs fails too.
  EXPECT_EQ(std::memcmp(&stepped, &whole, sizeof(Record)), 0);
  EXPECT_EQ(std::memcmp(&stepped, &pieces, sizeof(Record)), 0);
}

TEST(BiquadRunners, BlockEqualsStepsBitForBit) {
  SymmetricBiquad lp{};
  ASSERT_TRUE(DesignLowPass(&lp, 3000, 0.9f, 48000));
  // A history other than zero shows that a block picks up the stored state from its very first
  // sample.
  lp.x1 = 0.25f, lp.y2 = -0.5f;
  ExpectBlocksEqualSteps(lp);
  GeneralBiquad pk{};
  ASSERT_TRUE(DesignPeaking(&pk, 700, 3.0f, 2.5f, 44100));
  pk.x2 = 0.125f, pk.y1 = 0.75f;
  ExpectBlocksEqualSteps(pk);
  float c[5];
  ASSERT_TRUE(DesignHighShelf(5000, 48000, 9.0f, c));
  // The five designed values go in as the array holds them, after the starting history.
  ShelfBiquad hs{0.1f, 0.2f, 0.3f, 0.4f, c[0], c[1], c[2], c[3], c[4]};
  ExpectBlocksEqualSteps(hs);
}

TEST(BiquadRunners, StepFollowsTheDirectFormOneOrder) {
  // Coefficients chosen so that another evaluation order rounds differently.
  SymmetricBiquad f{0.3f, -0.7f, 0.11f, 0.13f, 1.0f, -1.1f, 0.35f, 0.1234567f, 0.7654321f};
  const float x = 0.987654f;
  // Float addition is not associative, so the brackets fix the sum from left to right and the
  // comparison is made on bits.
  const float want = ((((f.b0 * x + f.b1 * f.x1) + f.b0 * f.x2) - f.a1 * f.y1) - f.a2 * f.y2);
  const float y = f.Step(x);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(want));
  EXPECT_EQ(f.x1, x);
  // The old x1, 0.3, has moved on to x2, just as the old y1, 0.11, becomes y2 below.
  EXPECT_EQ(f.x2, 0.3f);
  EXPECT_EQ(f.y1, y);
  EXPECT_EQ(f.y2, 0.11f);

  BandPassBiquad bp{0.3f, -0.7f, 0.11f, 0.13f, 1.0f, -1.1f, 0.35f, 0.25f};
  const float yb = bp.Step(0.5f);
  // The band-pass has no x1 term, so the 0.3 plays no part: 0.125 + 0.175 + 0.121 - 0.0455 is
  // about 0.3755.
  EXPECT_EQ(yb, ((0.25f * 0.5f - 0.25f * -0.7f) - -1.1f * 0.11f) - 0.35f * 0.13f);
}

TEST(BiquadRunners, RedesignKeepsTheStateOfTheLastBlock) {
  SymmetricBiquad f{};
  ASSERT_TRUE(DesignLowPass(&f, 500, 0.7f, 48000));
  std::vector<float> v = Noise(37, 5);
  f.Process(v.data(), 37);
  const SymmetricBiquad before = f;
  // Going from a low-pass to a high-pass changes the coefficients, while the four history values
  // must survive, so a filter can be retuned between blocks.
  ASSERT_TRUE(DesignHighPass(&f, 2000, 1.2f, 48000));
  EXPECT_EQ(f.x1, before.x1);
  EXPECT_EQ(f.x2, before.x2);
  EXPECT_EQ(f.y1, before.y1);
  EXPECT_EQ(f.y2, before.y2);
}

// Bad inputs: the record keeps every byte, coefficients and state alike.
TEST(Designers, RefuseBadInputsAndKeepTheRecord) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Bad {
    float freq, q, rate;
  };
  // Each row has one bad value and is otherwise valid. A frequency of exactly half the rate, 24000
  // at 48000, already counts as bad.
  const Bad bad[] = {{1000, 0, 48000}, {1000, -1, 48000}, {1000, nan, 48000}, {1000, inf, 48000},
                     {1000, 1, 0},     {1000, 1, -48000}, {1000, 1, nan},     {0, 1, 48000},
                     {-100, 1, 48000}, {nan, 1, 48000},   {24000, 1, 48000},  {30000, 1, 48000},
                     {inf, 1, 48000},  {1000, 1, inf}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(::testing::Message() << b.freq << " Hz, Q " << b.q << ", " << b.rate << " Hz");
    // Each field gets its own value other than zero, so a stray write shows up in the byte
    // comparison.
    SymmetricBiquad s{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    const SymmetricBiquad s0 = s;
    EXPECT_FALSE(DesignLowPass(&s, b.freq, b.q, b.rate));
    EXPECT_FALSE(DesignHighPass(&s, b.freq, b.q, b.rate));
    EXPECT_EQ(std::memcmp(&s, &s0, sizeof s), 0);
    BandPassBiquad p{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    const BandPassBiquad p0 = p;
    EXPECT_FALSE(DesignBandPass(&p, b.freq, b.q, b.rate));
    EXPECT_EQ(std::memcmp(&p, &p0, sizeof p), 0);
    GeneralBiquad g{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    const GeneralBiquad g0 = g;
    EXPECT_FALSE(DesignPeaking(&g, b.freq, b.q, 2.0f, b.rate));
    // The shelf designers take no Q. Rows whose only bad value is Q would be valid designs for
    // them, so just the rows with a Q of 1 apply.
    if (b.q == 1) {
      EXPECT_FALSE(DesignLowShelf(&g, b.freq, 6.0f, b.rate));
    }
    EXPECT_EQ(std::memcmp(&g, &g0, sizeof g), 0);
    float c[5] = {1, 2, 3, 4, 5};
    if (b.q == 1) {
      EXPECT_FALSE(DesignHighShelf(b.freq, b.rate, 6.0f, c));
    }
    EXPECT_EQ(c[4], 5.0f);
  }
}

TEST(Designers, RefuseGainsThatGiveNoFiniteStableFilter) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  GeneralBiquad g{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
  const GeneralBiquad g0 = g;
  for (float a : {0.0f, -2.0f, nan, inf}) EXPECT_FALSE(DesignPeaking(&g, 1000, 1, a, 48000)) << a;
  // 1e6 dB is finite itself, but the factor it stands for is far beyond the float range.
  for (float db : {nan, inf, -inf, 1e6f}) {
    EXPECT_FALSE(DesignLowShelf(&g, 100, db, 48000)) << db;
    float c[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(DesignHighShelf(5000, 48000, db, c)) << db;
    EXPECT_EQ(c[0], 1.0f);
  }
  // This has to come before the last design below, which succeeds and overwrites g.
  EXPECT_EQ(std::memcmp(&g, &g0, sizeof g), 0);
  // The low shelf's corner is at twice its argument: 12 kHz at 48 kHz is already Nyquist.
  EXPECT_FALSE(DesignLowShelf(&g, 12000, 3.0f, 48000));
  // Twice 11900 is 23800 Hz, just under the Nyquist frequency of 24000.
  EXPECT_TRUE(DesignLowShelf(&g, 11900, 3.0f, 48000));
}

// Largest pole radius of 1 + a1 z^-1 + a2 z^-2, from the roots of the quadratic in double.
double PoleRadius(float a1, float a2) {
  // The complex root also covers a negative discriminant, where the poles are a conjugate pair.
  const std::complex<double> d = std::sqrt(std::complex<double>(D(a1) * D(a1) - 4.0 * D(a2)));
  // With a1 = -1.8 and a2 = 0.81 the discriminant is 0 and both roots lie at 0.9, inside the unit
  // circle.
  return std::max(std::abs((-D(a1) + d) / 2.0), std::abs((-D(a1) - d) / 2.0));
}

// Very low corners at high rates: single-precision coefficients can no longer hold the pole
// apart from z = 1, and such a design is refused; the usual subsonic corners still design, and
// whatever designs has its poles inside the unit circle.
TEST(Designers, LowCornersDesignWhileTheFloatPolesStayInsideTheUnitCircle) {
  enum Which { kLp, kHp, kBp, kPeak, kShelf };
  struct Case {
    Which which;
    float freq, rate;
    bool designs;
  };
  // What counts is the corner relative to the rate: a 5 Hz high-pass designs at 48 kHz but is
  // refused at 192 kHz.
  const Case cases[] = {
      {kLp, 20, 192000, true},    {kHp, 10, 192000, true},    {kBp, 15, 96000, true},
      {kHp, 5, 48000, true},      {kPeak, 20, 192000, true},  {kShelf, 10, 192000, true},
      {kLp, 0.5f, 48000, false},  {kHp, 1, 48000, false},     {kHp, 5, 192000, false},
      {kPeak, 1, 48000, false},   {kShelf, 0.5f, 48000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.which << ": " << c.freq << " Hz at " << c.rate);
    // The records start zeroed for each case, which lets the refusal branch below recognise
    // untouched coefficients.
    SymmetricBiquad s{};
    BandPassBiquad b{};
    GeneralBiquad g{};
    bool ok = false;
    float a1 = 0, a2 = 0;
    switch (c.which) {
      case kLp:
        // The comma operator runs from left to right, so a1 and a2 are read after the designer has
        // returned.
        ok = DesignLowPass(&s, c.freq, 0.7071f, c.rate), a1 = s.a1, a2 = s.a2;
        break;
      case kHp:
        ok = DesignHighPass(&s, c.freq, 0.7071f, c.rate), a1 = s.a1, a2 = s.a2;
        break;
      case kBp:
        ok = DesignBandPass(&b, c.freq, 0.7071f, c.rate), a1 = b.a1, a2 = b.a2;
        break;
      case kPeak:
        ok = DesignPeaking(&g, c.freq, 0.5f, 2.0f, c.rate), a1 = g.a1, a2 = g.a2;
        break;
      case kShelf:
        ok = DesignLowShelf(&g, c.freq, 6.0f, c.rate), a1 = g.a1, a2 = g.a2;
        break;
    }
    EXPECT_EQ(ok, c.designs);
    if (ok) {
      // The radius is computed from the stored float coefficients, so it includes the rounding
      // that could push a pole onto the circle.
      EXPECT_LT(PoleRadius(a1, a2), 1.0);
    } else {
      EXPECT_EQ(a1, 0.0f);  // the record kept its (here zeroed) coefficients
      EXPECT_EQ(a2, 0.0f);
    }
  }
}

}  // namespace
}  // namespace qx
